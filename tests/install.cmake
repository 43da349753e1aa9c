# SPDX-License-Identifier: MIT
# Set-up of the install, package and documentation tests: the tools and the
# install directories the build was configured with.
include(GNUInstallDirs)
foreach(t test_install test_docs test_cinterface)
  if(TARGET ${t})
    target_compile_definitions(${t} PRIVATE
      VORN_CMAKE="${CMAKE_COMMAND}"
      VORN_CXX="${CMAKE_CXX_COMPILER}"
      VORN_LIBDIR="${CMAKE_INSTALL_LIBDIR}"
      VORN_INCLUDEDIR="${CMAKE_INSTALL_INCLUDEDIR}"
      VORN_MANDIR="${CMAKE_INSTALL_MANDIR}"
      VORN_BINDIR="${CMAKE_INSTALL_BINDIR}"
      VORN_SANITIZED=$<BOOL:${VORN_SANITIZE}>)
  endif()
endforeach()
