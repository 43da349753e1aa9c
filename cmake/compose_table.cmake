# SPDX-License-Identifier: MIT
# Writes OUT, the tables the field editor composes a character and a
# combining mark by, from the Unicode Character Database (Debian's
# unicode-data): every canonical decomposition into two code points whose
# composite is not excluded from composition, and the ranges of the
# nonspacing and enclosing marks. Run as: cmake -DUCD=dir -DOUT=file -P this.
cmake_policy(VERSION 3.25)
file(STRINGS "${UCD}/CompositionExclusions.txt" excl REGEX "^[0-9A-F]+ ")
set(excluded "")
foreach(line IN LISTS excl)
  string(REGEX MATCH "^[0-9A-F]+" cp "${line}")
  list(APPEND excluded "${cp}")
endforeach()

file(STRINGS "${UCD}/UnicodeData.txt" pairs
     REGEX "^[0-9A-F]+;[^;]*;[^;]*;[^;]*;[^;]*;[0-9A-F]+ [0-9A-F]+;")
set(body "")
foreach(line IN LISTS pairs)
  string(REGEX MATCH "^([0-9A-F]+);[^;]*;[^;]*;[^;]*;[^;]*;([0-9A-F]+) ([0-9A-F]+);" m "${line}")
  if(NOT CMAKE_MATCH_1 IN_LIST excluded)
    string(APPEND body "    {0x${CMAKE_MATCH_2}, 0x${CMAKE_MATCH_3}, 0x${CMAKE_MATCH_1}},\n")
  endif()
endforeach()

file(STRINGS "${UCD}/UnicodeData.txt" marks REGEX "^[0-9A-F]+;[^;]*;M[ne];")
set(ranges "")
set(lo -1)
set(hi -2)
foreach(line IN LISTS marks)
  string(REGEX MATCH "^[0-9A-F]+" hex "${line}")
  math(EXPR cp "0x${hex}")
  math(EXPR next "${hi} + 1")
  if(cp EQUAL next)
    set(hi ${cp})
  else()
    if(lo GREATER_EQUAL 0)
      string(APPEND ranges "    {${lo}, ${hi}},\n")
    endif()
    set(lo ${cp})
    set(hi ${cp})
  endif()
endforeach()
string(APPEND ranges "    {${lo}, ${hi}},\n")

file(WRITE "${OUT}.tmp"
"// Generated from the Unicode Character Database by cmake/compose_table.cmake.\n"
"// base, mark, composite; sorted by composite.\n"
"static const compose_t compose_table[] = {\n${body}};\n"
"// Nonspacing and enclosing marks: first, last.\n"
"static const mark_range_t mark_ranges[] = {\n${ranges}};\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
