// SPDX-License-Identifier: MIT
// The entry program under valgrind's memcheck: its value buffers start
// empty, so painting the form, moving through every field and leaving it
// reads nothing uninitialised (AddressSanitizer does not see such reads),
// and leaks nothing.
#include <gtest/gtest.h>

#include <string>

#include <unistd.h>

#include "rig/rig.h"
#include "support/workdir.h"

namespace {

TEST(EntryProgramMemory, NothingUninitialisedIsRead)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "valgrind cannot run a sanitizer build; the normal build runs this";
#endif
    if (access("/usr/bin/valgrind", X_OK) != 0)
        GTEST_SKIP() << "valgrind is not installed (make test installs it)";
    support::WorkDir w("vorn-memcheck");
    rig::Options o;
    // Definite leaks count as errors: what the form allocated (the items
    // of its choice list among it) is freed when it ends.
    o.argv = {"/usr/bin/valgrind", "-q", "--error-exitcode=99", "--leak-check=full",
              "--show-leak-kinds=definite", "--errors-for-leak-kinds=definite",
              "--log-file=" + (w / "memcheck.log"),
              rig::guest_dir() + "/vorn"};
    o.term = "ansi-site";
    o.cwd = w.str();
    rig::Pty p(o);
    ASSERT_TRUE(p.wait_idle(60000)) << p.screen();
    // Through all eleven fields and round to the first, then leave.
    p.type(std::string(11, '\t'));
    ASSERT_TRUE(p.wait_idle(60000)) << p.screen();
    p.type("\x05");
    EXPECT_EQ(p.wait_exit(60000), 0) << support::read_file(w / "memcheck.log");
    EXPECT_EQ(support::read_file(w / "memcheck.log"), "");
}

}  // namespace
