# SPDX-License-Identifier: MIT
# The public header compiles on its own as C99 and as C++17, and beside
# <curses.h> in either order: it is what programs include, often next to
# curses. A compile-only check, one test per language and order.
set(HEADER_USES ${CMAKE_CURRENT_SOURCE_DIR}/header/uses.c)
find_path(CURSES_HEADER_DIR curses.h)
foreach(lang c99 c++17)
  if(lang STREQUAL c99)
    set(header_flags -x c -std=c99)
  else()
    set(header_flags -x c++ -std=c++17)
  endif()
  foreach(order alone CURSES_BEFORE CURSES_AFTER)
    set(name header_${lang}_${order})
    if(NOT order STREQUAL alone AND NOT CURSES_HEADER_DIR)
      add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -E echo
               "SKIP: curses.h is not installed (libncurses-dev)")
      set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "SKIP: ")
      continue()
    endif()
    set(define)
    if(NOT order STREQUAL alone)
      set(define -D${order})
    endif()
    add_test(NAME ${name}
             COMMAND ${CMAKE_CXX_COMPILER} ${header_flags} -pedantic-errors -Wall -Wextra
                     -Werror -fsyntax-only ${define} -I${CMAKE_SOURCE_DIR} ${HEADER_USES})
  endforeach()
endforeach()
