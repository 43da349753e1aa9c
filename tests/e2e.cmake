# SPDX-License-Identifier: MIT
# The tests' own fax queues (tests/rig/faxqueue.h, tools/faxqueue.sh) live
# in the build tree's faxqueue/ directory, one a test program run, each
# stopped by the program that started it. A run that was killed leaves its
# daemons and spool there: the next start removes them, and so does this
# sweep after every test, so that `make test` leaves no daemon running.
set(FAXQUEUE_ROOT ${CMAKE_BINARY_DIR}/faxqueue)
add_test(NAME faxqueue.sweep
  COMMAND sh ${CMAKE_SOURCE_DIR}/tools/faxqueue.sh sweep ${FAXQUEUE_ROOT})
set_tests_properties(faxqueue.sweep PROPERTIES FIXTURES_CLEANUP faxqueue TIMEOUT 120)

# The sweep runs after the tests of every program that uses a queue (the
# sources that include rig/faxqueue.h; read again when one changes).
foreach(src ${TEST_SOURCES})
  get_filename_component(name ${src} NAME_WE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${src})
  file(STRINGS ${src} uses REGEX "#include \"rig/faxqueue.h\"")
  if(uses)
    set_property(GLOBAL APPEND PROPERTY VORN_FIXTURES_${name} faxqueue)
  endif()
endforeach()

# What tools/deps.sh found before it installed hylafax-server (the test
# that the install left the system's fax services alone reads it).
if(TARGET test_app_e2e)
  target_compile_definitions(test_app_e2e PRIVATE DEPS_RECORD="${CMAKE_BINARY_DIR}/deps.record")
endif()
