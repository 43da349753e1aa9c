# SPDX-License-Identifier: MIT
# The fax queue for the end-to-end tests of the entry program (test_app_e2e):
# a CTest fixture starts faxq and hfaxd (127.0.0.1 only) before them and
# stops the daemons it started, by their process ids, after them. Without
# the packages, or as a user other than root, the start says so and the
# tests report themselves skipped.
set(FAXQ_STATE ${CMAKE_BINARY_DIR}/faxq-test)
add_test(NAME faxq.start
  COMMAND sh ${CMAKE_SOURCE_DIR}/tools/faxq.sh start ${FAXQ_STATE})
set_tests_properties(faxq.start PROPERTIES FIXTURES_SETUP faxqueue TIMEOUT 60)
add_test(NAME faxq.stop
  COMMAND sh ${CMAKE_SOURCE_DIR}/tools/faxq.sh stop ${FAXQ_STATE})
set_tests_properties(faxq.stop PROPERTIES FIXTURES_CLEANUP faxqueue TIMEOUT 60)

if(TARGET test_app_e2e)
  target_compile_definitions(test_app_e2e PRIVATE FAXQ_STATE="${FAXQ_STATE}")
  # The tests are discovered at build time, so the fixture is attached by a
  # script that CTest runs after the discovery's own.
  set(E2E_FIXTURE_SCRIPT ${CMAKE_CURRENT_BINARY_DIR}/test_app_e2e_fixture.cmake)
  file(WRITE ${E2E_FIXTURE_SCRIPT}
    "if(test_app_e2e_TESTS)\n"
    "  set_tests_properties(\${test_app_e2e_TESTS} PROPERTIES FIXTURES_REQUIRED faxqueue)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${E2E_FIXTURE_SCRIPT})
endif()
