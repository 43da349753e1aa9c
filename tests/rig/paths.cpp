// SPDX-License-Identifier: MIT
// paths.cpp - directories fixed when the tests were built.
#include "rig/rig.h"

namespace rig {
std::string bin_dir() { return RIG_BIN_DIR; }
std::string guest_dir() { return RIG_GUEST_DIR; }
std::string terminfo_dir() { return RIG_TERMINFO_DIR; }
std::string source_dir() { return RIG_SOURCE_DIR; }
}
