# SPDX-License-Identifier: MIT
# The tests are the machine's guests.
#
# The program the tests run as "vorn" is a build of its own in guest/: the
# same objects with the site alias file's path taken from the test
# (guest/site_alias.cpp), so nothing reads /usr/local/lib/fax/alias.fax but
# the one test of the real program's lookup, which only opens it to read.
#
# A fixture records before the tests what they could touch on the machine
# (the site alias file, a listener on the default fax port, the system
# spool's jobs, vorn's temporary files in /tmp) and compares it after them.
set(GUEST_DIR ${CMAKE_BINARY_DIR}/guest)
add_executable(vorn_guest ${CMAKE_SOURCE_DIR}/app/vorn.cpp ${CMAKE_CURRENT_SOURCE_DIR}/guest/site_alias.cpp)
target_link_libraries(vorn_guest PRIVATE vornapp)
target_compile_options(vorn_guest PRIVATE -fno-exceptions -fno-rtti)
target_link_options(vorn_guest PRIVATE LINKER:--as-needed)
target_compile_definitions(vorn_guest PRIVATE GUEST_NO_SITE_ALIAS="${GUEST_DIR}/no-site-alias.fax")
set_target_properties(vorn_guest PROPERTIES OUTPUT_NAME vorn RUNTIME_OUTPUT_DIRECTORY ${GUEST_DIR})
target_compile_definitions(rig PRIVATE RIG_GUEST_DIR="${GUEST_DIR}")
foreach(src ${TEST_SOURCES})
  get_filename_component(name ${src} NAME_WE)
  add_dependencies(${name} vorn_guest)
endforeach()

# A package build runs its tests inside another test run (package.build),
# whose own tests come and go meanwhile: only the outer run checks.
option(VORN_MACHINE_CHECK "compare the machine before and after the tests" ON)
if(VORN_MACHINE_CHECK)
  set(MACHINE_RECORD ${CMAKE_BINARY_DIR}/machine.before)
  add_test(NAME machine.record COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/machine.sh record ${MACHINE_RECORD})
  add_test(NAME machine.unchanged COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/machine.sh compare ${MACHINE_RECORD})
  set_tests_properties(machine.record PROPERTIES FIXTURES_SETUP machine TIMEOUT 60)
  set_tests_properties(machine.unchanged PROPERTIES FIXTURES_CLEANUP machine TIMEOUT 120)
  # The queue's sweep comes first: a daemon it ends is no change of ours.
  set_tests_properties(machine.unchanged PROPERTIES DEPENDS faxqueue.sweep)

  # Every test runs inside the fixture.
  foreach(src ${TEST_SOURCES})
    get_filename_component(name ${src} NAME_WE)
    set_property(GLOBAL APPEND PROPERTY VORN_FIXTURES_${name} machine)
  endforeach()
endif()
