// SPDX-License-Identifier: MIT
// The field editor and the terminal of today on a pseudo-terminal: the keys
// taken from the entry (Delete, Shift-Tab, End) and the keypad twins on
// real entries, bracketed paste, the input discarded when the program ends,
// suspend and resume, repainting (^L, a new window size) and the 80x24
// size the form needs.
#include "test_form.h"
#include "support/workdir.h"
#include "form/form.h"

#include <termcap.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>

using namespace formtest;

namespace {

// Three text fields of width 10 on screen rows 2 to 4 (0-based).
const std::string THREE = "@3;1;%10s@4;1;%10s@5;1;%10s";
// The banner row as the screen shows it (the text starts in column 6).
const std::string BANNER_ROW = std::string("     ") + BANNER_ESC;

struct EntryKeys {
    const char *term;
    const char *left, *left_twin, *del, *btab, *end, *home_twin;
};

// The keys of real entries: the entry's own strings for Delete, Shift-Tab
// and End, the left arrow in both keypad forms, and home in the form the
// entry does not name (empty where the entry's home has no twin).
const EntryKeys ENTRIES[] = {
    {"xterm", "\x1b[D", "\x1bOD", "\x1b[3~", "\x1b[Z", "\x1bOF", "\x1b[H"},
    {"tmux-256color", "\x1b[D", "\x1bOD", "\x1b[3~", "\x1b[Z", "\x1b[4~", ""},
    {"linux", "\x1b[D", "\x1bOD", "\x1b[3~", "\x1b\t", "\x1b[4~", ""},
    {"rxvt-unicode", "\x1b[D", "\x1bOD", "\x1b[3~", "\x1b[Z", "\x1b[8~", ""},
};

// Delete erases the character under the cursor and the cursor stays; End
// goes behind the last character; Shift-Tab to the previous field (from the
// first, the last).
TEST(FormKeys, DeleteEndAndShiftTabFromTheEntry)
{
    for (const EntryKeys &k : ENTRIES) {
        SCOPED_TRACE(k.term);
        rig::Pty p(drv({THREE, "c11:", "c11:", "c11:"}, k.term));
        ASSERT_TRUE(ready(p));
        ASSERT_TRUE(keys(p, std::string("abcd") + k.left + k.left_twin + k.del));
        EXPECT_EQ(p.row(2), "ab d");
        EXPECT_EQ(p.cursor_col(), 2);
        ASSERT_TRUE(keys(p, k.end));
        EXPECT_EQ(p.cursor_col(), 4);
        ASSERT_TRUE(keys(p, std::string("e") + k.end));
        EXPECT_EQ(p.cursor_col(), 5);
        ASSERT_TRUE(keys(p, k.btab));
        EXPECT_EQ(p.cursor_row(), 4);
        EXPECT_EQ(p.cursor_col(), 0);
        ASSERT_TRUE(keys(p, std::string("z") + k.btab + "y" + k.left + k.del));
        EXPECT_EQ(p.row(3), "");
        EXPECT_EQ(p.cursor_row(), 3);
        EXPECT_EQ(p.cursor_col(), 0);
        // End on an empty field stays on the first cell, on a full one on
        // the last.
        ASSERT_TRUE(keys(p, k.end));
        EXPECT_EQ(p.cursor_col(), 0);
        ASSERT_TRUE(keys(p, std::string("0123456789") + k.end));
        EXPECT_EQ(p.cursor_col(), 9);
        p.type("\r");
        ASSERT_EQ(p.wait_exit(), 0) << p.screen();
        EXPECT_EQ(out_of(p), rec(0, {str("ab de     "), str("0123456789"), str("z         ")}));
    }
}

// Home in the keypad form the entry does not name leaves the form too.
TEST(FormKeys, HomeInTheOtherKeypadFormLeaves)
{
    for (const EntryKeys &k : ENTRIES) {
        if (!*k.home_twin)
            continue;
        SCOPED_TRACE(k.term);
        rig::Pty p(drv({THREE, "c11:", "c11:", "c11:"}, k.term));
        ASSERT_TRUE(ready(p));
        p.type(std::string("ab") + k.home_twin);
        ASSERT_EQ(p.wait_exit(), 0);
        EXPECT_EQ(out_of(p), rec(-3, {str(""), str(""), str("")}));
    }
}

constexpr const char *PS = "\x1b[200~";
constexpr const char *PE = "\x1b[201~";

struct PasteCase {
    const char *what;
    std::string keys;
    std::vector<std::string> rows;   // screen rows 2 to 4 while the form waits
    int cur_row, cur_col;
    std::vector<std::string> stored; // after CR
};

// A pasted text is typed into the fields; a line end or tab in it moves to
// the next field and never accepts; other control bytes are dropped; what
// does not fit a field is dropped, not written over its last cell.
TEST(FormKeys, PasteIsTypedAndNeverAccepts)
{
    const std::string p3 = std::string(PS) + "Jane Doe\nACME Corp\nQuarterly report" + PE;
    const std::vector<PasteCase> cases = {
        {"three lines into three fields; the third cut", p3,
         {"Jane Doe", "ACME Corp", "Quarterly"}, 4, 9, {"Jane Doe  ", "ACME Corp ", "Quarterly "}},
        {"CR, CR LF and tab end a line once each",
         std::string(PS) + "a\rb\r\nc" + PE, {"a", "b", "c"}, 4, 1, {"a         ", "b         ", "c         "}},
        {"a tab", std::string(PS) + "a\tb" + PE, {"a", "b", ""}, 3, 1,
         {"a         ", "b         ", "          "}},
        {"control bytes and DEL dropped, an ESC too (what follows is text)",
         std::string(PS) + "a\x01" "b\x7f" "c\x1b[Ad" + PE, {"abc[Ad", "", ""}, 2, 6,
         {"abc[Ad    ", "          ", "          "}},
        {"a newline at the end of the last field wraps, never accepts",
         "\x1b[B\x1b[B" + std::string(PS) + "xy\n" + PE, {"", "", "xy"}, 2, 0,
         {"          ", "          ", "xy        "}},
        {"keys decode again after the paste", std::string(PS) + "ab" + PE + "\x1b[Bc",
         {"ab", "c", ""}, 3, 1, {"ab        ", "c         ", "          "}},
        {"typing after an overflow writes the last cell as ever",
         std::string(PS) + "0123456789abc" + PE + "Z", {"012345678Z", "", ""}, 2, 9,
         {"012345678Z", "          ", "          "}},
    };
    for (const PasteCase &c : cases) {
        SCOPED_TRACE(c.what);
        rig::Pty p(drv({THREE, "c11:", "c11:", "c11:"}, "xterm"));
        ASSERT_TRUE(ready(p));
        ASSERT_TRUE(keys(p, c.keys));
        ASSERT_EQ(p.wait_exit(0), -1) << "the paste ended the form";
        for (int r = 0; r < 3; r++)
            EXPECT_EQ(p.row(2 + r), c.rows[static_cast<size_t>(r)]) << "row " << 2 + r;
        EXPECT_EQ(p.cursor_row(), c.cur_row);
        EXPECT_EQ(p.cursor_col(), c.cur_col);
        p.type("\r");
        ASSERT_EQ(p.wait_exit(), 0);
        EXPECT_EQ(out_of(p), rec(0, {str(c.stored[0]), str(c.stored[1]), str(c.stored[2])}));
    }
}

struct BurstCase {
    const char *what;
    std::string term;
    std::vector<std::string> bursts;   // each typed once the form waits; the last ends it
    size_t bells;                      // rung before the last
    std::vector<std::string> stored;   // the three fields after the accept, 10 cells each
};

// What decides is what is already waiting when a byte has been read. An
// Escape typed alone is refused with a bell and never takes the key typed
// after it; a line end with more input waiting (an unbracketed paste,
// type-ahead) moves to the next field; a Return that is the last byte
// waiting accepts, also at the end of a paste.
TEST(FormKeys, WhatIsWaitingDecidesEscapeAndReturn)
{
    const std::string esc = "\x1b";
    const std::vector<BurstCase> cases = {
        {"555, Escape, 1234: one bell, no key lost", "xterm", {"555", esc, "1234", "\r"}, 1,
         {"5551234   ", "", ""}},
        {"Escape then Return: the Escape refused, the Return accepts", "xterm", {esc, "\r"}, 1,
         {"", "", ""}},
        {"a key string in one write is still a key", "xterm", {"ab", esc + "[Dx", "\r"}, 0,
         {"ax        ", "", ""}},
        {"a CR typed ahead moves on", "xterm", {"12\r34", "\r"}, 0, {"12        ", "34        ", ""}},
        {"a paste without brackets moves field to field; its last CR accepts", "screen-256color",
         {"5559999\rdoc.pdf\rJörg\r"}, 0, {"5559999   ", "doc.pdf   ", "Jörg      "}},
        {"CR LF is one line end, the last one too", "screen-256color",
         {"5559999\r\ndoc.pdf\r\nJörg\r\n", "\r"}, 0, {"5559999   ", "doc.pdf   ", "Jörg      "}},
    };
    for (const BurstCase &c : cases) {
        SCOPED_TRACE(c.what);
        rig::Pty p(drv({THREE, "c21:", "c21:", "c21:"}, c.term, {{"LC_ALL", "C.UTF-8"}}));
        ASSERT_TRUE(ready(p));
        size_t mark = p.raw_mark();
        for (size_t i = 0; i + 1 < c.bursts.size(); i++)
            ASSERT_TRUE(keys(p, c.bursts[i])) << "the form ended after burst " << i << "\n" << p.screen();
        EXPECT_EQ(count(p.raw_since(mark), "\a"), c.bells) << p.raw_since(mark);
        p.type(c.bursts.back());
        ASSERT_EQ(p.wait_exit(), 0) << p.screen();
        std::vector<std::string> stored;
        for (const std::string &v : c.stored)
            stored.push_back(str(v.empty() ? std::string(10, ' ') : v));
        EXPECT_EQ(out_of(p), rec(0, stored));
    }
}

// A text that overflows a field rings the bell once, on a single-field form
// a pasted line end goes back to its first cell.
TEST(FormKeys, PasteOverflowRingsOnceAndASingleFieldIsNotAccepted)
{
    rig::Pty p(drv({"@3;1;%5s", "c6:"}, "xterm"));
    ASSERT_TRUE(ready(p));
    size_t mark = p.raw_mark();
    ASSERT_TRUE(keys(p, std::string(PS) + "abcdefgh\nxy" + PE));
    EXPECT_EQ(count(p.raw_since(mark), "\a"), 1u) << p.raw_since(mark);
    EXPECT_EQ(p.row(2), "xycde");
    EXPECT_EQ(p.wait_exit(0), -1);
    p.type("\r");
    ASSERT_EQ(p.wait_exit(), 0);
    EXPECT_EQ(out_of(p), rec(0, {str("xycde")}));
}

// In C.UTF-8 a pasted character is one cell however many bytes it takes,
// a cut one is dropped whole, and a repaint shows the characters as typed.
TEST(FormKeys, PastedCharactersOfTheLocale)
{
    rig::Pty p(drv({"@3;1;%6s@4;1;%4s", "c21:", "c17:"}, "xterm", {{"LC_ALL", "C.UTF-8"}}));
    ASSERT_TRUE(ready(p));
    ASSERT_TRUE(keys(p, std::string(PS) + "Müller\nÅsa Öberg" + PE));
    EXPECT_EQ(p.row(2), "Müller");
    EXPECT_EQ(p.row(3), "Åsa");
    ASSERT_TRUE(keys(p, "\x0c"));
    EXPECT_EQ(p.row(2), "Müller");
    EXPECT_EQ(p.row(3), "Åsa");
    EXPECT_EQ(p.cursor_row(), 3);
    EXPECT_EQ(p.cursor_col(), 3);
    p.type("\r");
    ASSERT_EQ(p.wait_exit(), 0);
    EXPECT_EQ(out_of(p), rec(0, {"c[Müller] 7", "c[Åsa ] 5"}));
}

// Paste mode goes on with form mode and off with normal mode, only where
// the entry has the four strings; without them the brackets are escape
// sequences of no key, and a newline with more input waiting moves on as
// in a paste: either way the form stays.
TEST(FormKeys, PasteModeOnlyWhereTheEntryHasIt)
{
    struct {
        const char *term;
        bool paste;
    } cases[] = {{"xterm", true}, {"tmux-256color", true}, {"linux", false}, {"rxvt-unicode", false},
                 {"ansi-site", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.term);
        rig::Pty p(drv({THREE, "c11:", "c11:", "c11:"}, c.term));
        ASSERT_TRUE(ready(p));
        EXPECT_EQ(count(p.raw(), "\x1b[?2004h"), c.paste ? 1u : 0u);
        size_t mark = p.raw_mark();
        ASSERT_TRUE(keys(p, std::string(PS) + "ab\ncd" + PE));
        EXPECT_EQ(count(p.raw_since(mark), "\a"), c.paste ? 0u : 2u);
        p.type("\r");
        ASSERT_EQ(p.wait_exit(), 0);
        EXPECT_EQ(out_of(p), rec(0, {str("ab        "), str("cd        "), str("          ")}));
        const std::string &r = p.raw();
        EXPECT_EQ(count(r, "\x1b[?2004l"), c.paste ? 1u : 0u);
        if (c.paste) {
            EXPECT_GT(r.rfind("\x1b[?2004l"), r.rfind("done 1"));
        }
    }
}

// What was typed ahead and not read when the program ends never reaches
// the shell: a shell reading the terminal next gets only what comes later.
// A tab accepts a form of one field even with more input waiting (a CR
// would move on).
TEST(FormKeys, UnreadInputIsDiscardedAtTheEnd)
{
    rig::Options o = drv({}, "marker");
    o.argv = {"/bin/sh", "-c", "\"$0\" \"$1\" \"$2\"; IFS= read -r line; echo \"left:[$line]\"",
              rig::bin_dir() + "/formdrv", "@3;1;%5s", "c6:"};
    rig::Pty p(o);
    ASSERT_TRUE(p.wait_idle());
    p.type("a\techo typed ahead\n");
    ASSERT_TRUE(p.wait_raw("done 1"));
    ASSERT_TRUE(p.wait_idle());
    p.type("fresh\n");
    ASSERT_EQ(p.wait_exit(), 0);
    EXPECT_NE(p.raw().find("left:[fresh]"), std::string::npos) << p.raw();
    EXPECT_EQ(out_of(p), rec(1, {str("a    ")}));
}

}  // namespace

namespace {

// ---------------------------------------------------------------- suspend

int job_pid(const rig::Pty &p)
{
    std::ifstream f(p.cwd() + "/job.pid");
    int pid = -1;
    f >> pid;
    return pid;
}

// The process state letter from /proc ('T' stopped, 'S' sleeping ...).
char state_of(int pid)
{
    const std::string all = support::read_file("/proc/" + std::to_string(pid) + "/stat");
    size_t at = all.rfind(')');
    return at == std::string::npos || at + 2 >= all.size() ? '?' : all[at + 2];
}

rig::Options job(std::vector<std::string> args, const std::string &term)
{
    rig::Options o = drv({}, term);
    o.argv = {"jobctl", rig::bin_dir() + "/formdrv"};
    o.argv.insert(o.argv.end(), args.begin(), args.end());
    return o;
}

// termdrv's `command` as a job.
rig::Options termdrv_job(const std::string &command, const std::string &term)
{
    rig::Options o = drv({}, term);
    o.argv = {"jobctl", rig::bin_dir() + "/termdrv", command};
    return o;
}

// The whole form of THREE on "marker", as a repaint sends it, with the
// cursor at <row;col>: each field's text, its blanks over the cleared row
// as a move to its end (shorter there than the spaces).
std::string marker_repaint(const std::vector<std::string> &texts, const std::string &cursor)
{
    std::string s = "<CL><CE>";
    for (size_t i = 0; i < texts.size(); i++)
        s += "<" + std::to_string(2 + i) + ";0>" + texts[i] + "<" + std::to_string(2 + i) + ";10>";
    return s + "<23;5>" + BANNER_ESC + "<CS>" + cursor;
}

// ^Z (typed, or SIGTSTP sent): the terminal is given back (attributes off,
// cursor below the form, saved settings, input not read discarded) before
// the job stops; SIGCONT brings form mode and the whole form back, with the
// values typed so far and the cursor where it was.
TEST(FormSuspend, GivesTheTerminalBackAndRepaintsOnContinue)
{
    for (bool typed : {true, false}) {
        SCOPED_TRACE(typed ? "^Z typed" : "SIGTSTP sent");
        rig::Pty p(job({THREE, "c11:", "c11:", "c11:"}, "marker"));
        ASSERT_TRUE(ready(p));
        ASSERT_TRUE(keys(p, "ab\x1b[Bcd"));
        int pid = job_pid(p);
        ASSERT_GT(pid, 0);
        size_t mark = p.raw_mark();
        if (typed)
            p.type("\x1a");
        else
            kill(pid, SIGTSTP);
        ASSERT_TRUE(p.wait_for([&] { return state_of(pid) == 'T'; })) << p.raw_since(mark);
        ASSERT_TRUE(p.wait_raw("\n", mark));
        EXPECT_EQ(p.raw_since(mark), "<ME><SE><CS><23;0>\n");
        EXPECT_TRUE(p.settings_restored()) << p.settings_diff();

        mark = p.raw_mark();
        kill(pid, SIGCONT);
        ASSERT_TRUE(ready(p));
        EXPECT_EQ(p.raw_since(mark), marker_repaint({"ab", "cd", ""}, "<3;2>"));
        EXPECT_EQ(p.settings_now().c_lflag & (ICANON | ECHO), 0u);
        p.type("e\r");
        ASSERT_EQ(p.wait_exit(), 0);
        EXPECT_EQ(out_of(p), rec(0, {str("ab        "), str("cde       "), str("          ")}));
    }
}

// Stopped without a chance to give the terminal back (SIGSTOP) while the
// shell changed the settings: SIGCONT alone brings form mode back, and the
// form, on a terminal with bracketed paste turned on again.
TEST(FormSuspend, ContinueAloneRestoresFormMode)
{
    rig::Pty p(job({THREE, "c11:", "c11:", "c11:"}, "xterm"));
    ASSERT_TRUE(ready(p));
    ASSERT_TRUE(keys(p, "xy"));
    int pid = job_pid(p);
    kill(pid, SIGSTOP);
    ASSERT_TRUE(p.wait_for([&] { return state_of(pid) == 'T'; }));
    int fd = open(p.tty_name().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios t = p.settings_before();
    ASSERT_EQ(tcsetattr(fd, TCSANOW, &t), 0);
    close(fd);
    size_t mark = p.raw_mark();
    kill(pid, SIGCONT);
    ASSERT_TRUE(ready(p));
    EXPECT_EQ(p.settings_now().c_lflag & (ICANON | ECHO), 0u);
    EXPECT_EQ(p.raw_since(mark).substr(0, 8), "\x1b[?2004h");
    EXPECT_NE(p.raw_since(mark).find(BANNER_ESC), std::string::npos);
    EXPECT_EQ(p.row(2), "xy");
    EXPECT_EQ(p.row(23), BANNER_ROW);
    EXPECT_EQ(p.cursor_col(), 2);
    p.type("\r");
    ASSERT_EQ(p.wait_exit(), 0);
    EXPECT_EQ(out_of(p), rec(0, {str("xy        "), str("          "), str("          ")}));
}

// Where the entry has keypad transmit and an alternate screen, a suspend
// ends both (the user's screen comes back as it was, with its cursor: no
// move below the form), and a continue starts both again before the form
// is painted.
TEST(FormSuspend, EndsAndRestartsTheScreenModes)
{
    rig::Pty p(termdrv_job("keys", "marker-modes"));
    ASSERT_TRUE(p.wait_raw("<TI><KS><CL>ready"));
    ASSERT_TRUE(p.wait_idle());
    int pid = job_pid(p);
    ASSERT_GT(pid, 0);
    size_t mark = p.raw_mark();
    p.type("\x1a");
    ASSERT_TRUE(p.wait_for([&] { return state_of(pid) == 'T'; }));
    ASSERT_TRUE(p.wait_raw("<TE>", mark));
    EXPECT_EQ(p.raw_since(mark), "<ME><SE><CS><KE><TE>");
    mark = p.raw_mark();
    kill(pid, SIGCONT);
    ASSERT_TRUE(p.wait_raw("]", mark));
    EXPECT_EQ(p.raw_since(mark), "<TI><KS>[273:0]");   // the repaint code
    p.type("q");
    EXPECT_EQ(p.wait_exit(), 0);
}

// On a real alternate screen: the form is shown there, and the screen the
// user had before comes back on every way out, with what the program
// writes after the form below the user's own lines.
TEST(FormSuspend, TheUsersScreenComesBackOnEveryWayOut)
{
    struct {
        const char *what;
        int sig;   // 0: `typed`
        const char *typed;
    } ways[] = {{"q", 0, "q"}, {"^C", 0, "\x03"}, {"SIGTERM", SIGTERM, ""}, {"^\\", 0, "\x1c"},
                {"suspend, then continue and q", 0, "\x1a"}};
    for (const auto &w : ways) {
        SCOPED_TRACE(w.what);
        rig::Options o = drv({}, "xterm");
        o.argv = {"/bin/sh", "-c", "printf \"the user's line\\n\"; exec \"$0\" \"$1\" norm-after",
                  rig::bin_dir() + "/jobctl", rig::bin_dir() + "/termdrv"};
        rig::Pty p(o);
        ASSERT_TRUE(p.wait_row(0, "ready"));
        ASSERT_TRUE(p.wait_idle());
        if (w.sig)
            kill(job_pid(p), w.sig);
        else
            p.type(w.typed);
        if (std::string(w.typed) == "\x1a") {
            int pid = job_pid(p);
            ASSERT_TRUE(p.wait_for([&] { return state_of(pid) == 'T'; }));
            ASSERT_TRUE(p.wait_row(0, "the user's line"));
            EXPECT_EQ(p.cursor_row(), 1);
            kill(pid, SIGCONT);
            ASSERT_TRUE(p.wait_raw("[273:0]"));   // the repaint code
            EXPECT_EQ(p.row(0), "");               // the form's screen again
            ASSERT_TRUE(p.wait_idle());
            p.type("q");
        }
        p.wait_exit();
        EXPECT_EQ(p.row(0), "the user's line");
        const bool ended_by_key = std::string(w.typed) == "q" || std::string(w.typed) == "\x1a";
        EXPECT_EQ(p.row(1), ended_by_key ? "after the form" : "");
        for (int r = 2; r < 24; r++)
            EXPECT_EQ(p.row(r), "") << "row " << r;
    }
}

// After uiSetNorm the job signals act as they do by default: SIGTSTP stops
// the process with nothing written, and SIGCONT leaves the terminal as the
// user had it.
TEST(FormSuspend, AfterUiSetNormAStopIsTheDefaultOne)
{
    rig::Pty p(termdrv_job("norm", "marker"));
    ASSERT_TRUE(p.wait_raw("normal"));
    ASSERT_TRUE(p.wait_idle());
    int pid = job_pid(p);
    ASSERT_GT(pid, 0);
    size_t mark = p.raw_mark();
    kill(pid, SIGTSTP);
    ASSERT_TRUE(p.wait_for([&] { return state_of(pid) == 'T'; }));
    kill(pid, SIGCONT);
    ASSERT_TRUE(p.wait_for([&] { return state_of(pid) != 'T'; }));
    ASSERT_TRUE(p.wait_idle());
    EXPECT_EQ(p.raw_since(mark), "");
    EXPECT_TRUE(p.settings_restored()) << p.settings_diff();
    p.type("q\r");
    EXPECT_EQ(p.wait_exit(), 0);
}

// ---------------------------------------------------------------- repaint

// ^L, or SIGWINCH, paints the whole form again from the field list:
// literal text, attributes, every field's current value, the banner, and
// the cursor goes back.
TEST(FormRepaint, CtrlLOrSigwinchPaintsEverythingAgain)
{
    for (bool typed : {true, false}) {
        SCOPED_TRACE(typed ? "^L" : "SIGWINCH");
        rig::Pty p(drv({THREE, "c11:", "c11:", "c11:"}, "marker"));
        ASSERT_TRUE(ready(p));
        ASSERT_TRUE(keys(p, "ab\x1b[B\x1b[Bcd\x1b[D"));
        size_t mark = p.raw_mark();
        if (typed) {
            ASSERT_TRUE(keys(p, "\x0c"));
        } else {
            p.signal(SIGWINCH);
            ASSERT_TRUE(p.wait_raw("<4;1>", mark));
            ASSERT_TRUE(ready(p));
        }
        EXPECT_EQ(p.raw_since(mark), marker_repaint({"ab", "", "cd"}, "<4;1>"));
    }
}

// The same on a real terminal, read back from the screen: a form with
// literal text, attributes, a hidden field and a list.
TEST(FormRepaint, TheScreenShowsTheFormAsItIs)
{
    rig::Pty p(drv({"@2;30;^*Title~*@3;1;Name ^R%10s~R@4;1;Code %?4d@5;1;Pick %[no,yes]",
                    "c11:", "I0", "I0"}, "ansi-site"));
    ASSERT_TRUE(ready(p));
    // A refused character leaves a message on the status line.
    ASSERT_TRUE(keys(p, "Jo\x1b[B12a"));
    ASSERT_EQ(p.row(0), "Illegal character - Integer field!!");
    ASSERT_TRUE(keys(p, "\x1b[By\x1b[A\x1b[A\x0c"));
    EXPECT_EQ(p.row(0), "");
    EXPECT_EQ(p.row(1), "                             Title");
    EXPECT_TRUE(p.cell(1, 29).bold);
    EXPECT_EQ(p.row(2), "Name Jo");
    EXPECT_TRUE(p.cell(2, 5).reverse);
    EXPECT_TRUE(p.cell(2, 14).reverse);
    EXPECT_EQ(p.row(3), "Code");
    EXPECT_EQ(p.row(4), "Pick [YES]");
    EXPECT_EQ(p.row(23), BANNER_ROW);
    EXPECT_EQ(p.cursor_row(), 2);
    EXPECT_EQ(p.cursor_col(), 5);
    p.type("\r");
    ASSERT_EQ(p.wait_exit(), 0);
    EXPECT_EQ(out_of(p), rec(0, {str("Jo        "), "I12", "I1"}));
}

// The items of a form share large allocations: a form of more items than
// one holds (eight rows of forty) shows all of them again on a repaint.
TEST(FormRepaint, AFormOfManyItemsShowsThemAll)
{
    std::string tmpl, row;
    for (int k = 0; k < 20; k++)
        row += std::to_string(k % 10) + "~";
    for (int r = 2; r <= 9; r++) {
        tmpl += "@" + std::to_string(r) + ";1;";
        for (int k = 0; k < 20; k++)
            tmpl += std::to_string(k % 10) + "\\~";
    }
    rig::Pty p(drv({tmpl + "@11;1;%4s", "c5:"}, "ansi-site"));
    ASSERT_TRUE(ready(p));
    ASSERT_TRUE(keys(p, "ab\x0c"));
    for (int r = 1; r <= 8; r++)
        EXPECT_EQ(p.row(r), row) << r;
    EXPECT_EQ(p.row(10), "ab");
    p.type("\r");
    ASSERT_EQ(p.wait_exit(), 0);
}

// A repaint draws the form the scan built: no directory is read again
// (strace: one open of each, for a paint and two ^L), and the report of a
// directory that cannot be opened is on the status line again.
TEST(FormRepaint, ReadsNoDirectoryAgain)
{
    if (access("/usr/bin/strace", X_OK) != 0)
        GTEST_SKIP() << "strace is not installed";
    support::WorkDir d("repaint", {"a.ps", "b.ps"}, "x");
    rig::Options o = drv({}, "ansi-site", {{"FORMDIR", d.str()}});
    o.env["ASAN_OPTIONS"] = "detect_leaks=0";   // LeakSanitizer cannot work under a tracer
    o.argv = {"/usr/bin/strace", "-f", "-qq", "-e", "trace=openat", "-o", "trace.txt",
              rig::bin_dir() + "/formdrv", "@3;1;%{$FORMDIR/*.ps}@4;1;%{$FORMDIR/none}@5;1;%3s",
              "c8:", "c8:", "c4:"};
    rig::Pty p(o);
    ASSERT_TRUE(ready(p));
    const std::string report = "Can't open " + d.str() + "/none: No such file or directory";
    ASSERT_EQ(p.row(0), report);
    for (int i = 0; i < 2; i++) {
        ASSERT_TRUE(keys(p, "\x0c"));
        EXPECT_EQ(p.row(0), report);
        EXPECT_EQ(p.row(2).substr(0, 1), "[");
        EXPECT_EQ(p.row(23), BANNER_ROW);
    }
    p.type(CTRL_E);
    ASSERT_EQ(p.wait_exit(), 0);

    std::ifstream f(p.cwd() + "/trace.txt");
    ASSERT_TRUE(f.good());
    int listed = 0, missing = 0;
    for (std::string line; std::getline(f, line);) {
        listed += line.find("\"" + d.str() + "\"") != std::string::npos;
        missing += line.find("\"" + d.str() + "/none\"") != std::string::npos;
    }
    EXPECT_EQ(listed, 1);
    EXPECT_EQ(missing, 1);
}

// A new window size repaints; a window too small for the form shows one
// line instead and ignores keys until it is large enough again.
TEST(FormRepaint, ResizeRepaintsAndTooSmallWaits)
{
    rig::Pty p(drv({THREE, "c11:", "c11:", "c11:"}, "ansi-site"));
    ASSERT_TRUE(ready(p));
    ASSERT_TRUE(keys(p, "abc"));
    size_t mark = p.raw_mark();
    p.resize(30, 100);
    ASSERT_TRUE(p.wait_raw(BANNER_ESC, mark));
    ASSERT_TRUE(ready(p));
    EXPECT_EQ(p.row(2), "abc");
    EXPECT_EQ(p.cursor_col(), 3);

    mark = p.raw_mark();
    p.resize(20, 60);
    ASSERT_TRUE(p.wait_text("terminal too small (60x20): the form needs 80x24"));
    // The notice in normal display: no blink (xterm's ESC [ 5 m) on the way.
    std::string to_notice = p.raw_since(mark);
    EXPECT_EQ(to_notice.substr(0, to_notice.find("terminal too small")).find("\x1b[5m"), std::string::npos);
    EXPECT_FALSE(p.cell(0, 0).blink);
    ASSERT_TRUE(keys(p, "xyz\r\x1b[B\x0c"));
    EXPECT_EQ(p.screen(), "terminal too small (60x20): the form needs 80x24\n" + std::string(19, '\n'));
    EXPECT_EQ(p.wait_exit(0), -1);
    p.resize(24, 79);
    ASSERT_TRUE(p.wait_text("terminal too small (79x24): the form needs 80x24"));

    p.resize(24, 80);
    ASSERT_TRUE(p.wait_text(BANNER_ESC));
    ASSERT_TRUE(ready(p));
    EXPECT_EQ(p.row(0), "");
    EXPECT_EQ(p.row(2), "abc");
    EXPECT_EQ(p.cursor_row(), 2);
    EXPECT_EQ(p.cursor_col(), 3);
    p.type("d\r");
    ASSERT_EQ(p.wait_exit(), 0);
    EXPECT_EQ(out_of(p), rec(0, {str("abcd      "), str("          "), str("          ")}));
}

// ---------------------------------------------------------------- size

// At start a terminal smaller than 80x24 is refused with one message (on
// the restored terminal: its line ends in "\r\n") and status 255, the
// settings back; a larger one, or one of unknown size (no terminal, or a
// window size of 0 rows or 0 columns), is fine.
TEST(FormSize, SmallerThanTheFormIsRefusedAtStart)
{
    struct {
        int rows, cols;
        const char *message;
        int reported_rows = -1, reported_cols = -1;
    } cases[] = {
        {24, 80, nullptr}, {30, 132, nullptr},
        {24, 80, nullptr, 0, 80}, {24, 80, nullptr, 24, 0},
        {23, 80, "terminal too small (80x23): the form needs 80x24\r\n"},
        {24, 79, "terminal too small (79x24): the form needs 80x24\r\n"},
        {20, 60, "terminal too small (60x20): the form needs 80x24\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows) + " reported " +
                     std::to_string(c.reported_cols) + "x" + std::to_string(c.reported_rows));
        rig::Options o;
        o.argv = {"termdrv", "keys"};
        o.rows = c.rows;
        o.cols = c.cols;
        o.reported_rows = c.reported_rows;
        o.reported_cols = c.reported_cols;
        rig::Pty p(o);
        if (c.message) {
            EXPECT_EQ(p.wait_exit(), 255);
            EXPECT_EQ(p.raw(), c.message);
            EXPECT_TRUE(p.settings_restored()) << p.settings_diff();
        } else {
            ASSERT_TRUE(p.wait_raw("ready"));
            p.type("q");
            EXPECT_EQ(p.wait_exit(), 0);
        }
    }
    // Output elsewhere: the size is the input terminal's.
    {
        support::WorkDir w;
        rig::Options o;
        o.argv = {"/bin/sh", "-c", "exec \"$0\" keys > out", rig::bin_dir() + "/termdrv"};
        o.cwd = w.str();
        o.rows = 20;
        o.cols = 60;
        rig::Pty p(o);
        EXPECT_EQ(p.wait_exit(), 255);
        EXPECT_EQ(support::read_file(w / "out"), "terminal too small (60x20): the form needs 80x24\n");
    }
    rig::Options o;
    o.argv = {"termdrv", "keys"};
    rig::Result r = rig::run_plain(o, "q");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "<CL>ready[113:0]<ME><SE><CS>");
}

}  // namespace

namespace {

// ---------------------------------------------------------------- vorn

rig::Options vorn(const std::string &term = "xterm")
{
    rig::Options o;
    o.argv = {"vorn"};
    o.term = term;
    return o;
}

// The row of the screen that holds `label`, or "".
std::string row_with(const rig::Pty &p, const std::string &label)
{
    for (int r = 0; r < 24; r++)
        if (p.row(r).find(label) != std::string::npos)
            return p.row(r);
    return "";
}

// A multi-line paste into To fills To, Company and Subject and sends
// nothing; the form stays.
TEST(VornToday, MultiLinePasteFillsFieldsAndSendsNothing)
{
    rig::Pty p(vorn());
    ASSERT_TRUE(p.wait_text("Transmit Telefax"));
    ASSERT_TRUE(p.wait_idle());
    ASSERT_TRUE(keys(p, std::string("5551234\tdoc.ps\t") + PS + "Jane Doe\nACME Corp\nQuarterly report\n" + PE));
    EXPECT_EQ(p.wait_exit(0), -1);
    EXPECT_NE(row_with(p, "To:").find("Jane Doe"), std::string::npos) << p.screen();
    EXPECT_NE(row_with(p, "Company:").find("ACME Corp"), std::string::npos) << p.screen();
    EXPECT_NE(row_with(p, "Subject:").find("Quarterly report"), std::string::npos) << p.screen();
    p.type(CTRL_E);
    EXPECT_EQ(p.wait_exit(), 0);
    EXPECT_NE(p.raw().find("No fax sent."), std::string::npos);
}

// The entry form repaints whole on ^L in one write (strace: at most one
// write between two reads), with the values typed so far.
TEST(VornToday, EntryFormRepaintIsOneWrite)
{
    if (access("/usr/bin/strace", X_OK) != 0)
        GTEST_SKIP() << "strace is not installed";
    rig::Options o = vorn("ansi-site");
    o.env["ASAN_OPTIONS"] = "detect_leaks=0";   // LeakSanitizer cannot work under a tracer
    o.argv = {"/usr/bin/strace", "-f", "-qq", "-e", "trace=read,write", "-o", "trace.txt",
              rig::guest_dir() + "/vorn"};
    rig::Pty p(o);
    ASSERT_TRUE(p.wait_text("Transmit Telefax"));
    ASSERT_TRUE(p.wait_idle());
    ASSERT_TRUE(keys(p, "5551234\x1b[B"));
    size_t mark = p.raw_mark();
    ASSERT_TRUE(keys(p, "\x0c"));
    EXPECT_NE(p.raw_since(mark).find("Transmit Telefax"), std::string::npos);
    EXPECT_NE(row_with(p, "Phone Number").find("5551234"), std::string::npos) << p.screen();
    EXPECT_EQ(p.row(23), BANNER_ROW);
    p.type(CTRL_E);
    ASSERT_EQ(p.wait_exit(), 0);

    std::ifstream f(p.cwd() + "/trace.txt");
    ASSERT_TRUE(f.good());
    std::string line;
    bool after_ctrl_l = false;
    int writes = 0;
    while (std::getline(f, line)) {
        if (line.find("read(0,") != std::string::npos && line.find("= 1") != std::string::npos)
            after_ctrl_l = line.find("read(0, \"\\f\"") != std::string::npos;
        else if (after_ctrl_l && line.find("write(1,") != std::string::npos)
            writes++;
    }
    EXPECT_EQ(writes, 1);
}

// vorn on a small window does not start: the message, status 255.
TEST(VornToday, SmallWindowIsRefused)
{
    rig::Options o = vorn();
    o.rows = 20;
    o.cols = 60;
    rig::Pty p(o);
    EXPECT_EQ(p.wait_exit(), 255);
    EXPECT_NE(p.raw().find("terminal too small (60x20): the form needs 80x24\r\n"), std::string::npos) << p.raw();
    EXPECT_TRUE(p.settings_restored()) << p.settings_diff();
}

}  // namespace

namespace {

// ---------------------------------------------------------------- docs

// The `names` in backticks of text[from, to).
std::vector<std::string> ticked(const std::string &text, size_t from, size_t to)
{
    std::vector<std::string> names;
    for (size_t a = text.find('`', from); a < to; a = text.find('`', a + 1)) {
        size_t b = text.find('`', a + 1);
        if (b == std::string::npos || b > to)
            break;
        names.push_back(text.substr(a + 1, b - a - 1));
        a = b;
    }
    return names;
}

// The keys of a terminal entry as the terminal sends them, and what the
// decoder must make of them ("[code:0]" each, as termdrv prints them):
// every key string the decoder takes from the entry; the cursor keys, home
// and end also in the other keypad form (ESC O x for ESC [ x and the other
// way round, as terminals send them with keypad transmit off or on);
// ESC [ Z, what terminals send for Shift-Tab outside keypad mode, where the
// entry names none; and keys it has no use for (F5, Ctrl-Left),
// read whole and rung off. Empty when there is no such entry.
struct EntryStrings {
    std::string typed, decoded;
};
EntryStrings entry_strings(const std::string &term)
{
    const struct {
        const char *cap;
        int code;
        bool twin;
    } known[] = {
        {"kd", FORM_K_DOWN, true}, {"ku", FORM_K_UP, true}, {"kl", FORM_K_LEFT, true},
        {"kr", FORM_K_RIGHT, true}, {"k1", FORM_K_F1, false}, {"k2", FORM_K_F2, false},
        {"k3", FORM_K_F3, false}, {"k4", FORM_K_F4, false}, {"kh", FORM_K_HOME, true},
        {"kC", FORM_K_CLEAR, false}, {"kN", FORM_K_PGDN, false}, {"kP", FORM_K_PGUP, false},
        {"%1", FORM_K_HELP, false}, {"kD", FORM_K_DELETE, false}, {"kB", FORM_K_BTAB, false},
        {"@7", FORM_K_END, true}, {"kI", FORM_K_INSERT, false},
    };
    EntryStrings k;
    static char entry[4096];
    if (tgetent(entry, term.c_str()) != 1)
        return k;
    auto add = [&](const std::string &s, int code) {
        k.typed += s;
        k.decoded += "[" + std::to_string(code) + ":0]";
    };
    for (const auto &c : known) {
        const char *s = tgetstr(c.cap, nullptr);
        if (!s || !*s) {
            if (c.code == FORM_K_BTAB)
                add("\x1b[Z", c.code);
            continue;
        }
        add(s, c.code);
        std::string twin = s;
        if (c.twin && twin.size() == 3 && twin[0] == '\x1b' && (twin[1] == '[' || twin[1] == 'O')) {
            twin[1] = twin[1] == '[' ? 'O' : '[';
            add(twin, c.code);
        }
    }
    k.typed += "\x1b[15~\x1b[1;5D";
    k.decoded += "\a\a";
    return k;
}

// Every TERM value the README says works starts the form and decodes the
// keys of its own entry; those it says cannot start, do not (no home key),
// and vorn(1) names the same ones.
TEST(FormDocs, TheTermValuesTheReadmeNamesStartAndDecodeTheirKeys)
{
    const std::string readme = support::read_file(rig::source_dir() + "/README.md");
    const std::string man = support::read_file(rig::source_dir() + "/man/vorn.1");
    size_t at = readme.find("TERM values that work:");
    ASSERT_NE(at, std::string::npos);
    size_t foot = readme.find("(and `foot`", at);
    size_t end = readme.find("cannot start the form", at);
    ASSERT_NE(foot, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    const std::vector<std::string> work = ticked(readme, at, foot);
    const std::vector<std::string> fail = ticked(readme, readme.find(')', foot), end);
    ASSERT_GE(work.size(), 10u);
    ASSERT_EQ(fail.size(), 3u);
    auto in_man = [&](std::string name) {
        for (size_t k = name.find('-'); k != std::string::npos; k = name.find('-', k + 2))
            name.replace(k, 1, "\\-");
        return man.find(name) != std::string::npos;
    };
    for (const std::string &t : work) {
        SCOPED_TRACE(t);
        EXPECT_TRUE(in_man(t));
        const EntryStrings keys = entry_strings(t);
        ASSERT_FALSE(keys.typed.empty()) << "no entry for " << t;
        rig::Options o;
        o.argv = {"termdrv", "keys"};
        o.term = t;
        rig::Pty p(o);
        ASSERT_TRUE(p.wait_raw("ready")) << p.raw();
        ASSERT_TRUE(p.wait_idle());
        size_t mark = p.raw_mark();
        p.type(keys.typed + "q");
        ASSERT_TRUE(p.wait_raw("[113:0]", mark)) << p.raw_since(mark);
        EXPECT_EQ(p.wait_exit(), 0);
        const std::string got = p.raw_since(mark);
        EXPECT_EQ(got.substr(0, got.find("[113:0]")), keys.decoded);
    }
    for (const std::string &t : fail) {
        SCOPED_TRACE(t);
        EXPECT_TRUE(in_man(t));
        rig::Options o;
        o.argv = {"termdrv", "keys"};
        o.term = t;
        rig::Pty p(o);
        EXPECT_EQ(p.wait_exit(), 255);
        EXPECT_NE(p.raw().find("tty doesn't have home function"), std::string::npos) << p.raw();
    }
}

// The README tells pastes apart from typing only for the TERM values whose
// entry has the bracketed-paste strings (BE): elsewhere a pasted line break
// is Return, and it says so. Every value it says works is in one list.
TEST(FormDocs, TheReadmeNamesTheTermValuesWithBracketedPaste)
{
    const std::string readme = support::read_file(rig::source_dir() + "/README.md");
    size_t at = readme.find("TERM values that work:");
    size_t foot = readme.find("(and `foot`", at);
    size_t paste = readme.find("Pastes are told from typing only where", foot);
    size_t others = readme.find("with the others", paste);
    size_t end = readme.find("a pasted line break", others);
    ASSERT_NE(end, std::string::npos);
    std::vector<std::string> with = ticked(readme, paste, others), without = ticked(readme, others, end);
    auto in = [](const std::vector<std::string> &v, const std::string &t) {
        return std::find(v.begin(), v.end(), t) != v.end();
    };
    for (const std::string &t : ticked(readme, at, foot)) {
        SCOPED_TRACE(t);
        std::string cmd = "TERMINFO='" + rig::terminfo_dir() + "' infocmp -x -1 " + t + " 2>/dev/null";
        FILE *f = popen(cmd.c_str(), "r");
        ASSERT_NE(f, nullptr);
        std::string entry;
        for (int c; (c = fgetc(f)) != EOF;)
            entry += char(c);
        pclose(f);
        ASSERT_NE(entry.find("khome="), std::string::npos) << "infocmp gave no entry";
        bool has_be = entry.find("\tBE=") != std::string::npos;
        EXPECT_EQ(in(with, t), has_be);
        EXPECT_EQ(in(without, t), !has_be);
    }
}

}  // namespace
