// SPDX-License-Identifier: MIT
// The terminal layer on a real pseudo-terminal: start-up and its failures,
// form mode settings, the capability table (arrow rewrite, page-key
// defaults, the area), reset_attr, logError, and SIGINT/SIGTERM.
//
// Byte-exact checks use "marker" and its variants (tests/terminfo); the
// page-key entries named xterm, vt200, ... live in TERMINFO directories of
// their own (tests/terminal.cmake).
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <termios.h>

#include "rig/rig.h"

namespace {

const std::string kExit = "<ME><SE><CS>";   // uiSetNorm on marker

std::string driver() { return rig::bin_dir() + "/termdrv"; }

rig::Options drv(std::vector<std::string> args, const std::string &term = "marker")
{
    rig::Options o;
    o.argv = {"termdrv"};
    o.argv.insert(o.argv.end(), args.begin(), args.end());
    o.term = term;
    return o;
}

// The driver run through the shell, for redirections of its streams.
rig::Options drv_sh(const std::string &redirected_call, const std::string &term = "marker")
{
    rig::Options o;
    o.argv = {"/bin/sh", "-c", redirected_call, driver()};
    o.term = term;
    return o;
}

bool ends_with(const std::string &s, const std::string &tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

size_t count(const std::string &s, const std::string &what)
{
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1))
        n++;
    return n;
}

// Each failure: the message on its stream, alone and exactly, written on
// the restored terminal (its "\n" arrives as "\r\n", so the shell's prompt
// starts a line), status 255, settings back.
// Messages meant for standard output are checked with standard error
// discarded, and the other way round, which proves the stream.
struct FailCase {
    const char *what;
    std::string term;
    bool on_stderr;
    std::string message;   // exact, or the start when `prefix`
    bool prefix = false;
    const char *args = "keys";
};

TEST(TerminalStartup, EachFailureHasItsMessageStreamAndStatus)
{
    const std::vector<FailCase> cases = {
        {"TERM unset", "", false, "environment variable TERM undefined\n"},
        {"no entry", "nosuch", false, "No termcap entry for nosuch\n"},
        {"database not usable (name too long)", std::string(600, 'x'), true,
         "Cannot open TERMCAP file: ", true},
        {"no cl", "marker-nocl", false, "tty doesn't have cl function\n"},
        {"no ce", "marker-noce", false, "tty doesn't have ce function\n"},
        {"no cd", "marker-nocd", false, "tty doesn't have cd function\n"},
        {"no cm", "marker-nocm", false, "tty doesn't have cm function\n"},
        {"no kd", "marker-nokd", false, "tty doesn't have kd function\n"},
        {"no kl", "marker-nokl", false, "tty doesn't have kl function\n"},
        {"no kr", "marker-nokr", false, "tty doesn't have kr function\n"},
        {"no ku", "marker-noku", false, "tty doesn't have ku function\n"},
        {"no k1", "marker-nok1", false, "tty doesn't have k1 function\n"},
        {"no k2", "marker-nok2", false, "tty doesn't have k2 function\n"},
        {"no k3", "marker-nok3", false, "tty doesn't have k3 function\n"},
        {"no k4", "marker-nok4", false, "tty doesn't have k4 function\n"},
        {"no kh", "marker-nokh", false, "tty doesn't have home function\n"},
        {"no nd", "marker-nond", false, "tty doesn't have nd function\n"},
        {"ce and nd: only the first loaded", "marker-noce-nond", false,
         "tty doesn't have ce function\n"},
        {"cd and ce: ce is loaded first", "marker-nocd-noce", false,
         "tty doesn't have ce function\n"},
        {"cm and k4: only the first loaded", "marker-nocm-nok4", false,
         "tty doesn't have cm function\n"},
        {"cd present but empty", "marker-emptycd", false, "tty doesn't have cd function\n"},
        {"the real vt220 entry has no home key", "vt220", false,
         "tty doesn't have home function\n"},
        {"capability area one byte short", "marker-over", false,
         "tty capabilities do not fit in 1024 bytes\n"},
        {"re-open of standard output", "marker", true,
         "uiSetForm - Cannot reopen stdout: " + std::string(strerror(ENOTTY)) + "\n", false,
         "keys 2"},
    };
    for (const FailCase &c : cases) {
        SCOPED_TRACE(c.what);
        std::string call = std::string("exec \"$0\" ") + c.args + (c.on_stderr ? " >/dev/null" : " 2>/dev/null");
        rig::Pty p(drv_sh(call, c.term));
        EXPECT_EQ(p.wait_exit(), 255);
        if (c.prefix) {
            EXPECT_EQ(p.raw().substr(0, c.message.size()), c.message);
            EXPECT_TRUE(ends_with(p.raw(), "\r\n")) << p.raw();
            EXPECT_EQ(count(p.raw(), "\n"), 1u) << p.raw();
        } else {
            EXPECT_EQ(p.raw(), c.message.substr(0, c.message.size() - 1) + "\r\n");
        }
        EXPECT_TRUE(p.settings_restored()) << p.settings_diff();
        if (c.on_stderr)
            continue;
        // Nothing on standard error: the message is written once.
        rig::Pty q(drv_sh(std::string("exec \"$0\" ") + c.args + " >/dev/null", c.term));
        EXPECT_EQ(q.wait_exit(), 255);
        EXPECT_EQ(q.raw(), "");
    }
}

// Painting or reading keys before initform: said on standard error (the
// driver's standard output is discarded), status 255, the terminal as it was.
TEST(TerminalStartup, RoutinesNeedInitform)
{
    for (const char *who : {"putform", "getKchar"}) {
        SCOPED_TRACE(who);
        rig::Pty p(drv_sh(std::string("exec \"$0\" uninit ") + who + " >/dev/null"));
        EXPECT_EQ(p.wait_exit(), 255);
        EXPECT_EQ(p.raw(), std::string(who) + ": the terminal is not set up: initform() was not called\r\n");
        EXPECT_TRUE(p.settings_restored()) << p.settings_diff();
    }
}

TEST(TerminalStartup, AreaFilledExactlyIsEnough)
{
    rig::Pty p(drv({"caps"}, "marker-fit"));
    ASSERT_TRUE(p.wait_raw("area=1024\r\n")) << p.raw();
    p.type("q");
    EXPECT_EQ(p.wait_exit(), 0);
}

// While the driver waits for a key: the form mode settings; after it ends:
// the settings from before, and me, se, CS as the last bytes.
TEST(TerminalFormMode, SettingsWhileRunningAndRestoredAfter)
{
    struct {
        const char *mode;
        tcflag_t lflag;
    } cases[] = {{"0", ISIG}, {"1", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("mode ") + c.mode);
        rig::Pty p(drv({"keys", c.mode}));
        ASSERT_TRUE(p.wait_raw("ready"));
        ASSERT_TRUE(p.wait_idle());
        EXPECT_EQ(p.raw(), "<CL>ready");
        const termios &b = p.settings_before();
        termios t = p.settings_now();
        EXPECT_EQ(t.c_lflag, c.lflag);
        EXPECT_EQ(t.c_iflag, (b.c_iflag & (IXON | IXANY | IXOFF)) | IGNBRK);
        EXPECT_EQ(t.c_oflag, 0u);
        EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_TRUE(t.c_cflag & CREAD);
        EXPECT_FALSE(t.c_cflag & (CSTOPB | PARENB | PARODD));
        EXPECT_EQ(t.c_cflag & (CBAUD | CRTSCTS | HUPCL | CLOCAL),
                  b.c_cflag & (CBAUD | CRTSCTS | HUPCL | CLOCAL));
        EXPECT_EQ(cfgetispeed(&t), cfgetospeed(&t));
        for (size_t i = 0; i < NCCS; i++) {
            if (i == VMIN || i == VTIME)
                continue;
            EXPECT_EQ(t.c_cc[i], b.c_cc[i]) << "c_cc[" << i << "]";
        }
        // A read never waits: the decoder waits in ppoll.
        EXPECT_EQ(t.c_cc[VMIN], 0);
        EXPECT_EQ(t.c_cc[VTIME], 0);
        size_t mark = p.raw_mark();
        p.type("q");
        EXPECT_EQ(p.wait_exit(), 0);
        EXPECT_EQ(p.raw_since(mark), "[113:0]" + kExit);
        EXPECT_TRUE(p.settings_restored()) << p.settings_diff();
    }
}

// Mode bit 1: the interrupt, suspend and quit characters are plain input.
TEST(TerminalFormMode, KeyboardSignalsOffAreOrdinaryBytes)
{
    rig::Pty p(drv({"keys", "1"}));
    ASSERT_TRUE(p.wait_idle());
    size_t mark = p.raw_mark();
    p.type("\x03\x1a\x1cq");
    EXPECT_EQ(p.wait_exit(), 0);
    EXPECT_EQ(p.raw_since(mark), "[3:0][26:0][28:0][113:0]" + kExit);
}

// Mode bit 2 with standard output on the terminal: output still arrives.
TEST(TerminalFormMode, ReopenedStandardOutputStillDraws)
{
    rig::Pty p(drv({"keys", "2"}));
    ASSERT_TRUE(p.wait_raw("<CL>ready"));
    p.type("aq");
    EXPECT_EQ(p.wait_exit(), 0);
    EXPECT_EQ(p.raw(), "<CL>ready[97:0][113:0]" + kExit);
    EXPECT_TRUE(p.settings_restored()) << p.settings_diff();
}

TEST(TerminalFormMode, SecondUiSetFormChangesNothing)
{
    rig::Pty p(drv({"twice"}));
    ASSERT_TRUE(p.wait_raw("again=0ready"));
    ASSERT_TRUE(p.wait_idle());
    EXPECT_EQ(p.settings_now().c_lflag, static_cast<tcflag_t>(ISIG));   // not mode 1's 0
    p.type("q");
    EXPECT_EQ(p.wait_exit(), 0);
    EXPECT_TRUE(p.settings_restored()) << p.settings_diff();
}

// uiSetNorm while running restores at once; the exit hook's second run
// does no harm.
TEST(TerminalFormMode, UiSetNormRestoresAndMayRunTwice)
{
    rig::Pty p(drv({"norm"}));
    ASSERT_TRUE(p.wait_raw("normal"));
    ASSERT_TRUE(p.wait_idle());
    EXPECT_EQ(p.raw(), "<CL>" + kExit + "normal");
    EXPECT_TRUE(p.settings_restored()) << p.settings_diff();
    p.type("q\r");   // line editing is back: the read ends with the line
    EXPECT_EQ(p.wait_exit(), 0);
    EXPECT_TRUE(ends_with(p.raw(), kExit)) << p.raw();
    EXPECT_EQ(count(p.raw(), kExit), 2u);
    EXPECT_TRUE(p.settings_restored()) << p.settings_diff();
}

// ---- screen modes -----------------------------------------------------------

// Keypad transmit (ks/ke) and the alternate screen (ti/te), where the entry
// has them: on before the clear, off after me/se/CS on every way out, and
// off once only (a second uiSetNorm, the exit hook's, sends neither again).
TEST(TerminalModes, OnAtStartOffOnEveryWayOut)
{
    struct {
        const char *term;
        std::string on, off;
    } terms[] = {
        {"marker", "", ""},
        {"marker-keypad", "<KS>", "<KE>"},
        {"marker-alt", "<TI>", "<TE>"},
        {"marker-modes", "<TI><KS>", "<KE><TE>"},
    };
    struct {
        const char *what;
        int sig;              // 0: `typed` instead
        const char *typed;
        std::string echoed;   // what the driver shows of the key
    } ways[] = {{"q", 0, "q", "[113:0]"}, {"^C", 0, "\x03", ""}, {"SIGTERM", SIGTERM, "", ""},
                {"SIGQUIT", SIGQUIT, "", ""}};
    for (const auto &t : terms)
        for (const auto &w : ways) {
            SCOPED_TRACE(std::string(t.term) + ", " + w.what);
            rig::Pty p(drv({"keys"}, t.term));
            ASSERT_TRUE(p.wait_idle());
            EXPECT_EQ(p.raw(), t.on + "<CL>ready");
            if (w.sig)
                p.signal(w.sig);
            else
                p.type(w.typed);
            EXPECT_EQ(p.wait_exit(), 0);
            EXPECT_EQ(p.raw(), t.on + "<CL>ready" + w.echoed + kExit + t.off);
        }
    for (const auto &t : terms) {
        SCOPED_TRACE(std::string(t.term) + ", uiSetNorm twice");
        rig::Pty p(drv({"norm"}, t.term));
        ASSERT_TRUE(p.wait_raw("normal"));
        p.type("q\r");
        EXPECT_EQ(p.wait_exit(), 0);
        EXPECT_EQ(p.raw(), t.on + "<CL>" + kExit + t.off + "normalq\r\n" + kExit);   // echoed
    }
}

// ---- the capability table ---------------------------------------------------

struct CapsCase {
    const char *what;
    std::string terminfo;   // empty: the build's test entries
    std::string term;
    std::vector<std::string> lines;   // each must be in the dump
};

TEST(TerminalCapabilities, ArrowRewriteAndPageKeyDefaults)
{
    const std::string none = rig::bin_dir() + "/terminfo-pagekeys-none";
    const std::string own = rig::bin_dir() + "/terminfo-pagekeys-own";
    const std::vector<CapsCase> cases = {
        {"marker: every slot as loaded", "", "marker",
         {"cl=<CL>", "cd=<CD>", "ce=<EL>", "cm=<%p1%d;%p2%d>", "kd=\\E[B", "kl=\\E[D",
          "kr=\\E[C", "ku=\\E[A", "k1=\\EOP", "k2=\\EOQ", "k3=\\EOR", "k4=\\EOS", "kh=\\E[H",
          "kC=\\E[G", "mb=<MB>", "md=<MD>", "mr=<MR>", "me=<ME>", "nd=<ND>", "se=<SE>",
          "so=<SO>", "ue=<UE>", "us=<US>", "dl=<DL>", "CE=<CE>", "CS=<CS>", "WE=<WE>",
          "WS=<WS>", "kN=\\E[6~", "kP=\\E[5~", "%1=\\E[28~", "area=155"}},
        {"xterm: ESC O arrows rewritten, F1 and home kept, own page keys", "", "xterm",
         {"kd=\\E[B", "kl=\\E[D", "kr=\\E[C", "ku=\\E[A", "k1=\\EOP", "kh=\\EOH",
          "kN=\\E[6~", "kP=\\E[5~", "kC=", "CE=", "%1="}},
        {"marker-esco: rewrite of the four arrows only", "", "marker-esco",
         {"kd=\\E[B", "kl=\\E[D", "kr=\\E[C", "ku=\\E[A", "kh=\\EOH", "k1=\\EOP"}},
        {"screen: ESC O arrow rewritten, own page keys", "", "screen",
         {"kd=\\E[B", "kh=\\E[1~", "kN=\\E[6~", "kP=\\E[5~"}},
        {"xterm without page keys gets the xterm defaults", none, "xterm",
         {"kP=\\E[5z", "kN=\\E[6z"}},
        {"vt200 without page keys gets the vt200 defaults", none, "vt200",
         {"kP=\\E[5~", "kN=\\E[6~"}},
        {"vt220 without page keys gets none", none, "vt220", {"kP=", "kN="}},
        {"xterm-color without page keys gets none", none, "xterm-color", {"kP=", "kN="}},
        {"xterm keeps its own next-page key", own, "xterm", {"kN=\\E[99~", "kP=\\E[5z"}},
        {"vt200 keeps its own previous-page key", own, "vt200", {"kP=\\E[98~", "kN=\\E[6~"}},
    };
    for (const CapsCase &c : cases) {
        SCOPED_TRACE(c.what);
        rig::Options o = drv({"caps"}, c.term);
        if (!c.terminfo.empty())
            o.env["TERMINFO"] = c.terminfo;
        rig::Pty p(o);
        ASSERT_TRUE(p.wait_raw("area=")) << p.raw();
        ASSERT_TRUE(p.wait_idle());
        for (const std::string &l : c.lines)
            EXPECT_NE(p.raw().find("\r\n" + l + "\r\n"), std::string::npos) << l << "\n" << p.raw();
        p.type("q");
        EXPECT_EQ(p.wait_exit(), 0);
    }
}

// ---- output primitives ------------------------------------------------------

struct AttrCase {
    const char *term;
    std::vector<std::string> modes;
    std::string expected;   // after <CL>; "|" follows initform and each call
};

TEST(TerminalOutput, ResetAttrSequences)
{
    const std::vector<AttrCase> cases = {
        {"marker", {"0", "4", "6", "2", "2", "0"}, "||<MR>|<MD><MR>|<ME><MD>||<ME>|"},
        {"marker", {"16", "0"}, "||<ME>|"},
        {"marker", {"1", "3", "1"}, "|<MB>|<MB><MD>|<ME><MB>|"},
        {"marker", {"15", "8"}, "|<MB><MD><MR><US>|<ME><US>|"},
        {"marker-noattr", {"4", "6", "2", "0", "15"}, "||||||"},
    };
    for (const AttrCase &c : cases) {
        std::vector<std::string> args = {"attr"};
        args.insert(args.end(), c.modes.begin(), c.modes.end());
        rig::Pty p(drv(args, c.term));
        ASSERT_TRUE(p.wait_idle());
        EXPECT_EQ(p.raw(), "<CL>" + c.expected) << c.term << " " << testing::PrintToString(c.modes);
        p.type("q");
        EXPECT_EQ(p.wait_exit(), 0);
    }
}

// writeterm goes through tputs: a padding specification is a delay, made
// of pad bytes (NUL here), never text on the screen (real entries carry
// them: vt100's cl ends in $<50>).
TEST(TerminalOutput, WritetermHonoursPaddingSpecifications)
{
    const struct {
        std::vector<std::string> caps;
        std::string expected;   // without the pad bytes, after <CL>; "|" after initform and each call
        bool padded;
    } cases[] = {
        {{"<A>$<50>", "$<5>x", "<B>$<3*>z", "", "plain"}, "|<A>|x|<B>z||plain|", true},
        {{"plain", "$x<5>"}, "|plain|$x<5>|", false},   // not a padding specification
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = {"write"};
        args.insert(args.end(), c.caps.begin(), c.caps.end());
        rig::Pty p(drv(args));
        ASSERT_TRUE(p.wait_idle());
        std::string shown = p.raw();
        shown.erase(std::remove(shown.begin(), shown.end(), '\0'), shown.end());
        EXPECT_EQ(shown, "<CL>" + c.expected) << testing::PrintToString(c.caps);
        EXPECT_EQ(p.raw().find('\0') != std::string::npos, c.padded);
        p.type("q");
        EXPECT_EQ(p.wait_exit(), 0);
    }
}

// An entry whose delays would hold the start-up for a day: the form comes
// at once, with at most a second of pad bytes per string (at 38400 baud
// and 9 bits a byte, 4266 of them), and ^C ends it as usual.
TEST(TerminalOutput, HugeDelaysOfAnEntryAreCapped)
{
    rig::Pty p(drv({"work", "1"}, "marker-pad"));
    ASSERT_TRUE(p.wait_raw("ready"));
    p.type("x");   // one line of output: two cursor addresses
    ASSERT_TRUE(p.wait_raw("done"));
    const long padded = 3;   // and the clear
    EXPECT_LE(std::count(p.raw().begin(), p.raw().end(), '\0'), padded * 38400 / 9);
    p.type("\x03");
    EXPECT_EQ(p.wait_exit(), 0);
    EXPECT_TRUE(p.settings_restored()) << p.settings_diff();
}

// Blanks through the screen model look as spaces would, whichever way the
// entry offers (rp on xterm, ec on linux, spaces where neither pays): in
// reverse where asked, plain elsewhere, the cursor behind them.
TEST(TerminalOutput, ModelBlanksOnARealScreen)
{
    for (const char *term : {"xterm", "linux", "tmux-256color"}) {
        SCOPED_TRACE(term);
        rig::Pty p(drv({"blanks"}, term));
        ASSERT_TRUE(p.wait_row(4, "|"));
        ASSERT_TRUE(p.wait_idle());
        for (int row : {2, 4}) {
            EXPECT_EQ(p.row(row), std::string(20, ' ') + "|vwxyz") << row;
            for (int c = 0; c < 21; c++) {
                EXPECT_EQ(p.cell(row, c).reverse, row == 2 && c < 20) << row << "," << c;
                EXPECT_EQ(p.cell(row, c).ch, c < 20 ? " " : "|") << row << "," << c;
            }
        }
        p.type("q");
        EXPECT_EQ(p.wait_exit(), 0);
    }
}

TEST(TerminalOutput, ResetAttrOnARealScreen)
{
    rig::Pty p(drv({"attr", "6"}, "xterm"));
    ASSERT_TRUE(p.wait_row(0, "||"));
    ASSERT_TRUE(p.wait_idle());
    rig::Cell before = p.cell(0, 0), after = p.cell(0, 1);
    EXPECT_FALSE(before.bold || before.reverse);
    EXPECT_TRUE(after.bold && after.reverse && !after.underline && !after.blink);
    p.type("q");
    EXPECT_EQ(p.wait_exit(), 0);
}

TEST(TerminalOutput, LogErrorWritesOnTheStatusLineOnly)
{
    const std::string enoent = strerror(2);
    rig::Pty m(drv({"log"}));
    ASSERT_TRUE(m.wait_idle());
    EXPECT_EQ(m.raw(), "<CL>first message, long");   // the clear left the cursor there
    m.type("a");
    ASSERT_TRUE(m.wait_raw("short"));
    m.type("a");
    ASSERT_TRUE(m.wait_raw(enoent));
    EXPECT_EQ(m.raw(), "<CL>first message, long<0;0>short<0;0>Can't open x: " + enoent);
    m.type("q");
    EXPECT_EQ(m.wait_exit(), 0);

    // On a real screen: the shorter message leaves the older one's end.
    rig::Pty x(drv({"log"}, "xterm"));
    ASSERT_TRUE(x.wait_row(0, "first message, long"));
    x.type("a");
    ASSERT_TRUE(x.wait_row(0, "short message, long"));
    ASSERT_TRUE(x.wait_idle());
    EXPECT_EQ(x.row(0), "short message, long");
    EXPECT_EQ(x.cursor_row(), 0);
    EXPECT_EQ(x.cursor_col(), 5);
    x.type("a");
    ASSERT_TRUE(x.wait_row(0, "Can't open x: " + enoent));
    EXPECT_EQ(x.row(0), "Can't open x: " + enoent);
    for (int r = 1; r < 24; r++)
        EXPECT_EQ(x.row(r), "");
    x.type("q");
    EXPECT_EQ(x.wait_exit(), 0);
}

// ---- signals ----------------------------------------------------------------

// While waiting for a key (quit as well as interrupt and terminate):
// status 0, settings back, me/se/CS the last bytes (nothing else after
// them: no clearing), the screen left as it was.
TEST(TerminalSignals, InterruptOrTerminateWhileWaiting)
{
    struct {
        const char *what;
        int sig;              // 0: `typed` instead
        const char *typed;
    } ways[] = {{"^C typed", 0, "\x03"}, {"^\\ typed", 0, "\x1c"}, {"SIGINT", SIGINT, ""},
                {"SIGTERM", SIGTERM, ""}, {"SIGQUIT", SIGQUIT, ""}};
    for (const auto &w : ways) {
        SCOPED_TRACE(w.what);
        rig::Pty m(drv({"keys"}));
        ASSERT_TRUE(m.wait_idle());
        if (w.sig)
            m.signal(w.sig);
        else
            m.type(w.typed);
        EXPECT_EQ(m.wait_exit(), 0);
        EXPECT_EQ(m.raw(), "<CL>ready" + kExit);
        EXPECT_TRUE(m.settings_restored()) << m.settings_diff();

        rig::Pty a(drv({"keys"}, "ansi-site"));
        ASSERT_TRUE(a.wait_row(0, "ready"));
        ASSERT_TRUE(a.wait_idle());
        if (w.sig)
            a.signal(w.sig);
        else
            a.type(w.typed);
        EXPECT_EQ(a.wait_exit(), 0);
        EXPECT_EQ(a.row(0), "ready");
        EXPECT_TRUE(a.settings_restored()) << a.settings_diff();
    }
}

// With FORM_SIGDFL the signal itself ends the program, after the terminal
// is given back: what a shell's $? shows as 128 + the signal's number.
TEST(TerminalSignals, DefaultActionWithSigdfl)
{
    struct {
        const char *what;
        int sig;   // 0: ^C typed
        int status;
    } ways[] = {{"^C typed", 0, 130}, {"SIGINT", SIGINT, 130}, {"SIGTERM", SIGTERM, 143},
                {"SIGQUIT", SIGQUIT, 131}};
    for (const auto &w : ways) {
        SCOPED_TRACE(w.what);
        // No core file of the quit: the test leaves nothing behind.
        rig::Pty m(drv_sh("ulimit -c 0; exec \"$0\" keys 4"));
        ASSERT_TRUE(m.wait_raw("ready"));
        ASSERT_TRUE(m.wait_idle());
        if (w.sig)
            m.signal(w.sig);
        else
            m.type("\x03");
        EXPECT_EQ(m.wait_exit(), w.status);
        EXPECT_EQ(m.raw(), "<CL>ready" + kExit);
        EXPECT_TRUE(m.settings_restored()) << m.settings_diff();
    }
}

// Outside a wait a signal stays pending and ends the program at the next
// wait for a key, after the work in between is complete.
TEST(TerminalSignals, DeferredWhileBusy)
{
    rig::Pty p(drv({"defer"}));
    ASSERT_TRUE(p.wait_raw("busy"));
    p.signal(SIGTERM);
    EXPECT_EQ(p.wait_exit(), 0);
    EXPECT_EQ(p.raw(), "<CL>busypending" + kExit);
    EXPECT_TRUE(p.settings_restored()) << p.settings_diff();
}

// form_sig_window lets the signals in around a wait for a child process.
TEST(TerminalSignals, LetThroughInsideTheWindow)
{
    for (int sig : {SIGINT, SIGTERM, SIGQUIT}) {
        rig::Pty p(drv({"window"}));
        ASSERT_TRUE(p.wait_raw("waiting"));
        p.signal(sig);
        EXPECT_EQ(p.wait_exit(), 0) << "signal " << sig;
        EXPECT_EQ(p.raw(), "<CL>waiting" + kExit);
        EXPECT_TRUE(p.settings_restored()) << p.settings_diff();
    }
}

// Signals at random moments of output-heavy work between key waits: always
// status 0, settings back, and the end of the output is a whole piece of
// work (or the wait before it) followed by me/se/CS: the exit path never
// cut into the stream.
TEST(TerminalSignals, RandomMomentsDuringOutput)
{
    std::random_device rd;
    const unsigned seed = rd();
    std::mt19937 gen(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    const size_t per_key = 300 * 90;   // roughly what one key's work writes
    for (int i = 0; i < 50; i++) {
        SCOPED_TRACE("run " + std::to_string(i));
        rig::Pty p(drv({"work", "300"}));
        ASSERT_TRUE(p.wait_idle());
        size_t start = p.raw_mark();
        size_t at = std::uniform_int_distribution<size_t>(0, 3 * per_key)(gen);
        p.type("xxx");
        ASSERT_TRUE(p.wait_for([&] { return p.raw().size() >= start + at; }));
        p.signal(i % 2 ? SIGINT : SIGTERM);
        ASSERT_EQ(p.wait_exit(), 0);
        const std::string &raw = p.raw();
        EXPECT_TRUE(ends_with(raw, "done" + kExit) || ends_with(raw, "ready" + kExit))
            << raw.substr(raw.size() > 200 ? raw.size() - 200 : 0);
        EXPECT_EQ(count(raw, kExit), 1u);
        EXPECT_TRUE(p.settings_restored()) << p.settings_diff();
    }
}

}  // namespace
