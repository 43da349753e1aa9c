# SPDX-License-Identifier: MIT
# install.cmake - what `cmake --install` puts where, the pkg-config file of
# the forms library, and the Debian package that `make package` builds.
#
# The library is installed under names of its own (libvornform.a,
# vornform.pc, <form/form.h>, vornform(3)) so that it sits beside ncurses'
# form library (libform.a, form.pc, <form.h>, form(3X)) without replacing
# any of its files.
include(GNUInstallDirs)

set_target_properties(form PROPERTIES OUTPUT_NAME vornform)

install(TARGETS vorn RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS form ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
# Only the public header: form/form_priv.h is the library's own.
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/form/form.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/form)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/man/vorn.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/man/vornform.3
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man3)

# The pkg-config file names the prefix the files really went to, so it is
# written at install time: `cmake --install --prefix P` gives prefix=P, and
# the package (installed under DESTDIR with prefix /usr) gives prefix=/usr.
# The library is static only, so the terminal library and the maths library
# it needs are on the Libs line itself: a plain `pkg-config --libs`
# (without --static) must give a command line that links.
get_filename_component(VORN_TINFO_NAME ${TINFO_LIB} NAME_WE)
string(REGEX REPLACE "^lib" "" VORN_TINFO_NAME ${VORN_TINFO_NAME})
set(VORN_PC_IN ${CMAKE_CURRENT_BINARY_DIR}/vornform.pc.in)
file(WRITE ${VORN_PC_IN} [=[
prefix=@PC_PREFIX@
exec_prefix=${prefix}
libdir=@PC_LIBDIR@
includedir=@PC_INCLUDEDIR@

Name: vornform
Description: Forms library: one template string paints a screen of typed, validated input fields
Version: @PROJECT_VERSION@
Cflags: -I${includedir}
Libs: -L${libdir} -lvornform -l@VORN_TINFO_NAME@ -lm
]=])
install(CODE "
  set(PROJECT_VERSION \"${PROJECT_VERSION}\")
  set(VORN_TINFO_NAME \"${VORN_TINFO_NAME}\")
  set(PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  foreach(kind LIBDIR INCLUDEDIR)
    if(kind STREQUAL LIBDIR)
      set(rel \"${CMAKE_INSTALL_LIBDIR}\")
    else()
      set(rel \"${CMAKE_INSTALL_INCLUDEDIR}\")
    endif()
    if(IS_ABSOLUTE \"\${rel}\")
      set(PC_\${kind} \"\${rel}\")
    else()
      set(PC_\${kind} \"\\\${prefix}/\${rel}\")
    endif()
  endforeach()
  set(PC_LIBDIR_FULL \"${CMAKE_INSTALL_LIBDIR}\")
  if(NOT IS_ABSOLUTE \"\${PC_LIBDIR_FULL}\")
    set(PC_LIBDIR_FULL \"\${CMAKE_INSTALL_PREFIX}/\${PC_LIBDIR_FULL}\")
  endif()
  # One file per destination, so installs that run at the same time (the
  # tests, a package build) do not write each other's.
  string(MD5 dest \"\$ENV{DESTDIR}|\${CMAKE_INSTALL_PREFIX}\")
  set(pc \"${CMAKE_CURRENT_BINARY_DIR}/pc/\${dest}/vornform.pc\")
  configure_file(\"${VORN_PC_IN}\" \"\${pc}\" @ONLY)
  file(INSTALL DESTINATION \"\${PC_LIBDIR_FULL}/pkgconfig\" TYPE FILE FILES \"\${pc}\")
")

# ------------------------------------------------------------- Debian package
# Installing and packaging take the build as it is: `make package` builds
# first, and the package test runs cpack beside running tests, where a
# rebuild of everything (the default "preinstall" step) must not happen.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorn)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "vorn")
set(CPACK_PACKAGE_CONTACT "vorn maintainers <root@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "full-screen form that prepares and submits one fax")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"vorn paints one entry form on a character terminal (phone number or alias,
document, cover-sheet details, send time, notification), checks what was
typed and hands the job to sendfax.

The package also holds the forms library vorn is built on: libvornform.a,
the header <form/form.h>, vornform.pc and the vornform(3) manual page.")
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS hylafax-client)
# Programs built on the library link with -ltinfo and read it through pkg-config.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libncurses-dev, pkg-config")
# The run-time libraries (the terminal library libtinfo6 among them) are
# computed from the program itself when dpkg-shlibdeps is there; otherwise
# they are stated.
find_program(VORN_SHLIBDEPS dpkg-shlibdeps)
find_program(VORN_FILE file)
if(VORN_SHLIBDEPS AND VORN_FILE)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6, libtinfo6")
endif()
include(CPack)
