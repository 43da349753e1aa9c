// SPDX-License-Identifier: MIT
// The field editor on a pseudo-terminal: the key table (typing, BS, DEL,
// ^U, TAB, the arrows, ignored keys), the characters each field type
// refuses and their messages, hidden fields, the leaving check, the final
// check on accept (the first failing field gets the cursor), the exact
// output of each key on "marker" (attributes off while waiting, messages
// in normal video), one write per key, and a form with every kind.
#include "test_form.h"
#include "support/workdir.h"

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace formtest;

namespace {

// Two text fields of width 5 on screen rows 2 and 3 (0-based), columns 0-4.
const std::string TWO = "@3;1;%5s@4;1;%5s";

struct KeyCase {
    const char *what;
    std::string keys;
    std::string row2, row3;   // the screen, trailing blanks removed
    int cur_row, cur_col;     // 0-based
    std::string s1, s2;       // what CR then stores
};

TEST(FormEditor, KeyTableOnTextFields)
{
    const std::string ignored = std::string(XTERM_KEYS.f1) + XTERM_KEYS.f2 + XTERM_KEYS.f3 +
                                XTERM_KEYS.f4 + XTERM_KEYS.pgup + XTERM_KEYS.pgdn +
                                "\x01\x02\x06\x0b\x0e" +
                                "\x1b\x01" +        // a lone ESC: a control byte cannot continue it
                                "\x1bx\x1b[1;5D\x1b[3$~\x1bOx" + "x";   // escape sequences of no key
    const std::vector<KeyCase> cases = {
        {"typing", "abc", "abc", "", 2, 3, "abc  ", "     "},
        {"the last cell is replaced, the cursor stays on it", "abcdefg", "abcdg", "", 2, 4, "abcdg", "     "},
        {"BS on a filled last cell erases it in place", "abcdef\b", "abcd", "", 2, 4, "abcd ", "     "},
        {"a second BS moves left and erases", "abcdef\b\b", "abc", "", 2, 3, "abc  ", "     "},
        {"BS on the first cell changes nothing", "\bx", "x", "", 2, 1, "x    ", "     "},
        {"DEL is BS", "ab\x7f", "a", "", 2, 1, "a    ", "     "},
        {"BS never shifts the cells to its right", std::string("ab") + LEFT + "\b", " b", "", 2, 0, "b    ", "     "},
        {"left arrow, then overtype", std::string("abc") + LEFT + LEFT + "x", "axc", "", 2, 2, "axc  ", "     "},
        {"^U clears the field", std::string("abc") + CTRL_U + "xy", "xy", "", 2, 2, "xy   ", "     "},
        {"right arrow over blank cells", std::string("ab") + RIGHT + RIGHT + "z", "ab  z", "", 2, 4, "ab  z", "     "},
        {"down arrow: next field", std::string(DOWN) + "q", "", "q", 3, 1, "     ", "q    "},
        {"up arrow from the first field wraps to the last", std::string(UP) + "q", "", "q", 3, 1, "     ", "q    "},
        {"TAB moves on and wraps", "\tq\tw", "w", "q", 2, 1, "w    ", "q    "},
        {"left arrow on the first cell: previous field", std::string(LEFT) + "r", "", "r", 3, 1, "     ", "r    "},
        {"right arrow on the last cell: next field", std::string("abcde") + RIGHT + "k", "abcde", "k", 3, 1, "abcde", "k    "},
        {"function keys, page keys, control bytes, a lone ESC and unknown escape sequences are ignored", ignored, "x", "", 2, 1, "x    ", "     "},
    };
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(c.what);
        rig::Pty p(drv({TWO, "c6:", "c6:"}));
        ASSERT_TRUE(ready(p));
        ASSERT_TRUE(keys(p, c.keys));
        EXPECT_EQ(p.row(2), c.row2);
        EXPECT_EQ(p.row(3), c.row3);
        EXPECT_EQ(p.cursor_row(), c.cur_row);
        EXPECT_EQ(p.cursor_col(), c.cur_col);
        EXPECT_EQ(p.row(0), "");
        p.type("\r");
        EXPECT_EQ(p.wait_exit(), 0);
        EXPECT_EQ(out_of(p), rec(0, {str(c.s1), str(c.s2)}));
    }
}

TEST(FormEditor, BellOnBackspaceAtTheFirstCell)
{
    rig::Pty p(drv({TWO, "c6:", "c6:"}, "marker"));
    ASSERT_TRUE(ready(p));
    size_t mark = p.raw_mark();
    ASSERT_TRUE(keys(p, "\b"));
    EXPECT_EQ(p.raw_since(mark), "\a");
    mark = p.raw_mark();
    ASSERT_TRUE(keys(p, "\x7f"));
    EXPECT_EQ(p.raw_since(mark), "\a");
}

struct TypeCase {
    const char *what;
    std::string tmpl, var, keys;
    std::string row2;       // the field's text on screen
    std::string message;    // row 0
    int cur_col;
};

TEST(FormEditor, EachTypeAcceptsItsCharactersAndRefusesTheRest)
{
    const std::string integer = "Illegal character - Integer field!!";
    const std::string real = "Illegal character - Real number field!!";
    const std::vector<TypeCase> cases = {
        {"text takes every printable character", "@3;1;%8s", "c9:", "~!@ #az", "~!@ #az", "", 7},
        {"int takes digits, signs and blanks anywhere", "@3;1;%8d", "I0", "1-+ 2", "1-+ 2", "", 5},
        {"int refuses a letter, cursor back where it was", "@3;1;%8d", "I0", "12a", "12", integer, 2},
        {"int refuses a point", "@3;1;%8d", "I0", "1.", "1", integer, 1},
        {"long refuses a letter", "@3;1;%8l", "L0", "x", "", integer, 0},
        {"float takes the point", "@3;1;%8.2f", "f0", "-1.5", "-1.5", "", 4},
        {"float refuses an exponent", "@3;1;%8.2f", "f0", "1e", "1", real, 1},
        {"double refuses a letter", "@3;1;%8.2F", "D0", "a", "", real, 0},
        {"hex takes a-f and A-F as typed", "@3;1;%8x", "U0", "aF09", "aF09", "", 4},
        {"hex refuses g", "@3;1;%8x", "U0", "g", "", "Illegal character - Hexidecimal field!!", 0},
        {"hex refuses a sign", "@3;1;%8x", "U0", "1-", "1", "Illegal character - Hexidecimal field!!", 1},
    };
    for (const TypeCase &c : cases) {
        SCOPED_TRACE(c.what);
        rig::Pty p(drv({c.tmpl, c.var}));
        ASSERT_TRUE(ready(p));
        ASSERT_TRUE(keys(p, c.keys));
        EXPECT_EQ(p.row(2), c.row2);
        EXPECT_EQ(p.row(0), c.message);
        EXPECT_EQ(p.cursor_row(), 2);
        EXPECT_EQ(p.cursor_col(), c.cur_col);
    }
}

TEST(FormEditor, HexStoresLowerCaseAsTyped)
{
    EXPECT_EQ(run(drv({"@3;1;%8x", "U0"}), "ab\r"), rec(0, {"U171"}));
}

TEST(FormEditor, HiddenFieldStoresWithoutShowingOrMovingTheCursor)
{
    rig::Pty p(drv({"@3;1;%?5s@4;1;%5s", "c6:", "c6:"}));
    ASSERT_TRUE(ready(p));
    ASSERT_TRUE(keys(p, "abc"));
    EXPECT_EQ(p.row(2), "");
    EXPECT_EQ(p.cursor_col(), 0);
    ASSERT_TRUE(keys(p, RIGHT));      // the arrows still move the screen cursor
    EXPECT_EQ(p.cursor_col(), 1);
    ASSERT_TRUE(keys(p, LEFT));
    EXPECT_EQ(p.cursor_col(), 0);
    p.type("\r");
    EXPECT_EQ(p.wait_exit(), 0);
    EXPECT_EQ(out_of(p), rec(0, {str("abc  "), str("     ")}));
}

TEST(FormEditor, ClearShowsFillAndStoresBlanks)
{
    // Reverse video on a terminal without it: the fill character is '_'.
    rig::Pty p(drv({"@3;1;^R%5s~R", "c6:"}, "marker-noattr"));
    ASSERT_TRUE(ready(p));
    ASSERT_TRUE(keys(p, "abc"));
    size_t mark = p.raw_mark();
    ASSERT_TRUE(keys(p, CTRL_U));
    EXPECT_EQ(p.raw_since(mark), "<2;0>_____<2;0>");
    mark = p.raw_mark();
    ASSERT_TRUE(keys(p, "a\b"));
    EXPECT_EQ(p.raw_since(mark), "a<2;0>_<2;0>");
    // A typed blank shows as the fill, and is stored as a blank.
    mark = p.raw_mark();
    ASSERT_TRUE(keys(p, "x y"));
    EXPECT_EQ(p.raw_since(mark), "x_y");
    p.type("\r");
    EXPECT_EQ(p.wait_exit(), 0);
    EXPECT_EQ(out_of(p), rec(0, {str("x y  ")}));
}

TEST(FormEditor, LeavingAFieldChecksItAndKeepsTheCursorThere)
{
    struct Case {
        const char *what;
        std::string keys, message;
    };
    std::string left5;
    for (int i = 0; i < 5; i++)
        left5 += LEFT;
    const std::vector<Case> cases = {
        {"illegal character, down arrow", std::string("1-2") + DOWN, "Illegal character - Integer field!!"},
        {"illegal character, up arrow", std::string("1-2") + UP, "Illegal character - Integer field!!"},
        {"embedded blank, TAB", "1 2\t", "Field can not have embedded blanks"},
        {"out of range, right arrow off the end", std::string("99999") + RIGHT, "Value must be at most 9999"},
        {"out of range, left arrow off the start", "99999" + left5, "Value must be at most 9999"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        rig::Pty p(drv({"@3;1;%5<9999d@4;1;%5d", "I0", "I0"}));
        ASSERT_TRUE(ready(p));
        ASSERT_TRUE(keys(p, c.keys));
        EXPECT_EQ(p.row(0), c.message);
        EXPECT_EQ(p.cursor_row(), 2);
        EXPECT_EQ(p.cursor_col(), 0);
        // Still in the first field: typing goes there.
        p.type(std::string(CTRL_U) + "5" + DOWN + "6\r");
        EXPECT_EQ(p.wait_exit(), 0);
        EXPECT_EQ(out_of(p), rec(0, {"I5", "I6"}));
    }
}

TEST(FormEditor, AcceptPutsTheCursorOnTheFirstFailingField)
{
    rig::Pty p(drv({"@3;1;%!5s@4;1;%5d@5;1;%5d", "c6:", "I1", "I2"}));
    ASSERT_TRUE(ready(p));
    // Edit the third field with a bad value; the first, required, is blank.
    ASSERT_TRUE(keys(p, std::string(UP) + "1-2\r"));
    EXPECT_EQ(p.row(0), "Field can not be blank!!");
    EXPECT_EQ(p.cursor_row(), 2);
    EXPECT_EQ(p.cursor_col(), 0);
    // The cursor is really in the first field now.
    ASSERT_TRUE(keys(p, "x\r"));
    EXPECT_EQ(p.row(0), "Illegal character - Integer field!!");
    EXPECT_EQ(p.cursor_row(), 4);
    EXPECT_EQ(p.cursor_col(), 0);
    p.type(std::string(CTRL_U) + "5\r");
    EXPECT_EQ(p.wait_exit(), 0);
    // The blank optional int gets the no-value marker.
    EXPECT_EQ(out_of(p), rec(0, {str("x    "), "I-2147483648", "I5"}));
}

TEST(FormEditor, AcceptBlanksAFailingListField)
{
    // YES, then the S erased in place: "YE" is no item.
    rig::Pty p(drv({"@3;1;%*[no,yes]", "I1"}));
    ASSERT_TRUE(ready(p));
    EXPECT_EQ(p.row(2), "[YES]");
    ASSERT_TRUE(keys(p, std::string(RIGHT) + RIGHT + "\b\r"));
    EXPECT_EQ(p.row(0), "Valid choices: NO, YES");
    EXPECT_EQ(p.row(2), "[   ]");
    EXPECT_EQ(p.cursor_col(), 1);
    p.type("n\r");
    EXPECT_EQ(p.wait_exit(), 0);
    EXPECT_EQ(out_of(p), rec(0, {"I0"}));
}

struct ChunkCase {
    const char *what;
    std::string keys;
    std::string bytes;   // the output of that key, exactly
};

// Types each step's keys in turn and compares what the terminal got for it.
void expect_steps(rig::Pty &p, const std::vector<ChunkCase> &steps)
{
    for (const ChunkCase &c : steps) {
        SCOPED_TRACE(c.what);
        size_t mark = p.raw_mark();
        ASSERT_TRUE(keys(p, c.keys));
        EXPECT_EQ(p.raw_since(mark), c.bytes);
    }
}

// On "marker", every key's output, in order. Both fields are in reverse
// video: <MR> goes out before the first text in them and stays on across
// the waits; marker has no `ms`, so it goes off (<ME>) before a move, and
// no `le`, so a step back is an address. Messages are written with the
// attributes off.
TEST(FormEditor, ExactOutputOfEachKey)
{
    const std::string bad = "<0;0>Illegal character - Integer field!!\a<EL>";
    const std::vector<ChunkCase> steps = {
        {"a character", "a", "<MR>a"},
        {"^U", CTRL_U, "<ME><2;0><MR>   <ME><2;0>"},
        {"down arrow", DOWN, "<3;0>"},
        {"a refused character", "x", bad + "<3;0>"},
        {"1", "1", "<MR>1"},
        {"-", "-", "-"},
        {"2 on the last cell", "2", "2<ME><3;2>"},
        {"left arrow inside", LEFT, "<3;1>"},
        {"right arrow", RIGHT, "<ND>"},
        {"up arrow: the check fails at cell 1", UP, bad + "<3;1><3;0>"},
        {"accept: the first failing field", "\r", bad + "<3;1><3;0>"},
        {"function key", MARKER_KEYS.f1, ""},
        {"clear key", MARKER_CLEAR, ""},
        {"help key", MARKER_HELP, ""},
        {"right arrow", RIGHT, "<ND>"},
        {"BS erases the cell before the cursor", "\b", "<3;0><MR> <ME><3;0>"},
        {"right arrow", RIGHT, "<ND>"},
        {"right arrow onto the last cell", RIGHT, "<ND>"},
        {"BS on a filled last cell erases it in place", "\b", "<MR> <ME><3;2>"},
        {"BS on the blank last cell moves left first", "\b", "<3;1><MR> <ME><3;1>"},
    };
    rig::Pty p(drv({"@3;1;^R%3s~R@4;1;^R%3d~R", "c4:", "I0"}, "marker"));
    ASSERT_TRUE(ready(p));
    expect_steps(p, steps);
}

// On xterm (which has `ms`, `do` as a line feed, `cr` and the
// parameterised steps): a character typed in a field is the character
// alone once its attributes are on, a move between fields the cheapest
// move alone, the attributes changing only with the next text.
TEST(FormEditor, XtermTypingAndFieldMovesSendOnlyWhatChanges)
{
    const std::string E = "\x1b";
    const std::vector<ChunkCase> steps = {
        {"the first character: the field's attributes, then it", "a", E + "[7ma"},
        {"the next: the character alone", "b", "b"},
        {"TAB: down two, carriage return", "\t", "\n\n\r"},
        {"a character in the underlined field: attributes changed", "c", E + "[0m" + E + "[4mc"},
        {"TAB back to the first: up two, left one", "\t", E + "[2A\b"},
        {"the down arrow: down two, the column the same", DOWN, "\n\n"},
        {"the right arrow inside the field", RIGHT, E + "[C"},
    };
    rig::Pty p(drv({"@3;1;^R%5s~R@5;1;^_%5s~_", "c6:", "c6:"}, "xterm"));
    ASSERT_TRUE(ready(p));
    expect_steps(p, steps);
    EXPECT_EQ(p.row(2), "ab");
    EXPECT_EQ(p.row(4), "c");
    p.type("\r");
    EXPECT_EQ(p.wait_exit(), 0);
    EXPECT_EQ(out_of(p), rec(0, {str("ab   "), str("c    ")}));
}

TEST(FormEditor, BlankRequiredFieldMessageInNormalVideo)
{
    rig::Pty p(drv({"@3;1;^R%!3s~R", "c4:"}, "marker"));
    ASSERT_TRUE(ready(p));
    size_t mark = p.raw_mark();
    ASSERT_TRUE(keys(p, "\r"));
    EXPECT_EQ(p.raw_since(mark), "<0;0>Field can not be blank!!\a<EL><2;0>");
}

// Each message replaces the one before it on the status line, a shorter
// one leaving nothing of a longer one.
TEST(FormEditor, MessageReplacesTheOneBefore)
{
    rig::Pty p(drv({"@3;1;%5>1d", "I0"}));
    ASSERT_TRUE(ready(p));
    ASSERT_TRUE(keys(p, "a"));
    ASSERT_EQ(p.row(0), "Illegal character - Integer field!!");
    ASSERT_TRUE(keys(p, "0\r"));
    EXPECT_EQ(p.row(0), "Value must be at least 1");
}

// strace shows the driver's reads of the keyboard and writes to the screen:
// between two reads there is at most one write, so each key's output is
// one write (multi-byte keys are several reads). And every system call:
// a typed character costs the wait, its read and the write (3), an arrow
// its three bytes read without a further wait (at most 7), a Return (the
// last byte waiting) one more read that finds nothing.
TEST(FormEditor, OneWritePerKeyAndFewSystemCalls)
{
    if (access("/usr/bin/strace", X_OK) != 0)
        GTEST_SKIP() << "strace is not installed";
    // LeakSanitizer cannot work under a tracer; the other tests check leaks.
    rig::Options o = drv({}, "marker", {{"ASAN_OPTIONS", "detect_leaks=0"}});
    std::string log = "trace.txt";
    o.argv = {"/usr/bin/strace", "-f", "-qq", "-o", log,
              rig::bin_dir() + "/formdrv", "@3;1;^R%5s~R@4;1;%5d@5;1;%[no,yes]", "c6:", "I0", "I0"};
    rig::Pty p(o);
    ASSERT_TRUE(ready(p));
    constexpr int CHAR = 3, ARROW = 7, RETURN = 4;
    // Each burst typed once the form waits, with the most calls of each key in it.
    const std::vector<std::pair<std::string, std::vector<int>>> bursts = {
        {"ab", {CHAR, CHAR}}, {DOWN, {ARROW}}, {"x", {CHAR}}, {"1 2", {CHAR, CHAR, CHAR}},
        {DOWN, {ARROW}}, {CTRL_U, {CHAR}}, {DOWN, {ARROW}}, {"y", {CHAR}}, {" ", {CHAR}},
        {"q", {CHAR}}, {"\r", {RETURN}}, {LEFT, {ARROW}}, {UP, {ARROW}},
    };
    std::vector<int> most;
    for (const auto &b : bursts) {
        ASSERT_TRUE(keys(p, b.first));
        most.insert(most.end(), b.second.begin(), b.second.end());
    }
    p.type(CTRL_E);
    ASSERT_EQ(p.wait_exit(), 0);

    std::ifstream f(p.cwd() + "/" + log);
    ASSERT_TRUE(f.good()) << "no trace";
    KeyWrites w = writes_per_key(f);
    EXPECT_GE(w.keys, 20);
    EXPECT_LE(w.worst, 1);
    ASSERT_EQ(w.calls.size(), most.size());
    for (size_t k = 0; k < most.size(); k++)
        EXPECT_LE(w.calls[k], most[k]) << "key " << k;
}

// One field of every kind, as a program passes its variables to putform.
TEST(FormEditor, EveryKindOfField)
{
    // The directory list offers the names ending in .ps of a directory.
    support::WorkDir dir("formdir", {"report.ps", "notes.ps", "other.txt"}, "x");
    rig::Pty p(drv({"kinds"}, "ansi-site", {{"FORMDIR", dir.str()}}));
    ASSERT_TRUE(ready(p));
    EXPECT_EQ(p.row(2), "Str hello");
    EXPECT_EQ(p.row(3), "Int 42");
    EXPECT_EQ(p.row(4), "Lng 123456");
    EXPECT_EQ(p.row(5), "Flt 3.14");
    EXPECT_EQ(p.row(6), "Dbl 2.500");
    EXPECT_EQ(p.row(7), "Hex       FF");
    EXPECT_EQ(p.row(8), "Cho [YES]");
    EXPECT_EQ(p.row(11), "Hid");
    EXPECT_EQ(p.row(12), "Req");
    // The required int at the end is blank: accept refuses it.
    ASSERT_TRUE(keys(p, "\r"));
    EXPECT_EQ(p.row(0), "Field can not be blank!!");
    EXPECT_EQ(p.cursor_row(), 12);
    EXPECT_EQ(p.cursor_col(), 4);
    // Fill it, then go round once: every field from the first.
    std::string k = "77\t";                       // Req, then TAB wraps to Str
    k += std::string(CTRL_U) + "world\t";         // Str
    k += std::string(CTRL_U) + "-17\t";           // Int
    k += std::string(CTRL_U) + "+99\t";           // Lng
    k += std::string(CTRL_U) + "-.5\t";           // Flt
    k += std::string(CTRL_U) + "1.25\t";          // Dbl
    k += std::string(CTRL_U) + "beef\t";          // Hex
    k += "n\t";                                   // Cho: NO
    k += "r\t";                                   // Dir: report
    k += "ban\t";                                 // Opn: BANANA
    k += "secret";                                // Hid
    ASSERT_TRUE(keys(p, k));
    EXPECT_EQ(p.row(11), "Hid");
    EXPECT_EQ(p.row(9), "Dir [report]");
    EXPECT_EQ(p.row(10), "Opn [BANANA    ]");
    p.type("\r");
    ASSERT_EQ(p.wait_exit(), 0);
    EXPECT_EQ(out_of(p), "result=0\ns=[world     ]\nd=-17\nl=99\nf=-0.5\nF=1.25\nx=beef\nc=0\n"
                         "dir=[report.ps]\no=[BANANA]\nh=[secret]\nr=77\n");
}

}  // namespace
