// SPDX-License-Identifier: MIT
// shell.h - what the tests that drive build and packaging tools through
// /bin/sh share: a string made one shell word, and whether a tool is on
// the rig's PATH, so a test that needs a missing one says so.
#ifndef TESTS_SUPPORT_SHELL_H
#define TESTS_SUPPORT_SHELL_H

#include <string>

#include <gtest/gtest.h>

#include "rig/rig.h"

namespace support {

// `s` as one single-quoted shell word.
inline std::string quote(const std::string &s)
{
    std::string r = "'";
    for (char c : s)
        r += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return r + "'";
}

// Whether `tool` is found on the PATH of the rig's controlled environment.
inline bool have_tool(const std::string &tool)
{
    rig::Options o;
    o.argv = {"/bin/sh", "-c", "command -v " + quote(tool) + " >/dev/null"};
    o.term = "";
    return rig::run_plain(o).status == 0;
}

}  // namespace support

// Skips the calling test, saying why, when `tool` is not installed.
#define NEED_TOOL(tool)                                                         \
    do {                                                                        \
        if (!support::have_tool(tool))                                          \
            GTEST_SKIP() << tool << " is not installed (make test installs it)"; \
    } while (0)

#endif
