// SPDX-License-Identifier: MIT
// The test rig itself: the terminal entries, the pty runner (screen, cursor,
// attributes, raw bytes, typing, exit status, settings, idle detection,
// hang-up, environment) and run_plain().
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <cstdlib>
#include <memory>
#include <string>

#include <poll.h>
#include <sys/stat.h>
#include <termcap.h>
#include <unistd.h>

#include "rig/rig.h"

namespace {

// Starts short shell scripts and helper programs through the rig and compares the traces they
// leave with literal values. A test builds Options with one of the two small builders, adjusts
// them, and hands them to a Pty or to run_plain(), so changes must come before that point. With a
// Pty the test then waits, for idleness, a text or the exit, before it reads the screen, raw bytes
// or settings; reading earlier would race with the child. Two tests also call setenv() on the test
// process itself, and those values stay set for tests that run later in the same process.
rig::Options sh(const std::string &script, const std::string &term = "marker")
{
    rig::Options o;
    o.argv = {"/bin/sh", "-c", script};
    o.term = term;
    return o;
}

// No shell stands in between, so the pid, the idle state and the exit status are those of the
// named program itself.
rig::Options prog(const std::string &name)
{
    rig::Options o;
    o.argv = {name};
    return o;
}

// A path that does not exist gives false, so the same helper proves both creation and removal.
bool is_dir(const std::string &p)
{
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A process that exists and is not a zombie.
bool alive(pid_t pid)
{
    // Once the pid has been reaped its /proc entry is gone, the open fails and so does getline.
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(f, stat))
        return false;
    // The state letter comes two places after the parenthesis that closes the command name. The
    // name may itself hold a ')', hence the search from the right: in "123 (sh) S 1" rp is 7 and
    // the state is at 9.
    size_t rp = stat.rfind(')');
    return rp != std::string::npos && rp + 2 < stat.size() && stat[rp + 2] != 'Z';
}

// For processes that someone else reaps: there is no waitpid() for them here, so it looks again
// until the pid is gone or a zombie, and gives up after ten seconds.
bool wait_gone(pid_t pid)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (alive(pid)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // With no descriptors poll() is just a 5 ms sleep.
        poll(nullptr, 0, 5);
    }
    return true;
}

// ---- terminal entries -----------------------------------------------------

struct CapCase {
    // The entry's name, the two-character termcap code, and the exact bytes tgetstr() has to
    // return for it.
    const char *term, *cap, *value;
};

TEST(RigTerminfo, TestEntriesHaveTheirCapabilitiesThroughTermcap)
{
    static const CapCase cases[] = {
        {"marker", "CE", "<CE>"},     {"marker", "CS", "<CS>"},
        {"marker", "WE", "<WE>"},     {"marker", "WS", "<WS>"},
        {"marker", "cl", "<CL>"},     {"marker", "md", "<MD>"},
        {"marker", "me", "<ME>"},     {"marker", "kd", "\x1b[B"},
        {"marker", "kN", "\x1b[6~"},  {"marker", "%1", "\x1b[28~"},
        {"ansi-site", "CE", "\x1b[?1034h"}, {"ansi-site", "CS", "\x1b[?1034l"},
        {"ansi-site", "WE", "\x1b[?1035h"}, {"ansi-site", "WS", "\x1b[?1035l"},
        {"ansi-site", "md", "\x1b[1m"},
    };
    // Must come before the first tgetent(), which looks for the entry in this directory; the 1
    // replaces a value inherited from the caller.
    setenv("TERMINFO", rig::terminfo_dir().c_str(), 1);
    for (const auto &c : cases) {
        // tgetstr() copies into area and moves ap forward, so fresh buffers for each case keep the
        // strings from piling up.
        char entry[4096], area[1024], *ap = area;
        ASSERT_EQ(tgetent(entry, c.term), 1) << c.term;
        const char *s = tgetstr(c.cap, &ap);
        ASSERT_NE(s, nullptr) << c.term << " " << c.cap;
        EXPECT_STREQ(s, c.value) << c.term << " " << c.cap;
    }
    char entry[4096], area[1024], *ap = area;
    ASSERT_EQ(tgetent(entry, "marker"), 1);
    // tgoto() takes the column before the row, so 5, 3 means row 3, column 5. The marker entry
    // prints both counted from 0, without adding 1.
    EXPECT_STREQ(tgoto(tgetstr("cm", &ap), 5, 3), "<3;5>");
}

TEST(RigTerminfo, RealEntriesAreInTheSameDirectory)
{
    for (const char *t : {"xterm", "vt220", "vt100", "screen", "linux", "xterm-color"}) {
        // Terminfo's directory layout: an entry lies under its first letter, as in x/xterm.
        std::string path = rig::terminfo_dir() + "/" + t[0] + "/" + t;
        EXPECT_EQ(access(path.c_str(), R_OK), 0) << path;
    }
}

// ---- screen ---------------------------------------------------------------

TEST(RigScreen, TextAndCursorPosition)
{
    // The doubled backslash leaves \033 for the shell's printf to turn into ESC. The sequence
    // counts from 1, the rig from 0: 5;10 becomes row 4, column 9, and five letters later the
    // cursor is at column 14.
    rig::Pty p(sh("printf 'hello\\033[5;10Hworld'"));
    ASSERT_EQ(p.wait_exit(), 0);
    EXPECT_EQ(p.row(0), "hello");
    EXPECT_EQ(p.row(4), "         world");
    EXPECT_EQ(p.row(1), "");
    EXPECT_EQ(p.cursor_row(), 4);
    EXPECT_EQ(p.cursor_col(), 14);
    EXPECT_EQ(p.cell(4, 9).ch, "w");
    // A cell nobody wrote reads as a blank, while row() leaves off the blanks at the end of a
    // line.
    EXPECT_EQ(p.cell(4, 20).ch, " ");
    EXPECT_TRUE(p.wait_text("world"));
    EXPECT_TRUE(p.wait_row(4, "world"));
    std::string s = p.screen();
    EXPECT_EQ(s.substr(0, 8), "hello\n\n\n");
    // One newline for each of the 24 rows, blank ones included.
    EXPECT_EQ(std::count(s.begin(), s.end(), '\n'), 24);
}

TEST(RigScreen, AttributesFromSgr)
{
    struct {
        int col;
        const char *ch;
        bool bold, underline, blink, reverse;
    } want[] = {
        {0, "B", true, false, false, false}, {1, "U", false, true, false, false},
        {2, "K", false, false, true, false}, {3, "R", false, false, false, true},
        {4, "N", false, false, false, false}, {5, "A", true, true, true, true},
    };
    // Each letter is followed by a reset, so an attribute that leaked would show on the next one;
    // N, printed with none, checks the reset itself.
    rig::Pty p(sh("printf '\\033[1mB\\033[0m\\033[4mU\\033[0m\\033[5mK\\033[0m\\033[7mR\\033[0mN"
                  "\\033[1;4;5;7mA\\033[0m'", "xterm"));
    ASSERT_EQ(p.wait_exit(), 0);
    // The sequences stay in the raw bytes: 4 + 1 + 4 + 4 = 13 covers ESC[1m, B, ESC[0m and ESC[4m.
    EXPECT_EQ(p.raw().substr(0, 13), "\x1b[1mB\x1b[0m\x1b[4m");
    for (const auto &w : want) {
        rig::Cell c = p.cell(0, w.col);
        EXPECT_EQ(c.ch, w.ch);
        EXPECT_EQ(c.bold, w.bold) << w.ch;
        EXPECT_EQ(c.underline, w.underline) << w.ch;
        EXPECT_EQ(c.blink, w.blink) << w.ch;
        EXPECT_EQ(c.reverse, w.reverse) << w.ch;
    }
}

TEST(RigScreen, LineFeedWithoutCarriageReturnWhenOutputProcessingIsOff)
{
    rig::Pty cooked(sh("printf 'ab\\ncd'"));
    ASSERT_EQ(cooked.wait_exit(), 0);
    EXPECT_EQ(cooked.raw(), "ab\r\ncd");   // ONLCR in the starting state
    EXPECT_EQ(cooked.row(1), "cd");

    rig::Pty bare(sh("stty -opost; printf 'ab\\ncd'"));
    ASSERT_EQ(bare.wait_exit(), 0);
    EXPECT_EQ(bare.raw(), "ab\ncd");
    EXPECT_EQ(bare.row(0), "ab");
    // Without the carriage return the line feed moves straight down, so cd starts at column 2,
    // below the end of ab.
    EXPECT_EQ(bare.row(1), "  cd");
}

TEST(RigScreen, StandardErrorGoesToTheTerminalToo)
{
    rig::Pty p(sh("echo out; echo err >&2"));
    ASSERT_EQ(p.wait_exit(), 0);
    EXPECT_EQ(p.row(0), "out");
    EXPECT_EQ(p.row(1), "err");
}

TEST(RigScreen, TerminalIsControllingAndSized)
{
    rig::Pty p(sh("tty; stty size; test -t 0 && test -t 1 && test -t 2 && echo all"));
    ASSERT_EQ(p.wait_exit(), 0);
    EXPECT_EQ(p.row(0), p.tty_name());
    EXPECT_EQ(p.row(1), "24 80");
    EXPECT_EQ(p.row(2), "all");

    // The format gives 50 digits, which a 40-column screen must split into 40 and 10.
    rig::Options small = sh("stty size; printf '%050d' 0");
    small.rows = 10, small.cols = 40;
    rig::Pty q(small);
    ASSERT_EQ(q.wait_exit(), 0);
    EXPECT_EQ(q.row(0), "10 40");
    EXPECT_EQ(q.row(1), std::string(40, '0'));   // wraps at the 40th column
    EXPECT_EQ(q.row(2), std::string(10, '0'));
}

// ---- keyboard, raw bytes, idle --------------------------------------------

TEST(RigInput, TypedBytesArriveUnchangedAndOutputIsSettledWhenIdle)
{
    rig::Pty p(prog("rigecho"));
    ASSERT_TRUE(p.wait_idle()) << p.screen();
    EXPECT_EQ(p.row(0), "ready");
    size_t mark = p.raw_mark();
    // Up arrow, carriage return, ^C and DEL. A cooked terminal would turn the return into a
    // newline, raise SIGINT and erase; seeing 0d, 03 and 7f shows that none of this happened.
    p.type("\x1b[A\r\x03\x7f");
    ASSERT_TRUE(p.wait_idle());
    EXPECT_EQ(p.raw_since(mark), "[1b][5b][41][0d][03][7f]");
    // Idle means the answer to every key is already in, key after key.
    std::string want;
    // Sixteen rounds, [61] to [70], with no retry: if wait_idle() returned before an answer was
    // in, the comparison would fail at that key.
    for (char k = 'a'; k <= 'p'; k++) {
        p.type(std::string(1, k));
        ASSERT_TRUE(p.wait_idle());
        char hex[8];
        snprintf(hex, sizeof hex, "[%02x]", k);
        want += hex;
        ASSERT_EQ(p.raw_since(mark), "[1b][5b][41][0d][03][7f]" + want);
    }
    // A timeout of 0 suffices for text already received. [71] is the code of q, not typed yet, so
    // that wait has to run out.
    EXPECT_TRUE(p.wait_raw("[70]", mark, 0));
    EXPECT_FALSE(p.wait_raw("[71]", mark, 50));
    p.type("q");
    EXPECT_EQ(p.wait_exit(), 0);
    EXPECT_TRUE(p.settings_restored()) << p.settings_diff();
}

TEST(RigInput, IdleOnlyWhileBlockedReadingTheTerminal)
{
    // A shell's read builtin blocks in read(2) on the terminal.
    rig::Pty reader(sh("read x; echo got $x"));
    ASSERT_TRUE(reader.wait_idle());
    // A half line is not input for a cooked reader: it still waits.
    reader.type("ab");
    ASSERT_TRUE(reader.wait_idle());
    // ICRNL turns the return into the newline that completes the line, and read gets abc.
    reader.type("c\r");
    ASSERT_TRUE(reader.wait_text("got abc"));
    EXPECT_EQ(reader.wait_exit(), 0);
    EXPECT_FALSE(reader.wait_idle(200));   // ended

    rig::Pty busy(sh("while :; do :; done"));
    EXPECT_FALSE(busy.wait_idle(300));
    rig::Pty sleeper(sh("sleep 30"));
    EXPECT_FALSE(sleeper.wait_idle(300));
    // Waiting in ppoll, but for a pipe, or for the terminal until a time.
    for (const char *mode : {"pipe", "timed"}) {
        rig::Options o = prog("rigecho");
        o.argv.push_back(mode);
        rig::Pty waiter(o);
        // Waiting for the text first shows that the program has started, so the refusal below is
        // about how it waits and not about a slow start.
        ASSERT_TRUE(waiter.wait_text("ready")) << mode;
        EXPECT_FALSE(waiter.wait_idle(300)) << mode;
    }

    // A program in a pipeline reading the terminal, below the shell.
    rig::Pty nested(sh("head -c 1 | od -An -c; echo done"));
    // The shell itself is waiting for its children here; the reader is head, so idleness has to be
    // found among the descendants.
    ASSERT_TRUE(nested.wait_idle());
    nested.type("z\n");
    EXPECT_TRUE(nested.wait_text("done"));
}

// ---- ending ---------------------------------------------------------------

TEST(RigExit, StatusAndDeathBySignal)
{
    static const struct {
        const char *script;
        int status;
    } cases[] = {
        {"exit 0", 0}, {"exit 7", 7}, {"exit 255", 255},
        {"kill -TERM $$", 128 + SIGTERM}, {"kill -KILL $$", 128 + SIGKILL},
    };
    for (const auto &c : cases) {
        rig::Pty p(sh(c.script));
        EXPECT_EQ(p.wait_exit(), c.status) << c.script;
        // The process is already reaped, so the status must have been kept, and a timeout of 0
        // must still return it.
        EXPECT_EQ(p.wait_exit(0), c.status) << "asked again: " << c.script;
    }
    rig::Pty p(sh("read x"));
    ASSERT_TRUE(p.wait_idle());
    // -1 means still running when the time was up; the program is left alone and can be signalled
    // afterwards.
    EXPECT_EQ(p.wait_exit(50), -1);
    p.signal(SIGTERM);
    EXPECT_EQ(p.wait_exit(), 128 + SIGTERM);
}

TEST(RigExit, MissingProgramSaysSo)
{
    rig::Pty p(prog("no-such-program-here"));
    // 127 is the shell's status for a command not found. Constructing the Pty succeeds, and the
    // failure shows as output and exit status.
    EXPECT_EQ(p.wait_exit(), 127);
    EXPECT_TRUE(p.wait_text("rig: cannot execute")) << p.screen();
}

TEST(RigExit, HangupEndsAReader)
{
    rig::Pty echo(prog("rigecho"));
    ASSERT_TRUE(echo.wait_idle());
    echo.hangup();
    // rigecho ends with 3 at end of input and with 0 on q, so the two ways out cannot be confused.
    EXPECT_EQ(echo.wait_exit(), 3);   // saw end of input
    echo.type("ignored after hang-up");

    // The hang-up's SIGHUP ends the shell, also where its read has already
    // failed (the terminal's master is closed a moment before the kernel
    // hangs it up) and the shell has gone on to the command after it.
    rig::Pty shell(sh("read x; exec sleep 60"));
    // The shell must be inside read before the hang-up, or the test would not reach the case
    // described above.
    ASSERT_TRUE(shell.wait_idle());
    shell.hangup();
    EXPECT_EQ(shell.wait_exit(), 128 + SIGHUP);
}

TEST(RigExit, DestructorKillsTheProgramAndRemovesItsDirectories)
{
    pid_t pid, background = 0;
    std::string home, tmp, cwd;
    {
        rig::Pty p(sh("sleep 60 & sleep 60"));
        pid = p.pid();
        std::string kids = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children";
        // The shell may not have forked yet, so the list of children is opened anew on each try
        // until it yields a pid.
        ASSERT_TRUE(p.wait_for([&] { return (std::ifstream(kids) >> background) && background > 0; }));
        // Copied out because p is destroyed at the end of the block and the checks come after it.
        home = p.home(), tmp = p.tmpdir(), cwd = p.cwd();
        EXPECT_TRUE(is_dir(home) && is_dir(tmp) && is_dir(cwd));
    }
    // No waiting here: the destructor must have finished with its direct child before it returned.
    EXPECT_FALSE(alive(pid));
    EXPECT_TRUE(wait_gone(background));   // reaped by whoever inherited it
    EXPECT_FALSE(is_dir(home) || is_dir(tmp) || is_dir(cwd));
}

// ---- settings -------------------------------------------------------------

TEST(RigSettings, StartStateIsFixedAndChangesAreSeenAfterExit)
{
    rig::Pty leaves(sh("printf x"));
    ASSERT_EQ(leaves.wait_exit(), 0);
    const termios &b = leaves.settings_before();
    // Compared whole and not bit by bit, so an extra flag fails as well as a missing one.
    EXPECT_EQ(b.c_lflag, tcflag_t(ICANON | ECHO | ECHOE | ECHOK | ISIG | IEXTEN));
    EXPECT_EQ(b.c_iflag, tcflag_t(ICRNL | IXON));
    EXPECT_EQ(b.c_oflag, tcflag_t(OPOST | ONLCR));
    EXPECT_EQ(cfgetospeed(&b), speed_t(B38400));
    EXPECT_EQ(b.c_cc[VINTR], 0x03);
    EXPECT_EQ(b.c_cc[VERASE], 0x7f);
    EXPECT_EQ(b.c_cc[VMIN], 1);
    EXPECT_TRUE(leaves.settings_restored()) << leaves.settings_diff();

    rig::Pty changes(sh("stty raw -echo"));
    ASSERT_EQ(changes.wait_exit(), 0);
    EXPECT_FALSE(changes.settings_restored());
    EXPECT_NE(changes.settings_diff().find("c_lflag"), std::string::npos);
    EXPECT_EQ(changes.settings_now().c_lflag & (ICANON | ECHO), 0u);

    // Touches a control character and no flag word, so a comparison of flags alone would miss it.
    rig::Pty cc(sh("stty intr ^A"));
    ASSERT_EQ(cc.wait_exit(), 0);
    EXPECT_NE(cc.settings_diff().find("c_cc"), std::string::npos) << cc.settings_diff();
}

// ---- environment ----------------------------------------------------------

TEST(RigEnvironment, ControlledAndAdjustable)
{
    // Set in the test process to show that the child does not inherit it; ${NAME-unset} prints
    // unset when a variable is absent, but not when it is empty.
    setenv("RIG_TEST_LEAK", "1", 1);
    rig::Options o = sh("echo \"H=$HOME\"; echo \"T=$TMPDIR\"; echo \"E=$TERM\"; echo \"I=$TERMINFO\";"
                        "echo \"L=$LANG\"; echo \"P=$PATH\"; echo \"D=$(pwd)\"; echo \"X=${RIG_TEST_LEAK-unset}\";"
                        "echo \"A=$EXTRA\"");
    o.env["EXTRA"] = "added";
    rig::Pty p(o);
    ASSERT_EQ(p.wait_exit(), 0);
    EXPECT_EQ(p.row(0), "H=" + p.home());
    EXPECT_EQ(p.row(1), "T=" + p.tmpdir());
    EXPECT_EQ(p.row(2), "E=marker");
    EXPECT_EQ(p.row(3), "I=" + rig::terminfo_dir());
    EXPECT_EQ(p.row(4), "L=C");
    EXPECT_EQ(p.row(5), "P=/usr/local/bin:/usr/bin:/bin");
    EXPECT_EQ(p.row(6), "D=" + p.cwd());
    EXPECT_EQ(p.row(7), "X=unset");
    EXPECT_EQ(p.row(8), "A=added");
    EXPECT_NE(p.home(), p.tmpdir());
    EXPECT_NE(p.home(), p.cwd());

    // An empty terminal name leaves TERM out altogether. The lines below remove a default, replace
    // one, and choose the directory, which cwd() must then report.
    rig::Options u = sh("echo \"E=${TERM-unset} L=${LANG-unset} P=$PATH\"; pwd", "");
    u.unset = {"LANG"};
    u.env["PATH"] = "/bin";
    u.cwd = "/";
    rig::Pty q(u);
    ASSERT_EQ(q.wait_exit(), 0);
    EXPECT_EQ(q.row(0), "E=unset L=unset P=/bin");
    EXPECT_EQ(q.row(1), "/");
    EXPECT_EQ(q.cwd(), "/");
}

// ---- run_plain ------------------------------------------------------------

TEST(RigPlain, PipesInAndOut)
{
    // cat copies its input without adding a newline, so notty follows abc directly.
    rig::Result r = rig::run_plain(sh("cat; echo err >&2; test -t 0 || echo notty; exit 5"), "abc");
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(r.out, "abcnotty\n");
    EXPECT_EQ(r.err, "err\n");

    // No controlling terminal to fall back on.
    r = rig::run_plain(sh("if (: </dev/tty) 2>/dev/null; then echo tty; else echo none; fi"));
    EXPECT_EQ(r.out, "none\n");

    // Large input both ways without a deadlock; unread input is no failure.
    std::string big(1 << 20, 'x');
    for (size_t i = 0; i < big.size(); i += 97)
        big[i] = '\n';
    r = rig::run_plain(sh("cat"), big);
    EXPECT_EQ(r.status, 0);
    // EXPECT_TRUE keeps a failure from printing both megabytes.
    EXPECT_TRUE(r.out == big);
    r = rig::run_plain(sh("exit 0"), big);
    EXPECT_EQ(r.status, 0);

    r = rig::run_plain(sh("echo \"$HOME $TERM\"; pwd"));
    EXPECT_EQ(r.out.substr(0, 1), "/");
    EXPECT_NE(r.out.find(" marker\n"), std::string::npos);

    // Past the 200 ms limit the status is -1, as with wait_exit().
    r = rig::run_plain(sh("sleep 30"), {}, 200);
    EXPECT_EQ(r.status, -1);
}

}  // namespace
