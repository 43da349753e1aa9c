// SPDX-License-Identifier: MIT
// The build produced the program and the test terminal entries.
#include <gtest/gtest.h>
#include <unistd.h>

#include "rig/rig.h"

TEST(Build, ProgramAndTerminalEntriesExist)
{
    EXPECT_EQ(access((rig::bin_dir() + "/vorn").c_str(), X_OK), 0);
    EXPECT_EQ(access((rig::terminfo_dir() + "/m/marker").c_str(), R_OK), 0);
    EXPECT_EQ(access((rig::terminfo_dir() + "/a/ansi-site").c_str(), R_OK), 0);
    EXPECT_EQ(access((rig::terminfo_dir() + "/x/xterm").c_str(), R_OK), 0);
}
