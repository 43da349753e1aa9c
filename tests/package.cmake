# SPDX-License-Identifier: MIT
# The package tests (test_package): a CTest fixture builds the Debian
# packages once, and every package test uses that one build. The sanitizer
# build does not build them again: the packages are built with the Debian
# build flags, not from this build, so its tests skip and say why.
set(VORN_PACKAGE_OUT ${CMAKE_BINARY_DIR}/package-test)
if(TARGET test_package)
  target_compile_definitions(test_package PRIVATE
    VORN_PACKAGE_OUT="${VORN_PACKAGE_OUT}"
    VORN_CXX="${CMAKE_CXX_COMPILER}"
    VORN_CMAKE="${CMAKE_COMMAND}"
    VORN_SANITIZED=$<BOOL:${VORN_SANITIZE}>)
  if(NOT VORN_SANITIZE)
    add_test(NAME package.build
      COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/package_build.sh ${CMAKE_SOURCE_DIR} ${VORN_PACKAGE_OUT})
    set_tests_properties(package.build PROPERTIES FIXTURES_SETUP debpackages TIMEOUT 900)
    set_property(GLOBAL APPEND PROPERTY VORN_FIXTURES_test_package debpackages)
  endif()
endif()
