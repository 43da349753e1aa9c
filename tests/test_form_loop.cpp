// SPDX-License-Identifier: MIT
// What a form's key loop keeps for itself while it runs (the signal mask
// of its waits, the locale's encoding) and gives up when it ends: a program
// that changes its mask or its locale between forms, or before a getKchar
// of its own, gets the new one.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "rig/rig.h"

namespace {

rig::Options loopdrv(const std::string &what)
{
    rig::Options o;
    o.argv = {"loopdrv", what};
    o.term = "ansi-site";
    return o;
}

// SIGUSR1 sent while the program waits for a key, the program idle again
// after it.
void usr1_while_waiting(rig::Pty &p)
{
    ASSERT_TRUE(p.wait_idle());
    p.signal(SIGUSR1);
    ASSERT_TRUE(p.wait_idle());
}

TEST(FormLoop, EachWaitLetsThroughWhatTheProgramsMaskLetsThroughNow)
{
    rig::Pty p(loopdrv("mask"));
    ASSERT_TRUE(p.wait_text("Name"));

    // Blocked by the program: it stays pending through the form's wait.
    usr1_while_waiting(p);
    p.type("\r");
    ASSERT_TRUE(p.wait_text("A seen=0 pending=1")) << p.screen();

    // Let through by the program for the next form: its handler runs while
    // that form waits, before any key.
    ASSERT_TRUE(p.wait_text("Next"));
    ASSERT_TRUE(p.wait_idle());
    p.signal(SIGUSR1);
    EXPECT_TRUE(p.wait_text("!")) << p.screen();
    p.type("\r");
    ASSERT_TRUE(p.wait_text("B seen=1 pending=0")) << p.screen();

    // Blocked again, for a getKchar outside any form.
    usr1_while_waiting(p);
    p.type("x");
    EXPECT_TRUE(p.wait_text("C seen=1 pending=1 key=120")) << p.screen();
    EXPECT_EQ(p.wait_exit(), 0);
}

TEST(FormLoop, EachFormTakesCharactersInTheLocaleSetForIt)
{
    rig::Pty p(loopdrv("locale"));
    // The C locale: the preset's bytes are no characters, so it shows
    // nothing of them, and typed they are refused.
    ASSERT_TRUE(p.wait_text("Name")) << p.screen();
    ASSERT_TRUE(p.wait_idle());
    EXPECT_EQ(p.row(2), "Name");
    p.type("\xc3\xa9");
    ASSERT_TRUE(p.wait_text("Illegal character - Alphanumeric field!!")) << p.screen();
    ASSERT_TRUE(p.wait_idle());
    p.type("\r");
    // Ten blanks: nothing typed was taken.
    ASSERT_TRUE(p.wait_text("1 value=20202020202020202020")) << p.screen();

    // C.UTF-8 set after it: the preset is one cell, and è is taken over it.
    ASSERT_TRUE(p.wait_text("Next é")) << p.screen();
    ASSERT_TRUE(p.wait_idle());
    p.type("\xc3\xa8\r");
    EXPECT_EQ(p.wait_exit(), 0);
    EXPECT_EQ(p.row(21), "2 value=c3a82020202020202020") << p.screen();
}

}  // namespace
