# SPDX-License-Identifier: MIT
# Compiles the test terminal entries with tic -x (the site capabilities CE,
# CS, WE and WS exist only as extended names) into one build-local TERMINFO,
# beside copies of real entries so that TERMINFO alone finds both.
file(MAKE_DIRECTORY ${OUT})
foreach(real xterm vt220 vt100 screen linux xterm-color tmux-256color rxvt-unicode rxvt-unicode-256color)
  execute_process(COMMAND infocmp -x ${real} OUTPUT_FILE ${OUT}/${real}.src RESULT_VARIABLE rc ERROR_QUIET)
  if(rc EQUAL 0)
    execute_process(COMMAND tic -x -o ${OUT} ${OUT}/${real}.src RESULT_VARIABLE rc ERROR_QUIET)
  endif()
  if(NOT rc EQUAL 0)
    message(WARNING "terminal entry ${real} not found on this system; tests that use it will fail")
  endif()
endforeach()
# Entries may build on others (use=marker): tic finds those in OUT. A first
# pass lets a file use entries of a file compiled after it; the second pass
# is the one whose failure counts.
set(ENV{TERMINFO} ${OUT})
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(pass 1 2)
  foreach(i RANGE 4 ${last})
    set(src ${CMAKE_ARGV${i}})
    if(pass EQUAL 1)
      execute_process(COMMAND tic -x -o ${OUT} ${src} OUTPUT_QUIET ERROR_QUIET)
    else()
      execute_process(COMMAND tic -x -o ${OUT} ${src} RESULT_VARIABLE rc)
      if(NOT rc EQUAL 0)
        message(FATAL_ERROR "tic failed on ${src}")
      endif()
    endif()
  endforeach()
endforeach()
