# SPDX-License-Identifier: MIT
# Terminal entries named "xterm", "vt200", ... for the page-key default
# tests: each tests/terminfo/pagekeys/<set>.ti becomes a TERMINFO directory
# terminfo-pagekeys-<set> of its own, apart from the one with the real
# entries of those names.
file(GLOB PAGEKEY_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/terminfo/pagekeys/*.ti)
set(PAGEKEY_STAMPS)
foreach(src ${PAGEKEY_SOURCES})
  get_filename_component(set ${src} NAME_WE)
  set(dir ${CMAKE_BINARY_DIR}/terminfo-pagekeys-${set})
  set(stamp ${dir}.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${CMAKE_COMMAND} -E env TERMINFO=${dir} tic -x -o ${dir} ${src}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${src}
    COMMENT "Compiling page key test entries ${set}")
  list(APPEND PAGEKEY_STAMPS ${stamp})
endforeach()
add_custom_target(test_terminfo_pagekeys ALL DEPENDS ${PAGEKEY_STAMPS})
if(TARGET test_terminal)
  add_dependencies(test_terminal test_terminfo_pagekeys)
endif()
