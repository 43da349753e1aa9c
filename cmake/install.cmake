# SPDX-License-Identifier: MIT
# install.cmake - what `cmake --install` puts where: the program, and the
# forms library with its header, pkg-config file, CMake package
# configuration and manual pages. debian/ packages the same install.
#
# The library is installed under names of its own (libvornform.a,
# vornform.pc, <form/form.h>, vornform(3)) so that it sits beside ncurses'
# form library (libform.a, form.pc, <form.h>, form(3X)) without replacing
# any of its files.
include(GNUInstallDirs)

# Position-independent, so the static library can go into a shared object.
set_target_properties(form PROPERTIES OUTPUT_NAME vornform POSITION_INDEPENDENT_CODE ON)

install(TARGETS vorn RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS form ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/form/form.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/form)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/man/vorn.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/man/vornform.3
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man3)

# `man putform` and the like: one link page for every name the NAME section
# of vornform(3) gives, so the page and its links cannot drift apart.
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/man/vornform.3 VORN_MAN3)
string(REGEX MATCH "\n\\.SH NAME\n([^\n]*\n)*[^\n]*\\\\-" VORN_MAN3_NAME "${VORN_MAN3}")
string(REGEX REPLACE "^\n\\.SH NAME\n" "" VORN_MAN3_NAME "${VORN_MAN3_NAME}")
string(REGEX REPLACE "\\\\-.*" "" VORN_MAN3_NAME "${VORN_MAN3_NAME}")
string(REGEX REPLACE "[ \n]" "" VORN_MAN3_NAME "${VORN_MAN3_NAME}")
string(REPLACE "," ";" VORN_MAN3_LINKS "${VORN_MAN3_NAME}")
list(REMOVE_ITEM VORN_MAN3_LINKS vornform)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/man/vornform.3)
install(CODE "
  set(man3 \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man3\")
  if(IS_ABSOLUTE \"${CMAKE_INSTALL_MANDIR}\")
    set(man3 \"\$ENV{DESTDIR}${CMAKE_INSTALL_MANDIR}/man3\")
  endif()
  foreach(name ${VORN_MAN3_LINKS})
    message(STATUS \"Installing: \${man3}/\${name}.3 -> vornform.3\")
    file(CREATE_LINK vornform.3 \"\${man3}/\${name}.3\" SYMBOLIC)
  endforeach()
")

# The pkg-config file and the CMake package configuration name the prefix
# the files really went to, so they are written at install time:
# `cmake --install --prefix P` gives P, and the package (installed under
# DESTDIR with prefix /usr) gives /usr. The library is static only, so every
# library its link needs is on the Libs line itself: a plain
# `pkg-config --libs` (without --static) must give a command line that links
# a C program. Which ones those are is read from the archive's undefined
# symbols: the terminal library always, the C++ run-time and the maths
# library only while the library still refers to them.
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
Libs: -L${libdir} -lvornform @PC_LIBS@
]=])
set(VORN_CONFIG_IN ${CMAKE_CURRENT_BINARY_DIR}/vornformConfig.cmake.in)
file(WRITE ${VORN_CONFIG_IN} [=[
# vornform: the forms library, as the imported target vornform::vornform.
#   find_package(vornform REQUIRED)
#   target_link_libraries(prog PRIVATE vornform::vornform)
get_filename_component(_vornform_prefix "${CMAKE_CURRENT_LIST_DIR}/@CONFIG_TO_PREFIX@" ABSOLUTE)
if(NOT TARGET vornform::vornform)
  find_library(VORNFORM_TINFO_LIBRARY NAMES @VORN_TINFO_NAME@ tinfo ncurses)
  if(NOT VORNFORM_TINFO_LIBRARY)
    set(vornform_FOUND FALSE)
    set(vornform_NOT_FOUND_MESSAGE "vornform needs the terminal library (lib@VORN_TINFO_NAME@)")
    return()
  endif()
  add_library(vornform::vornform STATIC IMPORTED)
  set_target_properties(vornform::vornform PROPERTIES
    IMPORTED_LOCATION "${_vornform_prefix}/@CONFIG_LIBDIR@/libvornform.a"
    INTERFACE_INCLUDE_DIRECTORIES "${_vornform_prefix}/@CONFIG_INCLUDEDIR@"
    INTERFACE_LINK_LIBRARIES "${VORNFORM_TINFO_LIBRARY};@CONFIG_LIBS@")
endif()
unset(_vornform_prefix)
]=])
include(CMakePackageConfigHelpers)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/vornformConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/vornformConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/vornform)
install(CODE "
  set(PROJECT_VERSION \"${PROJECT_VERSION}\")
  set(VORN_TINFO_NAME \"${VORN_TINFO_NAME}\")

  execute_process(COMMAND \"${CMAKE_NM}\" -u \"$<TARGET_FILE:form>\"
                  OUTPUT_VARIABLE undef RESULT_VARIABLE st)
  if(NOT st EQUAL 0)
    message(FATAL_ERROR \"${CMAKE_NM} cannot read $<TARGET_FILE:form>\")
  endif()
  set(PC_LIBS \"-l${VORN_TINFO_NAME}\")
  set(CONFIG_LIBS \"\")
  if(undef MATCHES \"(^|\\n) *U (_Zn|_Zd|_ZSt|_ZTV|__cxa_|__gxx_personality)\")
    string(APPEND PC_LIBS \" -lstdc++\")
    list(APPEND CONFIG_LIBS stdc++)
  endif()
  if(undef MATCHES \"(^|\\n) *U (pow|powf|exp|log|log10|floor|ceil|fmod|round|lround|llround|trunc|sqrt|rint|lrint)(\\n|$)\")
    string(APPEND PC_LIBS \" -lm\")
    list(APPEND CONFIG_LIBS m)
  endif()

  set(PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  set(PC_LIBDIR_REL \"${CMAKE_INSTALL_LIBDIR}\")
  set(PC_INCLUDEDIR_REL \"${CMAKE_INSTALL_INCLUDEDIR}\")
  foreach(kind LIBDIR INCLUDEDIR)
    set(rel \"\${PC_\${kind}_REL}\")
    if(IS_ABSOLUTE \"\${rel}\")
      set(PC_\${kind} \"\${rel}\")
      set(FULL_\${kind} \"\${rel}\")
    else()
      set(PC_\${kind} \"\\\${prefix}/\${rel}\")
      set(FULL_\${kind} \"\${CMAKE_INSTALL_PREFIX}/\${rel}\")
    endif()
    file(RELATIVE_PATH CONFIG_\${kind} \"\${CMAKE_INSTALL_PREFIX}\" \"\${FULL_\${kind}}\")
  endforeach()
  # The package configuration finds the prefix from where it lies, so a
  # tree moved elsewhere (a staging root) still works.
  file(RELATIVE_PATH CONFIG_TO_PREFIX \"\${FULL_LIBDIR}/cmake/vornform\" \"\${CMAKE_INSTALL_PREFIX}\")

  # One file per destination, so installs that run at the same time (the
  # tests, a package build) do not write each other's.
  string(MD5 dest \"\$ENV{DESTDIR}|\${CMAKE_INSTALL_PREFIX}\")
  set(out \"${CMAKE_CURRENT_BINARY_DIR}/pc/\${dest}\")
  configure_file(\"${VORN_PC_IN}\" \"\${out}/vornform.pc\" @ONLY)
  configure_file(\"${VORN_CONFIG_IN}\" \"\${out}/vornformConfig.cmake\" @ONLY)
  file(INSTALL DESTINATION \"\${FULL_LIBDIR}/pkgconfig\" TYPE FILE FILES \"\${out}/vornform.pc\")
  file(INSTALL DESTINATION \"\${FULL_LIBDIR}/cmake/vornform\" TYPE FILE FILES \"\${out}/vornformConfig.cmake\")
")
