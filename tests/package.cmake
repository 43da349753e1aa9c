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

# The package build (debian/rules) runs the tests labelled `standalone`:
# those that need no root, no network and no fax server, on any build
# machine. Not so: the programs that start a fax queue (they include
# rig/faxqueue.h), the package tests (they build the packages themselves),
# the licence test (it needs the git checkout), and the tests named in
# ROOT_ONLY, which write a system path or mount a file system. The test
# programs' tests are discovered at build time, so a script that CTest runs
# after the discovery labels them; the plain tests are labelled here.
set(NOT_STANDALONE test_package test_license)
set(ROOT_ONLY EntryProgram.AliasFromTheSiteFile DocumentsFullFileSystem.CopyOrFilterThatDoesNotFitSendsNothing)
set(standalone_programs)
foreach(src ${TEST_SOURCES})
  get_filename_component(name ${src} NAME_WE)
  file(STRINGS ${src} uses_queue REGEX "#include \"rig/faxqueue.h\"")
  if(NOT uses_queue AND NOT name IN_LIST NOT_STANDALONE)
    list(APPEND standalone_programs ${name})
  endif()
endforeach()
set(STANDALONE_SCRIPT ${CMAKE_CURRENT_BINARY_DIR}/standalone_labels.cmake)
file(WRITE ${STANDALONE_SCRIPT}
  "foreach(program ${standalone_programs})\n"
  "  set(tests \${\${program}_TESTS})\n"
  "  list(REMOVE_ITEM tests ${ROOT_ONLY})\n"
  "  if(tests)\n"
  "    set_tests_properties(\${tests} PROPERTIES LABELS standalone)\n"
  "  endif()\n"
  "endforeach()\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${STANDALONE_SCRIPT})
get_property(plain_tests DIRECTORY PROPERTY TESTS)
list(REMOVE_ITEM plain_tests package.build faxqueue.sweep)
if(plain_tests)
  set_tests_properties(${plain_tests} PROPERTIES LABELS standalone)
endif()
