// SPDX-License-Identifier: MIT
// The template scanner and the painting of fields, byte for byte on the
// "marker" terminal: positions (absolute, relative, "$", centring), the
// attribute and "S" directives, escapes, literal text, drawmode 2, field
// numbering and the column advance; then the initial text of every field
// type, preset or not, in and out of its bounds, and read-only fields.
//
// Marker output: cursor address <row;col> 0-based, <MD> bold, <MR> reverse,
// <US> underline, <MB> blink, <ME> all off, <WS>/<WE> the site's line marks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "form/form_priv.h"
#include "template_test.h"

namespace {

// Runs form templates through tmpl::run and compares the painted bytes, the final place and the
// dumped field properties with tables of expected values. PaintCase rows go through check, which
// looks at the scan as a whole. FieldCase rows go through check_fields, which looks at the
// properties of field 1. Tests that need several field numbers or a locale call tmpl::run
// themselves. The tables give a new tmpl::Setup to each row, so rows share no state and their
// order does not matter.
struct PaintCase {
    const char *what;
    // Arguments stand in the order the template uses them, bounds before the field's own variable:
    // in {"%*5<$>$d", "i50", "i-50", "I-50"} the two "i" words answer the "$" signs and "I-50" is
    // the value of the field. A number after "c" is the array's size, which may be smaller than
    // the text that follows it.
    std::vector<std::string> words;   // template, then the arguments
    std::string paint;                // exact bytes of the scan
    // Rows and columns count from 1 here but from 0 in the paint: after "@1;c;Hello" the move is
    // <0;36> and the end is col=42, which is 37 + 5. The attr value is a sum of bits: 1 blink, 2
    // bold, 4 reverse, 8 underline. Left empty, the end place is not compared.
    std::string end = "";             // "row=R col=C attr=A" after the scan, when given
    // Extra options of the run: "-m", "2" selects drawmode 2, and "-y" with "-x" sets the entry
    // position from which a first relative directive counts.
    std::vector<std::string> opts = {};
};

void check(const std::vector<PaintCase> &cases, const char *term = "marker")
{
    for (const PaintCase &c : cases) {
        // All rows fail at the same source lines, so the trace is what tells which row it was.
        SCOPED_TRACE(c.what);
        // A new Setup for each row keeps options such as drawmode 2 from reaching the next one.
        tmpl::Setup s;
        s.term = term;
        s.opts = c.opts;
        tmpl::Run r = tmpl::run(c.words, s);
        // ASSERT returns from this helper, so a bad status skips the remaining rows of the table.
        // The EXPECT checks below report and go on.
        ASSERT_EQ(r.status, 0) << r.raw;
        EXPECT_TRUE(r.ended) << r.raw;
        EXPECT_EQ(r.paint, c.paint);
        if (!c.end.empty()) {
            // The newline closes the match: without it an expected "attr=1" would also be found in
            // "attr=15".
            EXPECT_NE(r.fields.find("end " + c.end + "\n"), std::string::npos) << r.fields;
        }
        EXPECT_EQ(r.fields.find("BROKEN"), std::string::npos) << r.fields;
        EXPECT_EQ(r.raw.find("ARGUMENTS LEFT"), std::string::npos) << r.raw;
    }
}

// A relative number counts from the place the previous directive named, not from where its text
// ended. After "@+2;5;Bcdef" at row 4, column 5, "@+2;+0;C" goes to row 6, column 5, sent as
// <5;4>. The scan starts at row 1, column 1, so text meant for that place needs no cursor address.
TEST(TemplateScanner, Positions)
{
    check({
        {"empty template", {""}, "", "row=1 col=1 attr=0"},
        {"absolute then relative to the previous directive",
         {"@2;32;A@+2;5;Bcdef@+2;+0;C"}, "<1;31>A<3;4>Bcdef<5;4>C", "row=6 col=6 attr=0"},
        {"minus and plus after row 10, column 20",
         {"@10;20;@-1;+3;X"}, "<8;22>X", "row=9 col=24 attr=0"},
        {"+$ row and $ column", {"@10;20;@+$;$;X", "i3", "i40"}, "<12;39>X",
         "row=13 col=41 attr=0"},
        {"-$ row", {"@10;20;@-$;+0;X", "i4"}, "<5;19>X"},
        {"$ row alone", {"@$;$;X", "i7", "i9"}, "<6;8>X"},
        {"blank before the row number", {"@ 5;5;X"}, "<4;4>X"},
        {"bytes between number and ';' are passed over", {"@5xx;6yy;X"}, "<4;5>X"},
        {"relative to the entry position before any directive",
         {"@+1;+2;X"}, "<2;4>X", "row=3 col=6 attr=0", {"-y", "2", "-x", "3"}},
        {"a directive moves only when something is written there",
         {"@3;3;@4;4;X"}, "<3;3>X"},
        {"a directive at the very end moves nothing", {"ab@7;7;"}, "ab",
         "row=7 col=7 attr=0"},
        {"the screen's corners", {"@1;1;a@24;80;b"}, "a<23;79>b"},
    });
}

// The expected columns follow (80 - n) / 2, rounded down and counted from 1, where n is the
// counted length. "Hello" gives 75 / 2 = 37, sent as <0;36>, and 78 characters give column 1. An
// attribute directive takes its two bytes off n. In "\~abc" the tilde is taken for one as well, so
// n is 5 - 2 = 3 and the column is 38, sent as <0;37>.
TEST(TemplateScanner, Centring)
{
    check({
        {"five characters", {"@1;c;Hello"}, "<0;36>Hello", "row=1 col=42 attr=0"},
        {"bold around them counts no width", {"@1;c;^*Hello~*"}, "<0;36><MD>Hello"},
        {"up to the next directive only", {"@3;c;Hello@4;1;more text"},
         "<2;36>Hello<3;0>more text"},
        {"odd length rounds down", {"@1;c;abcd"}, "<0;37>abcd"},
        {"escapes count with both bytes", {"@1;c;\\%abc"}, "<0;36>%abc"},
        {"every '~' byte counts as a directive, escaped or not", {"@1;c;\\~abc"},
         "<0;37>~abc"},
        {"78 characters: column 1", {"@1;c;" + std::string(78, 'x')},
         std::string(78, 'x')},
        {"a field counts its specifier's bytes", {"@1;c;%5s", "c6:"}, "<0;37>     "},
    });
}

// Attribute directives change only the wanted state, and the bytes go out when a character is
// written. Adding a bit sends just that bit. Removing one needs <ME>, which clears them all, so
// the bits that stay are sent again: "^*a^Rb~*c" gives <ME><MR> before the c. The bits are no
// counters, so one end undoes two starts. An "S" directive, by contrast, writes at once at the
// start of a line and then moves back to the scanner's place.
TEST(TemplateScanner, AttributesAndLineMarks)
{
    check({
        {"directives alone write nothing", {"^R^*~R~*^B^_~B~_"}, "", "row=1 col=1 attr=0"},
        {"text after a start and an end", {"^*a~*b"}, "<MD>a<ME>b"},
        {"adding a bit does not send me", {"^*a^Rb~*c"}, "<MD>a<MR>b<ME><MR>c",
         "row=1 col=4 attr=4"},
        {"every attribute in bit order", {"^_^R^*^Bx"}, "<MB><MD><MR><US>x",
         "row=1 col=2 attr=15"},
        {"no nesting: two starts, one end", {"^R^Ra~Rb"}, "<MR>a<ME>b"},
        {"S marks the current and the next line",
         {"@5;10;^Sab~S"}, "<4;0><WS><4;9>ab<5;0><WE><4;11>", "row=5 col=12 attr=0"},
        {"S after a position cancels the deferred move", {"@5;10;^S@6;1;x"},
         "<4;0><WS><4;9><5;0>x"},
        {"the attribute word reaches fields", {"^_%3s", "c4:"}, "<US>   ",
         "row=1 col=4 attr=8"},
    });
}

// The place advances by what is shown, not by the bytes of the template: "\~/.faxrc" has nine
// bytes but ends at column 9 after eight characters. An escape between two texts sends no
// attribute bytes of its own.
TEST(TemplateScanner, TextAndEscapes)
{
    check({
        {"backslash tilde shows a tilde", {"\\~/.faxrc"}, "~/.faxrc", "row=1 col=9 attr=0"},
        {"every opening character escaped", {"\\@\\^\\~\\%\\\\"}, "@^~%\\",
         "row=1 col=6 attr=0"},
        {"a newline counts one column, row unchanged", {"@3;1;a\nb"}, "<2;0>a\nb",
         "row=3 col=4 attr=0"},
        {"text between elements keeps its attributes", {"^*a\\~b"}, "<MD>a~b"},
    });
}

// The items of a form share large allocations: a text longer than one is
// drawn whole.
TEST(TemplateScanner, ATextLongerThanTheItemsAllocation)
{
    // The escapes on both sides put text before and after the long run, so the comparison also
    // shows whether its neighbours are still drawn, and in order.
    const std::string lng(6000, 'x');
    check({{"a text of 6000 bytes between two", {"a\\~" + lng + "\\~b"}, "a~" + lng + "~b"}});
}

TEST(TemplateScanner, DrawmodeTwoPaintsFieldsWhereAFullPaintPutsThem)
{
    // Same template, full and fields-only: the fields' move and bytes are
    // identical, literal text and escapes are skipped but counted.
    const std::vector<std::string> words = {"@2;3;Label: \\~%*5s tail ^S%*[a,bc]~S@4;1;more",
                                            "c6:ab", "I1"};
    // The places can be counted by hand. "Label: " fills columns 3 to 9 and the tilde column 10,
    // so the string field starts at column 11, sent as <1;10>. Its five cells and the six of "
    // tail " lead to column 22, where the bracket is painted after <1;21>. The second row must
    // reach the same two addresses without sending the text between them.
    check({
        {"full paint", words,
         "<1;2>Label: ~ab    tail <1;0><WS><1;21>[BC]<2;0><WE><1;25><3;0>more"},
        {"fields only", words,
         "<1;10>ab   <1;0><WS><1;21>[BC]<2;0><WE><1;25>", "", {"-m", "2"}},
    });
}

// Literal text at the end of the template goes the way of any other: in
// drawmode 2 it sends nothing, not even the move to where it would stand.
TEST(TemplateScanner, TextAtTheEndIsTextLikeAnyOther)
{
    // The first row still ends at col=8, which is 5 + 3: text that is not sent is counted all the
    // same. The two blanks are the field itself, which is empty because the template does not
    // preset it.
    check({
        {"at the end, fields only", {"%2s@5;5;abc", "c3:"}, "  ", "row=5 col=8 attr=0", {"-m", "2"}},
        {"before a position, fields only", {"%2s@5;5;abc@6;1;", "c3:"}, "  ", "", {"-m", "2"}},
        {"at the end, full paint", {"%2s@5;5;abc", "c3:"}, "  <4;4>abc", "row=5 col=8 attr=0"},
    });
}

// Calls tmpl::run directly because check does not look at the properties of single fields.
TEST(TemplateScanner, NumberingAndColumnAdvance)
{
    // The number fills columns 1 to 5 and the string 6 to 8. The first list has its brackets at 9
    // and 13, the second at 14 and 16, then x stands at 17 and the scan ends at 18.
    tmpl::Run r = tmpl::run({"%#5d%3s%*[No,yes]%*[a,b]x", "I42", "c4:", "I0", "I1"});
    ASSERT_EQ(r.status, 0) << r.raw;
    // Read-only fields take numbers too; list fields advance width + 2 and
    // two of them touch.
    EXPECT_EQ(r.paint, "   42   [NO ][B]x");
    EXPECT_EQ(tmpl::field(r, 2, "col"), "6");
    // The column of a list field is its first cell inside the bracket, one past the "[" at column
    // 9.
    EXPECT_EQ(tmpl::field(r, 3, "col"), "10");
    EXPECT_EQ(tmpl::field(r, 4, "col"), "15");
    // Field 1 is read-only: it uses up a number, so the string is field 2, but it has no line in
    // the dump.
    EXPECT_EQ(tmpl::field_line(r, 1), "");
    EXPECT_NE(r.fields.find("end row=1 col=18 attr=0"), std::string::npos) << r.fields;
}

TEST(TemplateScanner, EntryFormOpening)
{
    // The second directive gives row 2 + 2 = 4. "Phone Number" from column 5 and two blanks put
    // the field at column 19. The last directive counts from 4;5, not from the field, and so ends
    // at 6;5.
    tmpl::Run r = tmpl::run({"@2;32;^*Transmit Telefax~* @+2;5;^*Phone Number~*  ^R%!*29s~R@+2;+0;",
                             "c64:   555 1234"});
    ASSERT_EQ(r.status, 0) << r.raw;
    // The closing "~R" brings no <ME> into the paint, since no character follows it, although the
    // state after the scan is attr=0. The 21 blanks are written out because they must show in
    // reverse.
    EXPECT_EQ(r.paint, "<1;31><MD>Transmit Telefax<ME> <3;4><MD>Phone Number<ME>  <MR>555 1234" +
                           std::string(21, ' '));
    EXPECT_EQ(tmpl::field(r, 1, "row"), "4");
    EXPECT_EQ(tmpl::field(r, 1, "col"), "19");
    EXPECT_NE(r.fields.find("end row=6 col=5 attr=0"), std::string::npos) << r.fields;
}

// ---------------------------------------------------------------- fields

struct FieldCase {
    const char *what;
    std::vector<std::string> words;
    std::string paint;
    // Values are compared as text in the form the dump prints them, so the largest hex bound is
    // written "-1". Properties that a row does not name are not compared.
    std::map<std::string, std::string> expect;   // dump items of field 1
    const char *term = "marker";
};

// The counterpart of check for single fields: it compares the paint and the named properties of
// field 1, and does not look at the end place. A bad status returns from here and skips the
// remaining rows.
void check_fields(const std::vector<FieldCase> &cases)
{
    for (const FieldCase &c : cases) {
        SCOPED_TRACE(c.what);
        tmpl::Setup s;
        s.term = c.term;
        tmpl::Run r = tmpl::run(c.words, s);
        ASSERT_EQ(r.status, 0) << r.raw;
        EXPECT_EQ(r.paint, c.paint);
        for (const auto &[name, value] : c.expect)
            EXPECT_EQ(tmpl::field(r, 1, name), value) << name << " in " << r.fields;
        EXPECT_EQ(r.fields.find("BROKEN"), std::string::npos) << r.fields;
    }
}

TEST(TemplateFields, StringFields)
{
    // A width of 29 less the eight characters of "555 1234" leaves 21. The buffer holds these
    // blanks even where the paint ends with a cursor address instead.
    const std::string pad21(21, ' ');
    // Plain blanks give way to a cursor address where that is shorter in bytes: eight blanks
    // become <0;8>, while five stay blanks because <0;5> is no shorter. A "*" takes the starting
    // text from the variable; without it the text there is ignored. The fill turns to "_" only
    // when the field has an attribute the terminal cannot show, and then blanks inside the text
    // are replaced too, as in "555_1234".
    check_fields({
        {"leading blanks skipped, filled", {"%!*29s", "c64:   555 1234"}, "555 1234<0;29>",
         {{"buf", "555 1234" + pad21}, {"filled", "1"}, {"required", "1"}, {"preset", "1"},
          {"width", "29"}, {"type", "1"}, {"prec", "-1"}, {"echo", "1"}, {"var", "0"}}},
        {"reverse on a terminal without it: fill is '_'",
         {"^R%!*29s", "c64:   555 1234"}, "555_1234" + std::string(21, '_'),
         {{"fill", "_"}, {"attr", "4"}}, "marker-noattr"},
        {"reverse on a terminal with it: fill is a space", {"^R%*5s", "c21:ab"}, "<MR>ab   ",
         {{"fill", " "}}},
        {"no attribute: a space even without capabilities", {"%*5s", "c21:ab"}, "ab   ",
         {{"fill", " "}}, "marker-noattr"},
        {"all blank: field blank, not filled", {"%*5s", "c21:   "}, "     ",
         {{"buf", "     "}, {"filled", "0"}}},
        {"empty", {"%*5s", "c21:"}, "     ", {{"filled", "0"}}},
        {"not preset: blank whatever the variable", {"%5s", "c21:abc"}, "     ",
         {{"buf", "     "}, {"filled", "0"}, {"preset", "0"}}},
        {"cut to the width", {"%*3s", "c13:abcdef"}, "abc", {{"buf", "abc"}}},
        {"copy stops at a control character", {"%*6s", "c25:ab\x01" "cd"}, "ab    ",
         {{"buf", "ab    "}, {"filled", "1"}}},
        {"an array without NUL is read no further than its size", {"%*5s", "c6:abcdefgh"},
         "abcde", {{"buf", "abcde"}}},
        {"a short array without NUL", {"%*2s", "c3:abcdef"}, "ab", {{"buf", "ab"}}},
        {"an array of unknown size", {"%*4s", "Cxy"}, "xy  ", {{"buf", "xy  "}}},
        {"hidden and ignored flags: nothing of the text shown", {"%?#*4s", "c8:ab"}, "    ", {{"echo", "0"}}},
        {"characters between width and type are skipped", {"%*4 ,:s", "c8:ab"}, "ab  ",
         {{"type", "1"}}},
    });
}

TEST(TemplateFields, NumberFields)
{
    // Default bounds come from the width, with one cell given up for the minus sign: width 5
    // allows -9999 to 99999, and 8.2 allows -9999.99 to 99999.99. A precision widens a preset
    // field before the bounds are worked out, so %*3.5d gets those of width 5. For the buffer
    // rows, width 4 gives 4 + 23 = 27 characters: 2e24 prints 25 digits and ".0", which just fits,
    // and 1e25 needs 28.
    check_fields({
        {"precision widens a preset int", {"%*3.5d", "I42"}, "00042",
         {{"width", "5"}, {"buf", "00042"}, {"filled", "1"}, {"lmin", "-9999"},
          {"lmax", "99999"}}},
        // The buffer holds width + 23 characters: one more and the field is blank.
        {"a text that fills the buffer is shown", {"%*4.1<1e30F", "D2e24"},
         "1999999999999999966445568.0", {{"filled", "1"}}},
        {"a text one longer than the buffer: blank", {"%*4.1<1e30F", "D1e25"}, "    ",
         {{"filled", "0"}, {"buf", "    "}}},
        {"not preset: no widening", {"%3.5d", "I42"}, "   ",
         {{"width", "3"}, {"lmin", "-99"}, {"lmax", "999"}, {"filled", "0"}}},
        {"left-justified", {"%*5d", "I-42"}, "-42  ", {{"buf", "-42  "}}},
        {"above the default maximum: blank", {"%*5d", "I123456"}, "     ",
         {{"filled", "0"}, {"buf", "     "}}},
        {"below the default minimum: blank", {"%*5d", "I-10000"}, "     ", {{"filled", "0"}}},
        {"an explicit maximum lets it run past the width", {"%*5<200000d", "I123456"},
         "123456", {{"buf", "123456"}, {"lmax", "200000"}, {"width", "5"}}},
        {"$ bounds", {"%*5<$>$d", "i50", "i-50", "I-50"}, "-50  ",
         {{"lmax", "50"}, {"lmin", "-50"}}},
        {"$ minimum excludes", {"%*5>$d", "i0", "I-1"}, "     ", {{"lmin", "0"}}},
        {"long", {"%*6l", "L-12345"}, "-12345", {{"type", "3"}, {"lmin", "-99999"}}},
        {"long with precision", {"%*4.3l", "L7"}, "007 ", {{"buf", "007 "}}},
        {"hex right-justified upper case", {"%*8x", "U255"}, "<0;6>FF",
         {{"buf", "      FF"}, {"type", "6"}, {"lmin", "0"}, {"lmax", "-1"}}},
        {"hex fill shows on a terminal without reverse", {"^R%*8x", "U255"}, "______FF",
         {{"fill", "_"}}, "marker-noattr"},
        {"hex bounds are unsigned", {"%*8<4294967295x", "U4294967295"}, "FFFFFFFF",
         {{"lmax", "-1"}}},
        {"hex above its maximum", {"%*8<255x", "U256"}, "<0;8>", {{"filled", "0"}}},
        {"hex $ maximum of -1 is the largest", {"%*8<$x", "i-1", "U4000000000"}, "EE6B2800", {}},
        {"hex precision", {"%*2.4x", "U10"}, "000A", {{"width", "4"}}},
        // printf's own rule: no digit at all for a zero at precision 0.
        {"hex zero at precision 0 starts blank", {"%*4.0x", "U0"}, "    ", {{"filled", "1"}}},
        {"float", {"%*8.2f", "f3.14159"}, "3.14    ",
         {{"buf", "3.14    "}, {"type", "4"}, {"dmin", "-9999.99"}, {"dmax", "99999.99"}}},
        {"precision widens a float", {"%*3.2f", "f1.5"}, "1.50 ", {{"width", "5"}}},
        {"double", {"%*8.2F", "D-9999.5"}, "-9999.50", {{"type", "5"}}},
        {"double below its minimum", {"%*8.2F", "D-10000"}, "<0;8>", {{"filled", "0"}}},
        {"NaN compares neither way: shown", {"%*8.2F", "Dnan"}, "nan     ", {{"filled", "1"}}},
        {"precision 0", {"%*4.0F", "D12.7"}, "13  ", {{"dmax", "9999"}, {"dmin", "-999"}}},
        {"int literal for a double bound", {"%*6.1<$F", "i100", "D99.96"}, "100.0 ",
         {{"dmax", "100"}}},
        {"double bound", {"%*6.1>$F", "d-2.5", "D-3"}, "<0;6>", {{"dmin", "-2.5"}}},
        {"template bound of a float", {"%*6.1<10.5f", "f10.6"}, "<0;6>", {{"dmax", "10.5"}}},
        {"a float at its bound is shown", {"%*6.2<10f", "f10"}, "10.00 ", {{"filled", "1"}}},
        {"a formatted value too long for the buffer starts blank",
         {"%*3.1<$F", "d1e300", "D1e40"}, "    ", {{"filled", "0"}}},
        {"not preset: default bounds, blank", {"%8.2f", "f1"}, "<0;8>",
         {{"dmin", "-9999.99"}, {"filled", "0"}}},
    });
}

TEST(TemplateFields, ListFields)
{
    // The closing bracket decides the type: "]" makes a choice list (7), ")" an open list (9). A
    // choice out of range falls back to item 0. An open list starts with the caller's text, which
    // need not be an item: "blue" gives item_whole 0 while cur still names an item. An explicit
    // width does not cut a choice item, but it does cut the open list's text once it covers the
    // longest item. The brackets stay outside the field's attributes, hence <ME> before "[" when
    // the text ahead of it was in reverse.
    check_fields({
        {"choice 0", {"%*[No,yes]", "I0"}, "[NO ]",
         {{"buf", "NO "}, {"col", "2"}, {"width", "3"}, {"type", "7"}, {"cur", "0:NO"},
          {"item_whole", "1"}, {"required", "1"}, {"nchoice", "2"}}},
        {"choice 1", {"%*[No,yes]", "I1"}, "[YES]", {{"cur", "1:YES"}}},
        {"choice out of range: item 0", {"%*[No,yes]", "I5"}, "[NO ]", {{"cur", "0:NO"}}},
        {"negative choice: item 0", {"%*[No,yes]", "I-1"}, "[NO ]", {{"cur", "0:NO"}}},
        {"negative choice against a mask of 0: item 0", {"%*<0[No,yes]", "I-1"}, "[NO ]",
         {{"cur", "0:NO"}}},
        {"not preset: the first item", {"%[No,yes]", "I1"}, "[NO ]", {{"cur", "0:NO"}}},
        {"brackets in normal display around the field's attributes",
         {"^R%*[No,yes]", "I1"}, "[<MR>YES<ME>]", {{"attr", "4"}, {"fill", " "}}},
        {"a bracket after attributed text is in normal display",
         {"^RPick: %*[No,yes]~R", "I0"}, "<MR>Pick: <ME>[<MR>NO <ME>]",
         {{"col", "8"}, {"attr", "4"}}},
        {"list fill is a space even without reverse", {"^R%*[No,yes]", "I0"}, "[NO ]",
         {{"fill", " "}}, "marker-noattr"},
        {"an item longer than an explicit width is shown whole", {"%*2[abc,d]", "I0"},
         "[ABC]", {{"width", "2"}, {"buf", "ABC"}}},
        {"open list preset: the caller's text upper-cased", {"%*10(red,green)", "c11:blue"},
         "[BLUE      ]", {{"item_whole", "0"}, {"cur", "1:GREEN"}, {"type", "9"}, {"width", "10"}}},
        {"open list: width at least the longest item", {"%*3(red,green)", "c11:x"},
         "[X    ]", {{"width", "5"}}},
        {"open list: the first item the longest", {"%*1(abcdef,b)", "c11:x"}, "[X     ]",
         {{"width", "6"}}},
        {"open list not preset: the first item", {"%5(red,green)", "c11:blue"}, "[RED  ]",
         {{"item_whole", "1"}, {"cur", "0:RED"}}},
        {"open list: a text longer than the field is cut to its width",
         {"%*2(a)", "c100:" + std::string(60, 'q')}, "[QQ]", {{"buf", "QQ"}}},
        {"a list opened with [ and closed with ) is an open list", {"%*5[a,b)", "c8:z"},
         "[Z    ]", {{"type", "9"}}},
        {"a list opened with ( and closed with ] is a choice list", {"%*5(a,b]", "I1"},
         "[B    ]", {{"type", "7"}}},
    });
}

// The scanner's place moves by the cells the terminal shows: in C.UTF-8 a
// character is one cell, in C every byte is one.
TEST(TemplateScanner, PlacesInCells)
{
    struct Case {
        const char *what;
        // Decides how bytes are counted: the "ß" of "Straße: " is two bytes, so the label takes 8
        // cells in C.UTF-8 and 9 in C, and the field starts at column 9 or 10.
        const char *locale;
        std::vector<std::string> words;
        std::string paint;
        std::string end;        // the scanner's place after it
        std::string field_col;  // field 1's first cell ("" for none)
    };
    // Centring uses the same count: "Größe" is 5 cells, giving (80 - 5) / 2 = 37, but 7 bytes in
    // C, giving 36. The painted text has the same bytes in both locales; only the places differ.
    const std::vector<Case> cases = {
        {"a label", "C.UTF-8", {"Straße: %3s", "c4:"}, "Straße:    ", "row=1 col=12 attr=0", "9"},
        {"a label in C", "C", {"Straße: %3s", "c4:"}, "Straße:    ", "row=1 col=13 attr=0", "10"},
        {"centred", "C.UTF-8", {"@1;c;Größe"}, "<0;36>Größe", "row=1 col=42 attr=0", ""},
        {"centred in C", "C", {"@1;c;Größe"}, "<0;35>Größe", "row=1 col=43 attr=0", ""},
        {"an escaped character", "C.UTF-8", {"\\ß|"}, "ß|", "row=1 col=3 attr=0", ""},
        {"a read-only item padded in cells", "C.UTF-8", {"%#[Öle,Gas]|", "I1"}, "[Gas]|",
         "row=1 col=7 attr=0", ""},
        {"a list as wide as its item", "C.UTF-8", {"%[Österreich]|", "I0"}, "[ÖSTERREICH]|",
         "row=1 col=14 attr=0", "2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        tmpl::Setup s;
        // LC_ALL overrides LANG and the other LC_ variables, so the locale of whoever runs the
        // test does not change the result.
        s.env = {{"LC_ALL", c.locale}};
        tmpl::Run r = tmpl::run(c.words, s);
        ASSERT_EQ(r.status, 0) << r.raw;
        EXPECT_EQ(r.paint, c.paint);
        EXPECT_NE(r.fields.find("end " + c.end + "\n"), std::string::npos) << r.fields;
        // Rows without an editable field leave this empty, since there is no field 1 in the dump
        // to ask.
        if (!c.field_col.empty()) {
            EXPECT_EQ(tmpl::field(r, 1, "col"), c.field_col);
        }
    }
}

TEST(TemplateFields, ReadOnlyFields)
{
    // These go through check because a read-only field has no dump line to compare. They differ
    // from editable fields: numbers are right-justified unless "-" is given, hex is padded with
    // zeros, list items keep their case, and a choice out of range shows blanks as wide as the
    // longest item instead of item 0. One type letter ends the specifier, so in "%#5ld" the d is
    // literal text. Values are cut to 79 characters: 1 with 79 decimals shows "1." and 77 zeros.
    check({
        {"string left-justified", {"%#10s|", "sabc"}, "abc<0;10>|", "row=1 col=12 attr=0"},
        {"int", {"%#5d", "I42"}, "   42", "row=1 col=6 attr=0"},
        {"int left-justified", {"%#-5d|", "I42"}, "42   |"},
        {"int after text, wider than the number", {"N=%#9d|", "I42"}, "N=<0;9>42|"},
        {"hex zero-padded", {"%#4x", "U255"}, "00FF"},
        {"double with precision", {"%#.2F", "D3.14159"}, "3.14"},
        {"double with precision 0", {"%#.0F|", "D2.7"}, "3|"},
        {"float", {"%#6.1f", "f2.5"}, "   2.5"},
        {"long, and the type letter ends it", {"%#5ld", "L42"}, "   42d"},
        {"signed flag", {"%#+d", "I7"}, "+7"},
        {"choice 1", {"%#[No,yes]", "I1"}, "[yes]", "row=1 col=6 attr=0"},
        {"choice 0 padded", {"%#[No,yes]", "I0"}, "[No ]"},
        {"choice out of range", {"%#[No,yes]", "I2"}, "[   ]"},
        {"choice negative", {"%#[No,yes]", "I-1"}, "[   ]"},
        {"characters before [ are ignored", {"%#,:[a,b]", "I1"}, "[b]"},
        {"a list without items", {"%#[]|", "I0"}, "[]|"},
        {"choice with attributes", {"^R%#[No,yes]", "I1"}, "[<MR>yes<ME>]"},
        {"value with attributes", {"^*%#3d", "I1"}, "<MD>  1"},
        {"string from an array without NUL", {"%#s|", "S3:abcdef"}, "abc|"},
        {"string array of unknown size", {"%#s|", "Cdef"}, "def|"},
        {"string precision", {"%#.2s|", "sabcdef"}, "ab|"},
        {"a long string is cut to 79", {"%#s|", "s" + std::string(100, 'z')},
         std::string(79, 'z') + "|", "row=1 col=81 attr=0"},
        {"a long number is cut to 79", {"%#.79F", "D1"}, "1." + std::string(77, '0')},
        {"a choice of 79 characters", {"%#[" + std::string(79, 'a') + "]|", "I0"},
         "[" + std::string(79, 'a') + "]|"},
        {"a long choice and a field after it",
         {"@3;1;RO %#[" + std::string(70, 'a') + ",b] end@5;1;%5s", "I0", "c8:x"},
         "<2;0>RO [" + std::string(70, 'a') + "] end<4;0>     "},
    });
}

}  // namespace
