// SPDX-License-Identifier: MIT
// The key decoder on a real pseudo-terminal: typed bytes against the key
// strings of the terminal entry, the push-back stack, and what happens when
// input ends or fails.
//
// The driver prints each key code as [code:pending], pending being
// getKchar_cnt() right after the call; 'q' ends it.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "rig/rig.h"

namespace {

std::string driver() { return rig::bin_dir() + "/termdrv"; }

rig::Options keys(const std::string &term, const std::string &terminfo = "")
{
    rig::Options o;
    o.argv = {"termdrv", "keys"};
    o.term = term;
    if (!terminfo.empty())
        o.env["TERMINFO"] = terminfo;
    return o;
}

std::string codes(std::initializer_list<int> cs)
{
    std::string s;
    for (int c : cs)
        s += "[" + std::to_string(c) + ":0]";
    return s;
}

struct KeyCase {
    const char *what;
    std::string term;
    std::string typed;      // 'q' is added
    std::string expected;   // before the [113:0] of the 'q'
    std::string terminfo = "";
};

// Types each case's bytes and a 'q' into the key driver on a terminal and
// compares what it decoded before the 'q'.
void expect_decoded(const std::vector<KeyCase> &cases)
{
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(c.what);
        rig::Pty p(keys(c.term, c.terminfo));
        ASSERT_TRUE(p.wait_raw("ready")) << p.raw();
        ASSERT_TRUE(p.wait_idle());
        size_t mark = p.raw_mark();
        p.type(c.typed + "q");
        ASSERT_TRUE(p.wait_raw("[113:0]", mark)) << p.raw_since(mark);
        EXPECT_EQ(p.wait_exit(), 0);
        std::string got = p.raw_since(mark);
        EXPECT_EQ(got.substr(0, got.find("[113:0]")), c.expected);
    }
}

TEST(Keys, TypedBytesDecodeAgainstTheTerminalsKeyStrings)
{
    const std::string none = rig::bin_dir() + "/terminfo-pagekeys-none";
    // ESC z is a whole escape sequence of no key; the rest are plain bytes.
    std::string z41 = "\a";
    for (int i = 0; i < 40; i++)
        z41 += "[122:0]";
    const std::vector<KeyCase> cases = {
        {"every key of marker, in table order", "marker",
         "\x1b[B\x1b[A\x1b[D\x1b[C\x1bOP\x1bOQ\x1bOR\x1bOS\x1b[H\x1b[G\x1b[6~\x1b[5~\x1b[28~",
         codes({257, 256, 259, 258, 260, 261, 262, 263, 265, 269, 267, 266, 268})},
        // The down-arrow attempt reads '[' and 'A', fails, pushes both back;
        // the up-arrow attempt reads them again.
        {"up arrow after the failed down-arrow attempt", "marker", "\x1b[A", codes({256})},
        {"plain bytes", "marker", "ab\x04", codes({97, 98, 4})},
        // The CR's look at what waits pushed the next byte back.
        {"a CR with more input waiting is the next field", "marker", "a\r\x04", "[97:0][257:1][4:0]"},
        {"an LF likewise; CR LF is one line end", "marker", "\na\r\nb", "[257:1][97:0][257:1][98:0]"},
        {"ESC ~ in one write: a sequence of no key", "marker", "\x1b~", "\a"},
        {"input is eight-bit clean", "marker", "\xe1", codes({225})},
        {"ESC then x: an escape sequence of no key, discarded with a bell", "marker", "\x1bx", "\a"},
        {"ESC then ~ in one write: a sequence of no key", "marker", "\x1b~", "\a"},
        {"ESC then x where every key string is a control character", "marker-ctrlkeys", "\x1bx",
         "\a"},
        {"ESC then a control byte: ESC alone, the byte pushed back", "marker", "\x1b\x01",
         "[27:1][1:0]"},
        {"ESC then a key", "marker", "\x1b\x1b[A", "[27:1][256:0]"},
        // Every attempt sees the same input; then the sequence is read to
        // its final byte.
        {"a near miss is read to its end and discarded", "marker", "\x1b[6xa", "\a[97:0]"},
        {"absent optional keys are sequences of no key", "marker-nokeys", "\x1b[6~\x1b[G", "\a\a"},
        {"a line-feed down arrow", "marker-lfdown", "\n\x1b[B", "[257:0]\a"},
        // F1 is "\EO": a prefix of F2 to F4, which are never recognised;
        // home equals down, and down comes first.
        {"a prefix key string shadows later ones", "marker-prefix", "\x1bOQ\x1b[B",
         "[260:0][81:0][257:0]"},
        {"a key string of 40 bytes after its first matches", "marker-longkey",
         "\x1b" + std::string(40, 'y'), codes({268})},
        // 41 bytes do not fit the attempt buffer: never tried.
        {"a key string of 41 bytes after its first never matches", "marker-longkey",
         "\x1b" + std::string(41, 'z'), z41},
        {"xterm: the rewritten arrows, F1, home and page keys", "xterm",
         "\x1b[B\x1b[A\x1bOP\x1bOH\x1b[6~\x1b[5~", codes({257, 256, 260, 265, 267, 266})},
        {"xterm: the keypad form of an arrow is its twin", "xterm", "\x1bOB", codes({257})},
        {"only an escape sequence has a twin", "marker-plainhome", "zOH", "[122:1][79:0][72:0]"},
        {"xterm default page keys", "xterm", "\x1b[5z\x1b[6z", codes({266, 267}), none},
        {"vt200 default page keys", "vt200", "\x1b[5~\x1b[6~", codes({266, 267}), none},
        {"no page-key defaults for vt220", "vt220", "\x1b[5~", "\a", none},
    };
    expect_decoded(cases);
}

// An escape sequence of no key is read to its end by the ECMA-48 grammar,
// however it arrives, and never leaks a byte; what cannot continue one
// breaks it off and is delivered on its own.
TEST(Keys, UnknownSequencesAreReadToTheirEnd)
{
    const std::vector<KeyCase> cases = {
        {"parameters and intermediates up to the final byte", "marker", "\x1b[1;2;3 $!~a", "\a[97:0]"},
        {"a private-mode parameter byte", "marker", "\x1b[?2004hb", "\a[98:0]"},
        {"ESC O and one byte", "marker", "\x1bOxc", "\a[99:0]"},
        {"ESC, intermediates, final", "marker", "\x1b(Bd", "\a[100:0]"},
        {"ESC, a blank as the intermediate, final", "marker", "\x1b Fe", "\a[101:0]"},
        {"a control byte breaks a CSI off and comes alone", "marker", "\x1b[12\x01", "\a[1:0]"},
        {"an ESC breaks a CSI off and starts a key", "marker", "\x1b[12\x1b[A", "\a[256:0]"},
        {"ESC ESC: the first alone", "marker", "\x1b\x1bx", "[27:1]\a"},
    };
    expect_decoded(cases);
}

// A byte that begins no key string comes at once, without waiting for
// more. ESC with nothing waiting is the Escape key: refused with a bell at
// once, it never combines with a later key. ESC with more waiting begins a
// key string, which is waited for as long as it could still match.
TEST(Keys, WaitsOnlyAsLongAsAKeyStringCouldStillMatch)
{
    rig::Pty p(keys("marker"));
    ASSERT_TRUE(p.wait_raw("ready"));
    ASSERT_TRUE(p.wait_idle());
    size_t mark = p.raw_mark();
    p.type("a");
    ASSERT_TRUE(p.wait_raw("[97:0]", mark));
    ASSERT_TRUE(p.wait_idle());
    EXPECT_EQ(p.raw_since(mark), "[97:0]");

    mark = p.raw_mark();
    p.type("\x1b");
    ASSERT_TRUE(p.wait_raw("\a", mark));
    ASSERT_TRUE(p.wait_idle());
    p.type("[A");
    ASSERT_TRUE(p.wait_raw("[65:0]", mark));
    ASSERT_TRUE(p.wait_idle());
    EXPECT_EQ(p.raw_since(mark), "\a[91:0][65:0]");

    mark = p.raw_mark();
    p.type("\x1b[");
    ASSERT_TRUE(p.wait_idle());
    EXPECT_EQ(p.raw_since(mark), "");
    p.type("A");
    ASSERT_TRUE(p.wait_raw("[256:0]", mark));
    ASSERT_TRUE(p.wait_idle());
    EXPECT_EQ(p.raw_since(mark), "[256:0]");
    p.type("q");
    EXPECT_EQ(p.wait_exit(), 0);
}

// Last in, first out; the 81st code is lost. A code above 255 read ahead
// while trying a key string comes back unchanged.
TEST(Keys, PushBackStackHoldsEightyCodes)
{
    rig::Options o;
    o.argv = {"termdrv", "push"};
    rig::Pty p(o);
    std::string order;
    for (int c = 379; c >= 300; c--)
        order += std::to_string(c) + " ";
    ASSERT_TRUE(p.wait_raw("pending=0\r\n")) << p.raw();
    ASSERT_TRUE(p.wait_idle());
    EXPECT_EQ(p.raw(), "<CL>pending=80\r\n" + order + "\r\npending=0\r\n27 300\r\n");
    p.type("q");
    EXPECT_EQ(p.wait_exit(), 0);
}

// Standard input not a terminal: end of input or a read error ends the
// program with one line on standard error and status 255, after what was
// drawn and before the exit hook's me/se/CS. The terminal on standard
// output was never changed (the settings apply to standard input).
// Where a read may wait (input that is no terminal), whether more input is
// waiting is asked without waiting: the CR sees the bytes behind it.
TEST(Keys, MoreWaitingIsAskedOfAPipeToo)
{
    rig::Options o = keys("marker");
    rig::Result r = rig::run_plain(o, "a\r\x04q");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("[97:0][257:1][4:0][113:0]"), std::string::npos) << r.out;
}

TEST(Keys, EndOfInputAndReadErrorEndTheProgram)
{
    struct {
        const char *what, *call, *message;
    } cases[] = {
        {"/dev/null", "exec \"$0\" keys </dev/null", "getKchar: end of input on the terminal"},
        {"closed pipe", ": | \"$0\" keys", "getKchar: end of input on the terminal"},
        {"a directory", "exec \"$0\" keys </", nullptr},
    };
    const std::string eisdir = std::string("getKchar: read error on the terminal: ") + strerror(EISDIR);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        rig::Options o;
        o.argv = {"/bin/sh", "-c", c.call, driver()};
        rig::Pty p(o);
        EXPECT_EQ(p.wait_exit(), 255);
        EXPECT_EQ(p.raw(), "<CL>ready" + std::string(c.message ? c.message : eisdir) + "\r\n<ME><SE><CS>");
        EXPECT_TRUE(p.settings_restored()) << p.settings_diff();
    }
}

TEST(Keys, HangUpEndsTheProgramPromptly)
{
    rig::Pty p(keys("marker"));
    ASSERT_TRUE(p.wait_idle());
    p.hangup();
    EXPECT_NE(p.wait_exit(), -1);
}

// A descriptor someone left non-blocking: the decoder sleeps until a key
// comes (the rig's idle check needs every thread asleep, so a read loop
// that spins never counts as idle), and an interrupt still gets through.
TEST(Keys, NonBlockingInputIsWaitedForNotSpunOn)
{
    rig::Options o = keys("marker");
    o.argv = {"termdrv", "nonblock"};
    rig::Pty p(o);
    ASSERT_TRUE(p.wait_raw("ready"));
    ASSERT_TRUE(p.wait_idle());
    p.type("a");
    ASSERT_TRUE(p.wait_raw("[97:0]"));
    ASSERT_TRUE(p.wait_idle());
    p.type("\x03");
    EXPECT_EQ(p.wait_exit(), 0);
    EXPECT_TRUE(p.settings_restored()) << p.settings_diff();
}

}  // namespace
