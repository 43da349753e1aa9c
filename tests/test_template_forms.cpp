// SPDX-License-Identifier: MIT
// Whole templates on real terminal entries, read back from the emulated
// screen: the fax entry form painted by putform (ansi-site), attributes of
// text, fields and brackets (xterm), drawmode 2 against a full paint, and
// read-only fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "template_test.h"

namespace {

// Paints complete templates and checks the finished screen instead of the bytes sent. tmpl::run()
// returns rows, the text of each line without trailing blanks, and cells, the character and
// attributes at each position; both count from 0, while positions in a template count from 1.
// cells_text() and the expect helpers take a range of columns in one row with both ends included.
// The tests first make sure that the run succeeded, then compare text, and then check attributes
// up to the cell next to a field, so a field one place too wide is caught.
std::string cells_text(const tmpl::Run &r, int row, int from, int to)
{
    std::string s;
    for (int c = from; c <= to; c++)
        s += r.cells[row][c].ch;
    return s;
}

// Every cell of [from, to] on `row` has reverse video (or not).
void expect_reverse(const tmpl::Run &r, int row, int from, int to, bool on)
{
    // One check per cell, so a failure lists the very columns that are wrong.
    for (int c = from; c <= to; c++)
        EXPECT_EQ(r.cells[row][c].reverse, on) << "row " << row << " col " << c;
}

void expect_underline(const tmpl::Run &r, int row, int from, int to, bool on)
{
    for (int c = from; c <= to; c++)
        EXPECT_EQ(r.cells[row][c].underline, on) << "row " << row << " col " << c;
}

void expect_bold(const tmpl::Run &r, int row, int from, int to, bool on)
{
    for (int c = from; c <= to; c++)
        EXPECT_EQ(r.cells[row][c].bold, on) << "row " << row << " col " << c;
}

TEST(TemplateForms, EntryFormOnAnsiSite)
{
    tmpl::Setup s;
    s.term = "ansi-site";
    s.opts = {"-p", "-m", "1", "-e"};
    // The arguments follow the order of the fields on the form. The phone number starts with three
    // blanks, yet the expected row has it in the first place of the field, column 18. The empty
    // comment strings still make fields, and I1 selects YES.
    tmpl::Run r = tmpl::run({"c64:   555 1234", "c120:/tmp/doc.ps", "c96:Jane Doe", "c80:ACME",
                             "c80:Invoice", "c11:13:00", "I1", "c200:line one", "c200:",
                             "c200:two", "c200:"},
                            s);
    // The output is quoted on failure, and the test stops here, as the later checks would say
    // little about a form that was not painted.
    ASSERT_EQ(r.status, 0) << r.raw;
    ASSERT_TRUE(r.ended) << r.raw;
    // Needs 24 entries, one per screen row, because the loop below indexes it by row.
    const std::vector<std::string> want = {
        "",
        "                               Transmit Telefax",
        "",
        "    Phone Number  555 1234",
        "",
        "    File Name     /tmp/doc.ps",
        "",
        "    To:           Jane Doe",
        "",
        "    Company:      ACME",
        "",
        "    Subject:      Invoice",
        "",
        "    Time to Send: 13:00         Notify after each attempt: [YES]",
        "    Comments:    line one",
        "       (use)",
        "      (tab for)  two",
        "     (next line)",
        "",
        "    1. 'To', 'Company', 'Subject', and 'Comments' are optional;",
        "       no cover sheet will be generated if all are left blank.",
        "    2. Phone number can be an alias (/usr/local/lib/fax/alias.fax or ~/.faxrc).",
        "",
        "",
    };
    for (int i = 0; i < 24; i++)
        EXPECT_EQ(r.rows[i], want[i]) << "row " << i;

    // Labels bold, the blank after the title and after each label plain.
    expect_bold(r, 1, 31, 46, true);
    expect_bold(r, 1, 47, 47, false);
    expect_bold(r, 3, 4, 15, true);
    expect_bold(r, 3, 16, 17, false);
    // Text fields in reverse video over their whole width, nothing beyond.
    expect_reverse(r, 3, 17, 17, false);
    expect_reverse(r, 3, 18, 46, true);     // 29 positions
    expect_reverse(r, 3, 47, 47, false);
    expect_reverse(r, 5, 18, 67, true);     // 50
    expect_reverse(r, 5, 68, 68, false);
    // To, Company and Subject share one width: 18 + 39 - 1 = 56.
    for (int row : {7, 9, 11}) {
        expect_reverse(r, row, 18, 56, true);   // 39
        expect_reverse(r, row, 57, 57, false);
    }
    expect_reverse(r, 13, 18, 22, true);    // 5
    expect_reverse(r, 13, 23, 58, false);
    // The choice list: brackets plain, the item reversed.
    EXPECT_EQ(cells_text(r, 13, 59, 63), "[YES]");
    expect_reverse(r, 13, 59, 59, false);
    expect_reverse(r, 13, 60, 62, true);
    expect_reverse(r, 13, 63, 63, false);
    // Comment lines underlined over 55 positions.
    for (int row = 14; row <= 17; row++) {
        expect_underline(r, row, 16, 16, false);
        expect_underline(r, row, 17, 71, true);
        expect_underline(r, row, 72, 72, false);
    }
    expect_bold(r, 14, 4, 12, true);
    // The hints beside the comment lines are plain, unlike the labels.
    expect_bold(r, 15, 4, 15, false);
    // The notes in plain video.
    expect_bold(r, 21, 4, 80 - 1, false);
    expect_reverse(r, 21, 4, 80 - 1, false);
}

TEST(TemplateForms, AttributesOfTextFieldsAndBracketsOnXterm)
{
    tmpl::Setup s;
    s.term = "xterm-1screen";   // xterm, its form still shown after the end
    tmpl::Run r = tmpl::run({"@3;5;^Bblink~B ^*bold~* ^Rrev~R ^_ul~_ ^*^Rboth~*~R plain"
                             "@5;5;^R%*6s~R|^_%*4d~_|^R%*[ab,c]~R|^*%#4d~*|^R%#[x,yz]~R|",
                             "c8:abc", "I42", "I1", "I7", "I1"},
                            s);
    ASSERT_EQ(r.status, 0) << r.raw;
    EXPECT_EQ(r.rows[2], "    blink bold rev ul both plain");
    EXPECT_TRUE(r.cells[2][4].blink);
    EXPECT_FALSE(r.cells[2][9].blink);
    expect_bold(r, 2, 10, 13, true);
    expect_bold(r, 2, 14, 14, false);
    expect_reverse(r, 2, 15, 17, true);
    expect_reverse(r, 2, 18, 18, false);
    expect_underline(r, 2, 19, 20, true);
    expect_underline(r, 2, 21, 21, false);
    for (int c = 22; c <= 25; c++) {
        EXPECT_TRUE(r.cells[2][c].bold && r.cells[2][c].reverse) << c;
    }
    expect_bold(r, 2, 26, 31, false);
    expect_reverse(r, 2, 26, 31, false);

    EXPECT_EQ(r.rows[4], "    abc   |42  |[C ]|   7|[yz]|");
    expect_reverse(r, 4, 4, 9, true);        // the whole text field, blanks too
    expect_reverse(r, 4, 10, 10, false);
    expect_underline(r, 4, 11, 14, true);
    expect_underline(r, 4, 15, 15, false);
    expect_reverse(r, 4, 16, 16, false);     // [
    expect_reverse(r, 4, 17, 18, true);      // C and its blank
    expect_reverse(r, 4, 19, 19, false);     // ]
    expect_bold(r, 4, 21, 24, true);         // read-only value
    expect_reverse(r, 4, 26, 26, false);
    expect_reverse(r, 4, 27, 28, true);
    expect_reverse(r, 4, 29, 29, false);
}

TEST(TemplateForms, DrawmodeTwoShowsTheFieldsOfAFullPaintOnly)
{
    const std::vector<std::string> words = {
        "@2;c;^*Title~*@4;3;Name: ^R%*10s~R  Age \\~ %*3d@+2;+0;Pick: %*[one,two,three]"
        "@+1;+2;text %#5s",
        "c20:Ann", "I30", "I2", "sro"};
    tmpl::Setup s;
    s.term = "xterm-1screen";   // xterm, its form still shown after the end
    tmpl::Run full = tmpl::run(words, s);
    s.opts = {"-m", "2"};
    tmpl::Run fields = tmpl::run(words, s);
    ASSERT_EQ(full.status, 0) << full.raw;
    ASSERT_EQ(fields.status, 0) << fields.raw;
    EXPECT_EQ(full.rows[1], "                                    Title");
    EXPECT_EQ(full.rows[3], "  Name: Ann" + std::string(9, ' ') + "Age ~ 30");
    EXPECT_EQ(full.rows[5], "  Pick: [THREE]");
    EXPECT_EQ(full.rows[6], "    text ro");
    // The same cells hold the fields; the literal text is gone.
    EXPECT_EQ(fields.rows[1], "");
    EXPECT_EQ(fields.rows[3], std::string(8, ' ') + "Ann" + std::string(15, ' ') + "30");
    EXPECT_EQ(fields.rows[5], "        [THREE]");
    EXPECT_EQ(fields.rows[6], "         ro");
    for (int c = 8; c <= 17; c++)
        EXPECT_TRUE(fields.cells[3][c].reverse) << c;
}

}  // namespace
