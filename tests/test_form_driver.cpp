// SPDX-License-Identifier: MIT
// The form driver (putform) on a pseudo-terminal: the exact output around
// painting (drawmode, CE, the banner, CS), which banner and where, the
// result of each way of leaving a form, the flush after an accept, and a
// second call on a fresh field list.
#include "test_form.h"

using namespace formtest;

namespace {

// Everything the driver wrote after initform's clear screen.
std::string after_clear(const rig::Pty &p)
{
    const std::string &r = p.raw();
    EXPECT_EQ(r.substr(0, 4), "<CL>") << r;
    return r.size() >= 4 ? r.substr(4) : r;
}

struct PaintCase {
    const char *what;
    std::vector<std::string> args;
    std::string bytes;   // after <CL>, up to the first wait for a key
};

// Byte-exact on "marker": <row;col> is 0-based, <CD> clears to the end of
// the screen, <EL> the line. Each form is held (-w) once putform returns,
// so a form without editing shows exactly what putform flushed.
TEST(FormDriver, PaintsInOrderWithBannerOnlyWhenFieldsAreEdited)
{
    const std::string esc = std::string("<23;0><EL><23;5>") + BANNER_ESC;
    const std::string noesc = std::string("<23;0><EL><23;13>") + BANNER_NOESC;
    const std::vector<PaintCase> cases = {
        {"drawmode 1, no field: clear from line 3, no banner, flushed",
         {"-w", "-m", "1", "@3;1;Hi"}, "<2;0><CD><CE>Hi<CS>"},
        {"a field, leaving allowed: the long banner from column 6",
         {"@3;1;%5s", "c6:"}, "<CE><2;0>     " + esc + "<CS><2;0>"},
        {"a field, leaving refused: the short banner from column 14",
         {"-n", "1", "@3;1;%5s", "c6:"}, "<CE><2;0>     " + noesc + "<CS><2;0>"},
        {"edit 0: painted, no banner, flushed",
         {"-w", "-e", "0", "@3;1;%5s", "c6:"}, "<CE><2;0>     <CS>"},
        {"drawmode 0: painted from the top left, the first field on row 1",
         {"-m", "0", "Name: %5s", "c6:"}, "<CE>Name:      " + esc + "<CS><0;6>"},
        {"drawmode 2: fields only, no banner even while editing",
         {"-m", "2", "@3;1;Hi %5s", "c6:"}, "<CE><2;3>     <CS><2;3>"},
        {"banner with the attributes off after a reverse field",
         {"@3;1;^R%3s", "c4:"},
         "<CE><2;0><MR>   <ME><23;0><EL><23;5>" + std::string(BANNER_ESC) + "<CS><2;0>"},
    };
    for (const PaintCase &c : cases) {
        SCOPED_TRACE(c.what);
        rig::Pty p(drv(c.args, "marker"));
        ASSERT_TRUE(ready(p));
        EXPECT_EQ(after_clear(p), c.bytes);
    }
}

TEST(FormDriver, BannerOnScreenAtItsColumnInNormalVideo)
{
    struct Case {
        const char *noesc;
        const char *text;
        int col;
    };
    for (const Case &c : {Case{"0", BANNER_ESC, 5}, Case{"1", BANNER_NOESC, 13}}) {
        SCOPED_TRACE(c.noesc);
        rig::Pty p(drv({"-n", c.noesc, "@3;1;^R%5s", "c6:"}));
        ASSERT_TRUE(ready(p));
        EXPECT_EQ(p.row(23), std::string(c.col, ' ') + c.text);
        EXPECT_FALSE(p.cell(23, c.col).reverse);
        EXPECT_TRUE(p.cell(2, 0).reverse);
    }
}

TEST(FormDriver, DrawmodeOneClearsFromLineThreeOnly)
{
    // Round 1 leaves a message on line 1 and "done 1" on line 23; the second
    // call repaints. Drawmode 1 clears line 23 but keeps line 1.
    for (const char *mode : {"1", "0"}) {
        SCOPED_TRACE(mode);
        rig::Pty p(drv({"-r", "2", "-m", mode, "@5;1;%!3s", "c4:"}));
        ASSERT_TRUE(ready(p));
        ASSERT_TRUE(keys(p, "\r"));
        EXPECT_EQ(p.row(0), "Field can not be blank!!");
        ASSERT_TRUE(keys(p, "a\r"));
        EXPECT_EQ(p.row(0), "Field can not be blank!!");
        EXPECT_EQ(p.row(22), std::string(mode) == "1" ? "" : "done 1");
        EXPECT_EQ(p.row(23), std::string(5, ' ') + BANNER_ESC);
        p.type("b\r");
        EXPECT_EQ(p.wait_exit(), 0);
    }
}

TEST(FormDriver, ResultOfEachWayOfLeaving)
{
    struct Case {
        const char *what;
        std::string tmpl, keys;
        std::string out;
    };
    const std::string two = "@3;1;%5s@4;1;%5s";
    const std::vector<Case> cases = {
        {"CR accepts", two, "a\r", rec(0, {str("a    "), str("     ")})},
        {"LF accepts", two, "a\n", rec(0, {str("a    "), str("     ")})},
        {"TAB on a form of several fields moves on", two, "\tb\r", rec(0, {str("     "), str("b    ")})},
        {"TAB on a one-field form accepts with 1", "@3;1;%5s", "c\t", "round=1\nresult=1\n" + str("c    ") + "\n"},
        {"^E leaves with -1, nothing stored", two, "a\x05", rec(-1, {str("x"), str("y")})},
        {"home leaves with -3, nothing stored", two, std::string("a") + XTERM_KEYS.home, rec(-3, {str("x"), str("y")})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {c.tmpl, "c6:x"};
        if (c.tmpl == two)
            args.push_back("c6:y");
        EXPECT_EQ(run(drv(args), c.keys), c.out);
    }
}

// putform_from: the cursor starts on the input field named by its number
// among the input fields (a read-only field is none); a number that names
// none starts on the first. TAB still moves on from there, and a form of
// several fields stays one where TAB moves.
TEST(FormDriver, StartsOnTheFieldItIsGiven)
{
    struct Case {
        const char *field;
        int row;
        std::string out;
    };
    const std::string tmpl = "@3;1;%5s@4;1;%#s@5;1;%5s@6;1;%5s";
    const Case cases[] = {
        {"0", 2, rec(0, {str("a    "), str("b    "), str("     ")})},
        {"1", 4, rec(0, {str("     "), str("a    "), str("b    ")})},
        {"2", 5, rec(0, {str("b    "), str("     "), str("a    ")})},
        {"3", 2, rec(0, {str("a    "), str("b    "), str("     ")})},
        {"-1", 2, rec(0, {str("a    "), str("b    "), str("     ")})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        rig::Pty p(drv({"-f", c.field, tmpl, "c6:", "sro", "c6:", "c6:"}));
        ASSERT_TRUE(ready(p));
        EXPECT_EQ(p.cursor_row(), c.row);
        EXPECT_EQ(p.cursor_col(), 0);
        p.type(std::string(CTRL_U) + "a\t" + CTRL_U + "b\r");
        EXPECT_EQ(p.wait_exit(), 0) << p.screen();
        EXPECT_EQ(out_of(p), c.out);
    }
}

TEST(FormDriver, NoFieldsOrNoEditReturnsZeroAtOnce)
{
    EXPECT_EQ(run(drv({"@3;1;Just text"}), ""), rec(0, {}));
    EXPECT_EQ(run(drv({"-e", "0", "@3;1;%*5d", "I7"}), ""), rec(0, {"I7"}));
    EXPECT_EQ(run(drv({"-e", "-1", "@3;1;%*5d", "I7"}), ""), rec(0, {"I7"}));
}

TEST(FormDriver, LeavingIsRefusedWithABellWhenNoesc)
{
    rig::Pty p(drv({"-n", "1", "@3;1;%5s", "c6:"}));
    ASSERT_TRUE(ready(p));
    for (const char *k : {CTRL_E, XTERM_KEYS.home}) {
        size_t mark = p.raw_mark();
        ASSERT_TRUE(keys(p, k));
        EXPECT_EQ(count(p.raw_since(mark), "\a"), 1u);
        EXPECT_EQ(p.cursor_row(), 2);
        EXPECT_EQ(p.cursor_col(), 0);
    }
    p.type("z\r");
    EXPECT_EQ(p.wait_exit(), 0);
    EXPECT_EQ(out_of(p), rec(0, {str("z    ")}));
}

TEST(FormDriver, LeavingClearsTheStatusLine)
{
    for (std::string k : {std::string(CTRL_E), std::string(XTERM_KEYS.home)}) {
        rig::Pty p(drv({"@3;1;%5d", "I0"}));
        ASSERT_TRUE(ready(p));
        ASSERT_TRUE(keys(p, "a"));
        ASSERT_EQ(p.row(0), "Illegal character - Integer field!!");
        p.type(k);
        EXPECT_EQ(p.wait_exit(), 0);
        EXPECT_EQ(p.row(0), "");
    }
}

// An accept of a valid form sends nothing: the field's attributes stay on
// until fldrelease turns them off, after putform's flush. Leaving sends
// the attributes off and clears the status line, unflushed: the exit
// path's own flush shows it. The driver holds without flushing once
// putform has returned.
TEST(FormDriver, AcceptSendsNothingLeavingIsNotFlushed)
{
    struct Case {
        const char *what;
        std::string keys, bytes;   // the key, what the exit path then shows first
    };
    const std::vector<Case> cases = {
        {"accept", "\r", "<ME>"},
        {"leave", CTRL_E, "<ME><0;0><EL>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        rig::Pty p(drv({"-w", "@3;1;^R%3s", "c4:"}, "marker"));
        ASSERT_TRUE(ready(p));
        ASSERT_TRUE(keys(p, "a"));
        size_t mark = p.raw_mark();
        ASSERT_TRUE(keys(p, c.keys));
        EXPECT_EQ(p.raw_since(mark), "");
        p.type("x");
        EXPECT_EQ(p.wait_exit(), 0);
        EXPECT_EQ(p.raw_since(mark).substr(0, c.bytes.size()), c.bytes);
    }
}

TEST(FormDriver, SecondCallBuildsANewListFromTheStoredValues)
{
    rig::Pty p(drv({"-r", "2", "@3;1;%*5d@4;1;%*[no,yes]", "I1", "I0"}));
    ASSERT_TRUE(ready(p));
    EXPECT_EQ(p.row(2), "1");
    EXPECT_EQ(p.row(3), "[NO ]");
    ASSERT_TRUE(keys(p, std::string("7") + DOWN + "y\r"));
    ASSERT_TRUE(p.wait_row(22, "done 1"));
    EXPECT_EQ(p.row(2), "7");
    EXPECT_EQ(p.row(3), "[YES]");
    p.type("\r");
    EXPECT_EQ(p.wait_exit(), 0);
    EXPECT_EQ(out_of(p), rec(0, {"I7", "I1"}, 1) + rec(0, {"I7", "I1"}, 2));
}

}  // namespace
