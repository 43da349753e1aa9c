// SPDX-License-Identifier: MIT
// List fields on a pseudo-terminal: the type-ahead selection of choice,
// open and directory lists (unique and several matches, the space bar
// stepping through the ring, free text, case rules, the exact output of
// each open-list key on "marker"), the valid-choices
// message and its cut, and the bounds: a list without items, prefixes
// longer than 62 bytes, the append position near the end of the text,
// items too long for the message, names with control bytes.
#include "test_form.h"
#include "support/workdir.h"

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace formtest;

namespace {

struct Step {
    std::string keys;
    std::string row;     // screen row 2
    int col;             // cursor column, 0-based ('[' is column 0)
    std::string status;  // row 0
};

void steps(rig::Pty &p, const std::vector<Step> &ss)
{
    for (size_t i = 0; i < ss.size(); i++) {
        const Step &s = ss[i];
        SCOPED_TRACE("step " + std::to_string(i) + ": " + s.keys);
        ASSERT_TRUE(keys(p, s.keys));
        EXPECT_EQ(p.row(2), s.row);
        EXPECT_EQ(p.cursor_row(), 2);
        EXPECT_EQ(p.cursor_col(), s.col);
        EXPECT_EQ(p.row(0), s.status);
    }
}

std::string finish(rig::Pty &p, const std::string &k = "\r")
{
    p.type(k);
    EXPECT_EQ(p.wait_exit(), 0);
    return out_of(p);
}

TEST(FormLists, ChoiceUniqueMatchShowsTheItemNoMatchListsTheChoices)
{
    rig::Pty p(drv({"@3;1;%*[no,yes]", "I0"}));
    ASSERT_TRUE(ready(p));
    EXPECT_EQ(p.row(2), "[NO ]");
    steps(p, {
        {"y", "[YES]", 1, ""},
        {"e", "[   ]", 1, "Valid choices: NO, YES"},   // a new prefix: E
        {"N", "[NO ]", 1, "Valid choices: NO, YES"},
    });
    EXPECT_EQ(finish(p), rec(0, {"I0"}));
}

TEST(FormLists, ChoiceSeveralMatchesEnterTheTypedCharacters)
{
    rig::Pty p(drv({"@3;1;%*[apple,apricot,banana]", "I0"}));
    ASSERT_TRUE(ready(p));
    EXPECT_EQ(p.row(2), "[APPLE  ]");
    steps(p, {
        {"a", "[A      ]", 2, ""},
        {"p", "[AP     ]", 3, ""},
        {"r", "[APRICOT]", 1, ""},
    });
    EXPECT_EQ(finish(p), rec(0, {"I1"}));
}

TEST(FormLists, ChoiceAfterTheBellDoesNotStartANewPrefix)
{
    // BS on the first cell rings the bell and marks the text as edited, so
    // the next character is added to it instead of blanking the field.
    rig::Pty p(drv({"@3;1;%*[apple,apricot]", "I0"}));
    ASSERT_TRUE(ready(p));
    steps(p, {
        {"\b", "[APPLE  ]", 1, ""},
        {"a", "[APPLE  ]", 2, ""},
    });
}

TEST(FormLists, OpenListTypeAheadThenFreeText)
{
    rig::Pty p(drv({"@3;1;%7(apple,apricot,banana)", "c8:"}));
    ASSERT_TRUE(ready(p));
    EXPECT_EQ(p.row(2), "[APPLE  ]");
    steps(p, {
        {"a", "[A      ]", 2, ""},
        {"p", "[AP     ]", 3, ""},
        {"r", "[APRICOT]", 4, ""},   // just after the typed prefix
        {"x", "[APRX   ]", 5, ""},   // the rest of the word blanked
    });
    EXPECT_EQ(finish(p), rec(0, {str("APRX")}));
}

// A preset longer than the field is cut to its width: the field shows
// what it will store, and ^U leaves nothing of it past the last cell.
TEST(FormLists, OpenListPresetLongerThanTheFieldIsCutToIt)
{
    {
        rig::Pty p(drv({"@3;1;Open %*5(ab,cd)", "c20:abcdefgh"}));
        ASSERT_TRUE(ready(p));
        EXPECT_EQ(p.row(2), "Open [ABCDE]");
        EXPECT_EQ(finish(p), rec(0, {str("ABCDE")}));
    }
    rig::Pty p(drv({"@3;1;Open %*5(ab,cd)", "c20:abcdefgh"}));
    ASSERT_TRUE(ready(p));
    ASSERT_TRUE(keys(p, CTRL_U));
    EXPECT_EQ(p.row(2), "Open [     ]");
    ASSERT_TRUE(keys(p, "c"));
    EXPECT_EQ(finish(p), rec(0, {str("CD")}));
}

TEST(FormLists, OpenListSpaceStepsOnABlankCellAndSplitsAWord)
{
    rig::Pty p(drv({"@3;1;%7(apple,apricot,banana)", "c8:"}));
    ASSERT_TRUE(ready(p));
    steps(p, {
        {" ", "[APRICOT]", 1, ""},   // first cell: the next item
        {" ", "[BANANA ]", 1, ""},
        {" ", "[APPLE  ]", 1, ""},   // round again
        {"q", "[Q      ]", 2, ""},   // free text
        {"rs", "[QRS    ]", 4, ""},
        {std::string(LEFT) + LEFT + "r", "[QRS    ]", 3, ""},   // the same character: the rest stays
        {" ", "[QR     ]", 4, ""},   // a space inside a word: the rest blanked
        {" ", "[APRICOT]", 1, ""},   // on a blank cell: the next item again
    });
    EXPECT_EQ(finish(p), rec(0, {str("APRICOT")}));
}

TEST(FormLists, SpaceStepsThroughTheRingAndRemembersItsPlace)
{
    rig::Pty p(drv({"@3;1;%[a,b,c]@4;1;%3s", "I9", "c4:"}));
    ASSERT_TRUE(ready(p));
    steps(p, {
        {" ", "[B]", 1, ""},
        {" ", "[C]", 1, ""},
        {" ", "[A]", 1, ""},
        {" ", "[B]", 1, ""},
        {std::string(DOWN) + UP + " ", "[C]", 1, ""},
    });
    EXPECT_EQ(finish(p), rec(0, {"I2", str("   ")}));
}

// On "marker", every key's output in an open list in reverse video: <MR>
// goes out before the field's text and stays on across the waits; marker
// has no `ms`, so <ME> goes before each move, and no `le`, so a step left is
// an address; <2;1> is the first cell.
TEST(FormLists, ExactOutputOfEachOpenListKey)
{
    const std::vector<std::pair<std::string, std::string>> steps = {
        {"a", "<MR>       <ME><2;1><MR>A"},           // several match a shown item: blanked first
        {"p", "P"},                                   // several match: entered
        {"r", "<ME><2;1><MR>APRICOT<ME><2;1><2;4>"},  // one matches: shown, cursor after the prefix
        {"x", "<MR>    <ME><2;4><MR>X"},              // free text over ICOT: the word blanked first
        {"z", "Z"},                                   // free text on a blank cell
        {LEFT, "<ME><2;5>"},
        {LEFT, "<2;4>"},
        {LEFT, "<2;3>"},
        {" ", "<MR>   <ME><2;3><MR> "},               // a space inside the word blanks its rest
        {" ", "<ME><2;1><MR>BANANA <ME><2;1>"},       // a space on a blank cell: the next item
        {"q", "<MR>       <ME><2;1><MR>Q"},           // the item's NUL is blanked too
        {LEFT, "<ME><2;1>"},
        {"q", "<MR>Q"},                               // the same character: nothing blanked
    };
    rig::Pty p(drv({"@3;1;^R%7(apple,apricot,banana)~R", "c8:"}, "marker"));
    ASSERT_TRUE(ready(p));
    for (const auto &[k, bytes] : steps) {
        SCOPED_TRACE(k);
        size_t mark = p.raw_mark();
        ASSERT_TRUE(keys(p, k));
        EXPECT_EQ(p.raw_since(mark), bytes);
    }
    EXPECT_EQ(finish(p), rec(0, {str("Q")}));
}

// Whether the field shows an item whole decides what the next key does: a
// character that several items begin with then starts the text again. The
// space bar shows an item whole; free text typed over it does not. One
// item matched on the last cell leaves the cursor on that cell.
TEST(FormLists, WhatAShownItemLeavesForTheNextKey)
{
    struct Case {
        const char *what;
        std::string tmpl, var;
        std::vector<Step> steps;
        std::string stored;
    };
    const std::string back = std::string(LEFT) + LEFT;
    const std::vector<Case> cases = {
        {"choice list: the space bar after typed text",
         "@3;1;%*[apple,apricot,banana]",
         "I0",
         {{"a", "[A      ]", 2, ""}, {" ", "[APRICOT]", 1, ""}, {"a", "[A      ]", 2, ""},
          {"pp", "[APPLE  ]", 1, ""}},
         "I0"},
        {"open list: free text over a shown item",
         "@3;1;%7(apple,apricot,banana)",
         "c8:",
         {{" ", "[APRICOT]", 1, ""}, {"z", "[Z      ]", 2, ""}, {"q", "[ZQ     ]", 3, ""},
          {back + "a", "[AQ     ]", 2, ""}},
         str("AQ")},
        {"open list: one item matched on the last cell",
         "@3;1;%3(abc,abd)",
         "c4:",
         {{"a", "[A  ]", 2, ""}, {"b", "[AB ]", 3, ""}, {"d", "[ABD]", 3, ""}},
         str("ABD")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        rig::Pty p(drv({c.tmpl, c.var}));
        ASSERT_TRUE(ready(p));
        steps(p, c.steps);
        EXPECT_EQ(finish(p), rec(0, {c.stored}));
    }
}

TEST(FormLists, OneItemListShowsItsItemAgain)
{
    rig::Pty p(drv({"@3;1;%[only]", "I9"}));
    ASSERT_TRUE(ready(p));
    steps(p, {
        {"x", "[    ]", 1, "Valid choices: ONLY"},
        {" ", "[ONLY]", 1, "Valid choices: ONLY"},
        {" ", "[ONLY]", 1, "Valid choices: ONLY"},
    });
    EXPECT_EQ(finish(p), rec(0, {"I0"}));
}

TEST(FormLists, LeavingAListFieldIsNotChecked)
{
    // "YE" is no item, but only the accept looks at lists.
    rig::Pty p(drv({"@3;1;%*[no,yes]@4;1;%3s", "I1", "c4:"}));
    ASSERT_TRUE(ready(p));
    ASSERT_TRUE(keys(p, std::string(RIGHT) + RIGHT + "\b"));
    EXPECT_EQ(p.row(2), "[YE ]");
    ASSERT_TRUE(keys(p, DOWN));
    EXPECT_EQ(p.row(0), "");
    EXPECT_EQ(p.cursor_row(), 3);
    ASSERT_TRUE(keys(p, "\r"));
    EXPECT_EQ(p.row(0), "Valid choices: NO, YES");
    EXPECT_EQ(p.row(2), "[   ]");
    EXPECT_EQ(p.cursor_row(), 2);
    EXPECT_EQ(p.cursor_col(), 1);
    EXPECT_EQ(finish(p, "y\r"), rec(0, {"I1", str("   ")}));
}

TEST(FormLists, DirectoryListMatchesCaseAndStoresTheSuffix)
{
    support::WorkDir d("formlist", {"Report.ps", "readme.ps", "other.txt"}, "x");
    std::map<std::string, std::string> env = {{"FORMDIR", d.str()}};
    {
        rig::Pty p(drv({"@3;1;%{$FORMDIR/*.ps}", "c10:"}, "ansi-site", env));
        ASSERT_TRUE(ready(p));
        steps(p, {
            {"r", "[readme]", 2, ""},
            {std::string(CTRL_U) + "R", "[Report]", 2, ""},
        });
        ASSERT_TRUE(keys(p, "x"));
        EXPECT_EQ(p.row(2), "[      ]");
        EXPECT_EQ(p.cursor_col(), 1);
        // The names come in the directory's order.
        const std::string r0 = p.row(0);
        EXPECT_TRUE(r0 == "Valid choices: Report, readme" || r0 == "Valid choices: readme, Report") << r0;
        EXPECT_EQ(finish(p, "R\r"), rec(0, {str("Report.ps")}));
    }
    {
        // A blank directory field is refused as blank, not as no item.
        rig::Pty p(drv({"@3;1;%{$FORMDIR/*.ps}", "c10:"}, "ansi-site", env));
        ASSERT_TRUE(ready(p));
        ASSERT_TRUE(keys(p, std::string(CTRL_U) + "\r"));
        EXPECT_EQ(p.row(0), "Field can not be blank!!");
        // The check stored the blank field's width in blanks before it refused it.
        EXPECT_EQ(finish(p, CTRL_E), rec(-1, {str("      ")}));
    }
}

// A cleared open list is refused on accept as a blank field, and a cleared
// choice list as no item; both stay where they are, ready to be retyped.
TEST(FormLists, ClearedListsAreRefusedOnAccept)
{
    struct Case {
        const char *what;
        std::vector<std::string> args;
        std::string status;
        std::string stored;   // what the check left in the variable
    };
    const std::vector<Case> cases = {
        {"open list", {"@3;1;%*5(ab)", "c6:xy"}, "Field can not be blank!!", str("")},
        {"choice list", {"@3;1;%*[no,yes]", "I1"}, "Valid choices: NO, YES", "I1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        rig::Pty p(drv(c.args));
        ASSERT_TRUE(ready(p));
        ASSERT_TRUE(keys(p, std::string(CTRL_U) + "\r"));
        EXPECT_EQ(p.row(0), c.status);
        EXPECT_EQ(p.cursor_row(), 2);
        EXPECT_EQ(p.cursor_col(), 1);
        EXPECT_EQ(finish(p, CTRL_E), rec(-1, {c.stored}));
    }
}

// On "marker": the list message and the blanking of a reverse list field
// are written with the attributes off; the field's come back on with its
// next text.
TEST(FormLists, ListMessagesAndBlankingInNormalVideo)
{
    const std::string msg = "<0;0>Valid choices: NO, YES\a<EL><2;1>   <2;1>";
    rig::Pty p(drv({"@3;1;^R%[no,yes]~R", "I9"}, "marker"));
    ASSERT_TRUE(ready(p));
    EXPECT_NE(p.raw().find("[<MR>NO <ME>]"), std::string::npos) << p.raw();
    size_t mark = p.raw_mark();
    ASSERT_TRUE(keys(p, "q"));
    EXPECT_EQ(p.raw_since(mark), msg);
    mark = p.raw_mark();
    ASSERT_TRUE(keys(p, "\r"));   // the final check lists the choices and fills the field
    EXPECT_EQ(p.raw_since(mark), msg + "<MR>   <ME><2;1>");
}

TEST(FormLists, DirectoryListSeveralMatchesKeepTheCaseAsTyped)
{
    support::WorkDir d("formlist", {"readme", "report", "Rx"}, "x");
    rig::Pty p(drv({"@3;1;%{$FORMDIR}", "c7:"}, "ansi-site", {{"FORMDIR", d.str()}}));
    ASSERT_TRUE(ready(p));
    ASSERT_TRUE(keys(p, std::string(CTRL_U)));
    steps(p, {
        {"r", "[r     ]", 2, ""},
        {"e", "[re    ]", 3, ""},
        {"p", "[report]", 4, ""},
    });
    EXPECT_EQ(finish(p), rec(0, {str("report")}));
}

TEST(FormLists, ValidChoicesStopOnceTheTotalPassesOneHundredThirtyNine)
{
    struct Case {
        const char *what;
        std::vector<int> lengths;   // item k is that many copies of 'a' + k
        size_t shown;
    };
    const std::vector<Case> cases = {
        // Lengths plus 2: 139 after the fifth (not past it), 146 after the sixth.
        {"139 goes on", {30, 30, 30, 30, 9, 5, 5}, 6},
        {"140 stops", {30, 30, 30, 30, 10, 5, 5}, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string tmpl = "@3;1;%[";
        std::string shown;
        for (size_t i = 0; i < c.lengths.size(); i++) {
            const std::string item(static_cast<size_t>(c.lengths[i]), static_cast<char>('a' + i));
            tmpl += (i ? "," : "") + item;
            if (i < c.shown)
                shown += (i ? ", " : "") + std::string(item.size(), static_cast<char>('A' + i));
        }
        tmpl += "]";
        rig::Pty p(drv({tmpl, "I0"}, "marker"));
        ASSERT_TRUE(ready(p));
        size_t mark = p.raw_mark();
        ASSERT_TRUE(keys(p, "z"));
        EXPECT_EQ(p.raw_since(mark), "<0;0>Valid choices: " + shown + "\a<EL><2;1>" + std::string(30, ' ') + "<2;1>");
        p.type(CTRL_E);
        EXPECT_EQ(p.wait_exit(), 0);
    }
}

TEST(FormLists, ValidChoicesCutAnItemTooLongForTheMessage)
{
    // 512 bytes of list text hold the first item, ", " and 506 bytes of the
    // second (its end and the bell); the rest is cut.
    rig::Pty p(drv({"badlist", "5", "1", "700", "3"}, "marker"));
    ASSERT_TRUE(ready(p));
    // Straight after the clear: the cursor is on the status line already.
    EXPECT_NE(p.raw().find("<CL>Valid choices: A, " + std::string(506, 'B') + "\a<EL><2;1>     <2;1>"),
              std::string::npos)
        << p.raw();
    EXPECT_EQ(out_of(p), "buf=[     ]\nitem_whole=0\n");
    p.type("q");
    EXPECT_EQ(p.wait_exit(), 0);
}

// The space bar steps to the next item without looking at the others,
// unless an item begins with a blank: then the blank is typed toward it.
TEST(FormLists, SpaceMatchesAnItemBeginningWithABlank)
{
    support::WorkDir d("formlist", {" x.ps", "ab.ps"}, "x");
    rig::Pty p(drv({"@3;1;%{$FORMDIR/*.ps}", "c8:"}, "ansi-site", {{"FORMDIR", d.str()}}));
    ASSERT_TRUE(ready(p));
    ASSERT_TRUE(keys(p, " "));
    EXPECT_EQ(p.row(2), "[ x]");
    EXPECT_EQ(p.cursor_col(), 2) << "a directory list steps on past the typed cell";
    p.type(CTRL_E);
    EXPECT_EQ(p.wait_exit(), 0);
}

TEST(FormLists, DirectoryListWithoutItems)
{
    // No name matches: the field has no cells; every key typed into it shows
    // an empty list of choices with the bell, and the accept reports it blank.
    support::WorkDir d("formlist", {"a.txt"}, "x");
    rig::Pty p(drv({"@3;1;%{$FORMDIR/*.ps}@4;1;%3s", "c4:", "c4:"}, "marker", {{"FORMDIR", d.str()}}));
    ASSERT_TRUE(ready(p));
    EXPECT_NE(p.raw().find("<0;0>Empty directory list: " + d.str()), std::string::npos);
    for (const char *k : {"a", " "}) {
        SCOPED_TRACE(k);
        size_t mark = p.raw_mark();
        ASSERT_TRUE(keys(p, k));
        EXPECT_EQ(p.raw_since(mark), "<0;0>Valid choices: \a<EL><2;1>");
    }
    size_t mark = p.raw_mark();
    ASSERT_TRUE(keys(p, "\b"));
    EXPECT_EQ(p.raw_since(mark), "\a");
    ASSERT_TRUE(keys(p, "\r"));
    EXPECT_NE(p.raw_since(mark).find("Field can not be blank!!\a<EL><2;1>"), std::string::npos);
    // The other field is still reachable.
    ASSERT_TRUE(keys(p, std::string(DOWN) + "ok"));
    EXPECT_EQ(finish(p, CTRL_E), rec(-1, {str(""), str("")}));
}

TEST(FormLists, PrefixLongerThanSixtyTwoBytesIsMatchedWhole)
{
    // Two items sharing their first 70 characters: only the 71st tells them
    // apart, so the whole typed prefix must take part in the match (a choice
    // list refuses what matches no item).
    const std::string common(70, 'a');
    rig::Pty p(drv({"@3;1;%[" + common + "x," + common + "y]", "I9"}));
    ASSERT_TRUE(ready(p));
    ASSERT_TRUE(keys(p, common));
    EXPECT_EQ(p.row(2), "[" + std::string(70, 'A') + " ]");
    EXPECT_EQ(p.cursor_col(), 71);
    ASSERT_TRUE(keys(p, "y"));
    EXPECT_EQ(p.row(2), "[" + std::string(70, 'A') + "Y]");
    EXPECT_EQ(p.cursor_col(), 1);
    EXPECT_EQ(p.row(0), "");
    EXPECT_EQ(finish(p), rec(0, {"I1"}));
}

TEST(FormLists, RetypingOnTheFirstCellStaysInsideTheText)
{
    // Each "a" after a blank first cell would move the append position one
    // byte further past the field's end; it stays inside the field, so the
    // sanitizer build sees no write past the record.
    std::string k = CTRL_U;
    for (int i = 0; i < 40; i++)
        k += "a\b";
    rig::Pty p(drv({"@3;1;%5(aa,ab)", "c6:"}));
    ASSERT_TRUE(ready(p));
    ASSERT_TRUE(keys(p, k));
    EXPECT_EQ(p.row(2), "[     ]");
    ASSERT_TRUE(keys(p, "ab"));
    EXPECT_EQ(p.row(2), "[AB   ]");
    EXPECT_EQ(finish(p), rec(0, {str("AB")}));
}

TEST(FormLists, TypingOverTheStartOfAWordStoresWhatTheFieldShows)
{
    // Several items begin with the new prefix while the word shown goes on
    // past the cursor: the field's text changes at the cursor only, so what
    // is accepted is what the field shows.
    support::WorkDir d("formlist", {"ab", "abc", "abd"}, "x");
    std::map<std::string, std::string> env = {{"FORMDIR", d.str()}};
    struct Case {
        const char *what;
        std::string tmpl, var, keys, row, stored;
    };
    const std::string back = std::string(LEFT) + LEFT;
    const std::vector<Case> cases = {
        {"open list, back over a typed prefix", "@3;1;%7(apple,apricot,banana)", "c8:", "ap" + back + "a",
         "[AP     ]", str("AP")},
        {"open list, over an item after the bell", "@3;1;%7(apple,apricot,banana)", "c8:", "\ba",
         "[APPLE  ]", str("APPLE")},
        {"directory list, back over a typed name", "@3;1;%{$FORMDIR}", "c4:", std::string(CTRL_U) + "ab" + back + "a",
         "[ab ]", str("ab")},
        {"open list, a word after a blank first cell", "@3;1;%5(ab,ac)", "c6:",
         std::string(CTRL_U) + RIGHT + "bc" + back + LEFT + "a", "[ABC  ]", str("ABC")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        rig::Pty p(drv({c.tmpl, c.var}, "ansi-site", env));
        ASSERT_TRUE(ready(p));
        ASSERT_TRUE(keys(p, c.keys));
        EXPECT_EQ(p.row(2), c.row);
        EXPECT_EQ(p.row(0), "");
        EXPECT_EQ(finish(p), rec(0, {c.stored}));
    }
}

TEST(FormLists, NamesWithControlBytesAreShownHarmlessly)
{
    const std::string bad = "a\x1b[7mb";
    support::WorkDir d("formlist", {bad, "zz"}, "x");
    rig::Pty p(drv({"@3;1;%*{$FORMDIR}", "c10:zz"}, "ansi-site", {{"FORMDIR", d.str()}}));
    ASSERT_TRUE(ready(p));
    EXPECT_EQ(p.row(2), "[zz    ]");
    size_t mark = p.raw_mark();
    ASSERT_TRUE(keys(p, "a"));
    EXPECT_EQ(p.row(2), "[a?[7mb]");
    ASSERT_TRUE(keys(p, std::string(CTRL_U) + "q"));
    EXPECT_NE(p.row(0).find("a?[7mb"), std::string::npos) << p.row(0);
    EXPECT_EQ(p.raw_since(mark).find("\x1b[7m"), std::string::npos);
    for (int c = 0; c < 10; c++)
        EXPECT_FALSE(p.cell(2, c).reverse);
    // The name itself is stored unchanged.
    EXPECT_EQ(finish(p, "a\r"), rec(0, {str(bad)}));
}

TEST(FormLists, FirstNamePaintedHarmlessly)
{
    // The field's first paint shows the name the same way as selection does.
    support::WorkDir d("formlist", {"a\x1b[7mb"}, "x");
    rig::Pty p(drv({"@3;1;%{$FORMDIR}", "c10:"}, "ansi-site", {{"FORMDIR", d.str()}}));
    ASSERT_TRUE(ready(p));
    EXPECT_EQ(p.row(2), "[a?[7mb]");
    EXPECT_EQ(p.raw().find("\x1b[7m"), std::string::npos);
}

}  // namespace
