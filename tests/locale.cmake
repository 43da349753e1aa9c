# SPDX-License-Identifier: MIT
# An ISO-8859-1 locale for the character tests, made with localedef into the
# build's own LOCPATH (C.UTF-8 needs none). Where it cannot be made, the
# tests that need it say so and are skipped.
set(TEST_LOCPATH ${CMAKE_BINARY_DIR}/locale)
set(TEST_LOCALE_STAMP ${CMAKE_BINARY_DIR}/locale.stamp)
add_custom_command(OUTPUT ${TEST_LOCALE_STAMP}
  COMMAND sh -c "mkdir -p '${TEST_LOCPATH}' && localedef -i en_US -f ISO-8859-1 '${TEST_LOCPATH}/en_US.ISO-8859-1' || echo 'localedef could not make en_US.ISO-8859-1: its tests will be skipped'"
  COMMAND ${CMAKE_COMMAND} -E touch ${TEST_LOCALE_STAMP}
  COMMENT "Making the test locale en_US.ISO-8859-1"
  VERBATIM)
add_custom_target(test_locale ALL DEPENDS ${TEST_LOCALE_STAMP})
