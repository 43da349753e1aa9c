# SPDX-License-Identifier: MIT
# What the linkage test needs to know about the build: the library archive,
# the program, the terminal library, the C and C++ compiler drivers, and whether the
# build is instrumented (a sanitizer run time brings libraries of its own).
find_program(LINKAGE_CC NAMES cc gcc)
find_program(LINKAGE_READELF NAMES readelf)
target_compile_definitions(test_linkage PRIVATE
  LINKAGE_ARCHIVE="$<TARGET_FILE:form>"
  LINKAGE_PROGRAM="$<TARGET_FILE:vorn>"
  LINKAGE_TINFO="${TINFO_LIB}"
  LINKAGE_CC="${LINKAGE_CC}"
  LINKAGE_CXX="${CMAKE_CXX_COMPILER}"
  LINKAGE_READELF="${LINKAGE_READELF}"
  LINKAGE_NM="${CMAKE_NM}"
  LINKAGE_INCLUDE="${CMAKE_SOURCE_DIR}"
  LINKAGE_SANITIZED=$<BOOL:${VORN_SANITIZE}>)
