// SPDX-License-Identifier: MIT
// Fields that scroll and the insert mode, on a pseudo-terminal: a text field
// whose variable holds more than its cells could shows a window of its text
// with '<' and '>' where there is more, the cursor staying inside it; a full
// field that does not scroll rings when typed on; Insert toggles inserting,
// shown by the cursor's shape, where typing moves the rest right and BS and
// Delete close the gap. In C.UTF-8, the C locale and ISO-8859-1.
#include "test_form.h"

#include "support/locale.h"

using namespace formtest;

namespace {

const std::map<std::string, std::string> UTF8 = {{"LC_ALL", "C.UTF-8"}};
const std::map<std::string, std::string> C_LOCALE = {{"LC_ALL", "C"}};
constexpr const char *INSERT = "\x1b[2~";      // kI of ansi-site (xterm)
constexpr const char *DELETE = "\x1b[3~";
constexpr const char *END = "\x1bOF";
const std::string ALPHA = "abcdefghijklmnopqrstuvwxy";     // 25 characters

std::string times(const std::string &k, int n)
{
    std::string s;
    for (int i = 0; i < n; i++)
        s += k;
    return s;
}

struct Case {
    const char *what;
    std::string tmpl, var, keys;
    std::string row2;       // the field on screen, trailing blanks removed
    int col;                // the cursor's column, 0-based
    std::string stored;
    int bells = -1;         // bells the keys rang; -1: not counted
};

void run_cases(const std::vector<Case> &cases, const std::map<std::string, std::string> &env)
{
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        rig::Pty p(drv({c.tmpl, c.var}, "ansi-site", env));
        ASSERT_TRUE(ready(p));
        const size_t mark = p.raw_mark();
        ASSERT_TRUE(keys(p, c.keys));
        EXPECT_EQ(p.row(2), c.row2);
        EXPECT_EQ(p.cursor_row(), 2);
        EXPECT_EQ(p.cursor_col(), c.col);
        if (c.bells >= 0) {
            EXPECT_EQ(count(p.raw_since(mark), "\a"), static_cast<size_t>(c.bells));
        }
        p.type("\r");
        ASSERT_EQ(p.wait_exit(), 0) << p.screen();
        EXPECT_EQ(out_of(p), rec(0, {c.stored}));
    }
}

TEST(FormCells, AFieldScrollsOverALongerVariable)
{
    run_cases({
        {"typed on, the text moves under the cursor", "@3;1;%10s", "c100:", ALPHA, "<rstuvwxy", 9,
         str(ALPHA)},
        {"moved back, both signs", "@3;1;%10s", "c100:", ALPHA + times(LEFT, 20), "<fghijklm>", 1,
         str(ALPHA)},
        {"back to the start", "@3;1;%10s", "c100:", ALPHA + times(LEFT, 25), "abcdefghi>", 0, str(ALPHA)},
        {"typed over between both signs", "@3;1;%10s", "c100:", ALPHA + times(LEFT, 20) + "XY", "<XYhijklm>", 3,
         str("abcdeXYhijklmnopqrstuvwxy")},
        {"typed up to the right sign", "@3;1;%10s", "c100:", ALPHA + times(LEFT, 20) + times(RIGHT, 7) + "XY",
         "<hijklXYo>", 8, str("abcdefghijklXYopqrstuvwxy")},
        {"End from the start", "@3;1;%10s", "c100:", ALPHA + times(LEFT, 25) + END, "<rstuvwxy", 9,
         str(ALPHA)},
        {"edited in the middle", "@3;1;%10s", "c100:", ALPHA + times(LEFT, 13) + "M\b\bK", "<K nopqrs>", 2,
         "c[abcdefghijkK nopqrstuvwxy] 25"},
        {"over blanks the arrow goes as far as the width", "@3;1;%10s", "c100:", "ab" + times(RIGHT, 7) + "x",
         "<       x", 9, str("ab       x")},
        {"the variable's bytes bound it: its last cell is replaced", "@3;1;%4s", "c18:", ALPHA, "<opy", 3,
         str("abcdefghijklmnopy")},
        {"a short text pads to the width", "@3;1;%10s", "c100:", "abc", "abc", 3, str("abc       ")},
        {"a wide character is never split at the left edge", "@3;1;%5s", "c30:", "東西南北", "< 北", 4,
         str("東西南北")},
        {"nor at the right edge", "@3;1;%5s", "c30:", "東西南北" + times(LEFT, 4), "東西>", 0,
         str("東西南北")},
    }, UTF8);
    run_cases({
        {"in the C locale", "@3;1;%10s", "c100:", ALPHA, "<rstuvwxy", 9, str(ALPHA)},
    }, C_LOCALE);
}

// A text of ASCII and characters of several bytes in a field that scrolls:
// every cell is found where it is, whatever run of ASCII comes before it;
// a character over one of as many bytes leaves the rest as it was; the
// variable's bytes, not its cells, bound what the field takes.
TEST(FormCells, Utf8MixedTextInAFieldThatScrolls)
{
    const std::string text = "abcdefghij東klmnop";      // 東 in cells 10 and 11
    const std::string a11 = times("ä", 11);             // 22 of the 23 bytes a c24 takes
    run_cases({
        {"ASCII over ASCII after a wide character", "@3;1;%5s", "c40:", text + times(LEFT, 6) + "X",
         "<Xlm>", 2, str("abcdefghij東Xlmnop")},
        {"ASCII over a wide character after ten of ASCII", "@3;1;%5s", "c40:", text + times(LEFT, 7) + "X",
         "<X k>", 2, str("abcdefghijX klmnop")},
        {"a character over one of as many bytes", "@3;1;%5s", "c40:", "abcdefghijäöü" + times(LEFT, 2) + "é",
         "<äéü", 3, str("abcdefghijäéü")},
        {"a combining mark after ASCII", "@3;1;%5s", "c40:", "abcdefghije\xcc\x81x", "<jéx", 4,
         str("abcdefghijéx")},
        {"the arrow onto a wide character next to the right sign", "@3;1;%5s", "c40:",
         "abc東de" + times(LEFT, 6) + times(RIGHT, 3), "<c東>", 2, str("abc東de")},
        {"the last character the bytes hold", "@3;1;%5s", "c24:", a11 + "ä", "<äää", 4, str(a11)},
        {"a longer character over one, while it fits", "@3;1;%5s", "c24:", a11 + times(LEFT, 10) + "€€",
         "ä€ää>", 2, str("ä€" + times("ä", 9))},
    }, UTF8);
}

// Scrolling in an ISO-8859-1 locale: the bytes written and the value.
TEST(FormCells, Latin1FieldScrolls)
{
    NEED_LATIN1(env);
    rig::Pty p(drv({"@3;1;%4s", "c30:"}, "ansi-site", env));
    ASSERT_TRUE(ready(p));
    ASSERT_TRUE(keys(p, "\xe9\xe0\xfc\xe9\xe0\xfc"));
    const size_t mark = p.raw_mark();
    ASSERT_TRUE(keys(p, "x"));
    EXPECT_NE(p.raw_since(mark).find("<\xfcx"), std::string::npos) << p.raw_since(mark);
    p.type("\r");
    ASSERT_EQ(p.wait_exit(), 0);
    EXPECT_EQ(out_of(p), rec(0, {str("\xe9\xe0\xfc\xe9\xe0\xfcx")}));
}

TEST(FormCells, AFullFieldRingsWhenTypedOn)
{
    run_cases({
        {"the last cell filled: no bell", "@3;1;%3s", "c13:", "abc", "abc", 2, str("abc"), 0},
        {"typed on: the last cell replaced, with a bell", "@3;1;%3s", "c13:", "abcde", "abe", 2, str("abe"),
         2},
        {"the last cell after a move: no bell", "@3;1;%3s", "c13:",
         "abc" + std::string(LEFT) + RIGHT + "d", "abd", 2, str("abd"), 0},
    }, UTF8);
}

TEST(FormCells, InsertModeMovesTheRest)
{
    const std::string L2 = std::string(LEFT) + LEFT;
    run_cases({
        {"a character put in", "@3;1;%6s", "c25:", "abde" + L2 + INSERT + "c", "abcde", 3, str("abcde ")},
        {"a wide one", "@3;1;%6s", "c25:", "abd" + std::string(LEFT) + INSERT + "東", "ab東d", 4,
         str("ab東d ")},
        {"refused with a bell when it would push a character out", "@3;1;%4s", "c17:",
         "abcd" + L2 + INSERT + "x", "abcd", 1, str("abcd"), 1},
        {"BS closes the gap", "@3;1;%6s", "c25:", "abxcd" + L2 + INSERT + "\b", "abcd", 2, str("abcd  ")},
        {"Delete closes the gap", "@3;1;%6s", "c25:", "abxcd" + L2 + LEFT + INSERT + DELETE, "abcd", 2,
         str("abcd  ")},
        {"Insert again replaces", "@3;1;%6s", "c25:", "abcd" + L2 + INSERT + INSERT + "x", "abxd", 3,
         str("abxd  ")},
        {"in a field that scrolls", "@3;1;%10s", "c100:", ALPHA + times(LEFT, 20) + INSERT + "EF", "<EFfghijk>",
         3, "c[abcdeEFfghijklmnopqrstuvwxy] 27"},
    }, UTF8);
}

// The mode is shown by the cursor: very visible while inserting, normal
// again when replacing and when the form ends.
TEST(FormCells, InsertModeIsShownByTheCursor)
{
    const std::string vs = "\x1b[?12;25h", ve = "\x1b[?12l\x1b[?25h";     // xterm's cvvis, cnorm
    rig::Pty p(drv({"@3;1;%6s", "c25:"}, "ansi-site", UTF8));
    ASSERT_TRUE(ready(p));
    size_t mark = p.raw_mark();
    ASSERT_TRUE(keys(p, INSERT));
    EXPECT_EQ(p.raw_since(mark), vs);
    mark = p.raw_mark();
    ASSERT_TRUE(keys(p, INSERT));
    EXPECT_EQ(p.raw_since(mark), ve);
    ASSERT_TRUE(keys(p, INSERT));
    mark = p.raw_mark();
    p.type("\r");
    ASSERT_EQ(p.wait_exit(), 0);
    EXPECT_NE(p.raw_since(mark).find(ve), std::string::npos) << p.raw_since(mark);
}

}  // namespace
