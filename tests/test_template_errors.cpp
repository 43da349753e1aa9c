// SPDX-License-Identifier: MIT
// Template errors: for each, the exact message on standard output (the
// driver's standard error goes to /dev/null, so a message seen came through
// standard output), nothing else written after it, how the program ends
// (abort, status 134, or status 255; either way the terminal restored,
// me, se and CS sent, before the message), and that the scan did not go on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "template_test.h"

namespace {

// Feeds faulty templates to the test driver and compares all the terminal received, byte for byte,
// with what should have been painted, sent and reported. The tests are tables of ErrorCase rows;
// check() runs each row as its own program and builds the expected output from the row and
// kExitTail. The way a program ends decides both the status and how often the closing sequences
// appear, so a row with the wrong End fails twice. Message texts are written with plain newlines,
// and check() converts them to what a terminal shows.
enum End { ABORT, EXIT255 };

// An aggregate filled by position: the last three members have defaults and may be left out, but a
// row that needs env must also spell out before and opts.
struct ErrorCase {
    // Appears in the failure trace, and is what tells the rows of a table apart.
    const char *what;
    // An argument starts with a letter for its kind, then its value: i1 is an int, I1 a pointer to
    // an int holding 1, D1 a pointer to a double, sabc a string, c5:ab a char array of 5 bytes
    // holding ab, nI a null pointer to int.
    std::vector<std::string> words;   // template, then the arguments
    std::string message;              // exact, after what was painted before
    End end;
    // For an error found after some output, such as "  1" for a field of width 3 painted ahead of
    // the faulty one. Left empty, it asserts that nothing at all was painted.
    std::string before = "";          // painted before the error
    // Added after the -q that check() gives to all rows.
    std::vector<std::string> opts = {};
    std::map<std::string, std::string> env = {};
};

// The marker entry sends readable names in place of control sequences, so the order of the three
// can be checked as plain text.
const std::string kExitTail = "<ME><SE><CS>";   // uiSetNorm on marker

// The checks are EXPECTs, so a failing row does not stop the ones after it, and the trace names
// the row.
void check(const std::vector<ErrorCase> &cases)
{
    for (const ErrorCase &c : cases) {
        SCOPED_TRACE(c.what);
        tmpl::Setup s;
        s.opts = {"-q"};
        s.opts.insert(s.opts.end(), c.opts.begin(), c.opts.end());
        s.env = c.env;
        tmpl::Run r = tmpl::run(c.words, s);
        EXPECT_FALSE(r.ended);
        // 128 plus the signal number, 6 for SIGABRT, makes 134.
        EXPECT_EQ(r.status, c.end == ABORT ? 128 + 6 : 255);
        // The message on the terminal given back: its "\n" arrive as "\r\n";
        // an exit runs the exit hook once more.
        std::string shown;
        // Converted one character at a time, since a message may hold several newlines, also at
        // its start.
        for (char ch : c.message)
            shown += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
        // An equality over the whole output, so a stray byte before, between or after the parts
        // fails. For abc with a lone backslash the terminal gets abc, the tail, the message and
        // the tail again. abort() does not run exit handlers, so those rows have the tail once.
        EXPECT_EQ(r.raw, c.before + kExitTail + shown + (c.end == ABORT ? "" : kExitTail));
        EXPECT_TRUE(r.restored);
    }
}

// Spells out the padding in expected messages; n must not be negative, as the cast would make it
// huge. In the width, precision and bound messages below, the blanks and the template characters
// still unread add up to ten: %5.xs stops at xs, two characters, so eight blanks; %*2.26d has
// nothing left, so ten; the eleven of 2147483648d leave none.
std::string sp(int n) { return std::string(static_cast<size_t>(n), ' '); }

// The position messages quote the template from different places: a row error from the '@', a
// column error from the ';' after the row, so @5;x; is reported as ;x;.
TEST(TemplateErrors, Scanner)
{
    // The quote is cut at 15 characters: @x;1; takes five, which leaves room for ten letters, a to
    // j. The two attribute errors look alike but end differently, a start attribute with 255 and
    // an end attribute with an abort, and neither message ends in a newline. The rows for -N and
    // -R need their option, and both have output painted before the error.
    check({
        {"row not a number", {"@x;1;"}, "\nillegal row syntax: @x;1;\n", ABORT},
        {"no ';' after the row", {"@5"}, "\nillegal row syntax: @5\n", ABORT},
        {"the row message shows 15 characters", {"@x;1;abcdefghijklmnopq"},
         "\nillegal row syntax: @x;1;abcdefghij\n", ABORT},
        {"column not a number", {"@5;x;"}, "\nillegal column syntax: ;x;\n", ABORT},
        {"sign before $ in the column", {"@5;+$;", "i1"}, "\nillegal column syntax: ;+$;\n",
         ABORT},
        {"sign before c", {"@5;+c;"}, "\nillegal column syntax: ;+c;\n", ABORT},
        {"no ';' after the column", {"@5;5"}, "\nillegal column syntax: ;5\n", ABORT},
        {"no ';' after a centring column", {"@5;c"}, "\nillegal column syntax: ;c\n", ABORT},
        {"position while positions are not allowed", {"ab@1;1;x"},
         "\n\nNo positions allowed: @1;1;x\n\n", ABORT, "ab", {"-N"}},
        {"input field where only read-only fields are allowed", {"%#3d%5s", "I1"},
         "\n illegal syntax: Only Read-Only fields allowed: %5s\n", ABORT, "  1", {"-R"}},
        {"unknown start attribute", {"^Qx"}, "\nIllegal start attribute 'Q' : ^Qx", EXIT255},
        {"unknown end attribute", {"~Qx"}, "\nIllegal end attribute 'Q' : ~Qx", ABORT},
        {"a lone backslash at the end", {"abc\\"},
         "\nescape without a character at the end of the template: \\\n", EXIT255, "abc"},
    });
}

// Positions count from 1, so 0 is as far off the screen as row 25 or column 81, the first values
// past the 80x24 limits. The message gives the computed position, not the text of the template.
TEST(TemplateErrors, PositionsOffTheScreen)
{
    // The arithmetic behind the rows: column 5 with -5 gives 0; 100 characters centred in 80
    // columns start at (80 - 100) / 2 = -10; from row 1, adding 2147483647 gives 2147483648, which
    // does not fit a 32-bit int, so the sum must be formed in a wider type. A number with too many
    // digits is held at 1000000 instead of wrapping round to something that might lie on the
    // screen.
    check({
        {"row 25", {"@25;1;x"}, "\nposition 25;1 outside the 80x24 screen: @25;1;x\n", EXIT255},
        {"row 0", {"@0;5;"}, "\nposition 0;5 outside the 80x24 screen: @0;5;\n", EXIT255},
        {"column 81", {"@1;81;"}, "\nposition 1;81 outside the 80x24 screen: @1;81;\n", EXIT255},
        {"column 0 by a relative value", {"@5;5;@+0;-5;"},
         "\nposition 5;0 outside the 80x24 screen: @+0;-5;\n", EXIT255},
        {"huge numbers saturate", {"@99999999999999999999;1;"},
         "\nposition 1000000;1 outside the 80x24 screen: @99999999999999\n", EXIT255},
        {"from an argument", {"@$;1;", "i-2147483648"},
         "\nposition -2147483648;1 outside the 80x24 screen: @$;1;\n", EXIT255},
        {"relative to an argument at the limit", {"@+$;1;", "i2147483647"},
         "\nposition 2147483648;1 outside the 80x24 screen: @+$;1;\n", EXIT255},
        {"centring a text wider than the screen", {"@1;c;" + std::string(100, 'x')},
         "\nposition 1;-10 outside the 80x24 screen: @1;c;xxxxxxxxxx\n", EXIT255},
    });
}

// All of these abort, unlike the option errors in the next test. The specifier is read from left
// to right, so the message depends on where reading stops: %5.xs fails at the precision, %5+s at
// the type.
TEST(TemplateErrors, FieldSpecifier)
{
    // The missing-precision message quotes what follows the type letter, abc in the first row, and
    // a single blank when nothing follows. A specifier that breaks off with no type, %5, also gets
    // a blank before its quote.
    check({
        {"preset float without precision", {"%*8fabc", "f1"},
         "\nfieldef - float/double field requires precision: abc\n", ABORT},
        {"float without precision, not preset, at the end", {"%8F", "D1"},
         "\nfieldef - float/double field requires precision:  \n", ABORT},
        // Nothing of the field is drawn, so the cursor does not go to it.
        {"preset width 0 after a position", {"@4;5;%*0s", "cx"},
         "\nfieldef - illegal field width specifier: " + sp(9) + "%*0s\n", ABORT},
        {"width 0", {"%0s"}, "\nfieldef - illegal field width specifier: " + sp(9) + "%0s\n",
         ABORT},
        {"no width", {"%s"}, "\nfieldef - illegal field width specifier: " + sp(9) + "%s\n",
         ABORT},
        {"negative width", {"%-5s"},
         "\nfieldef - illegal field width specifier: " + sp(7) + "%-5s\n", ABORT},
        {"wider than the screen", {"%81s"},
         "\nfieldef - illegal field width specifier: " + sp(9) + "%81s\n", ABORT},
        {"point without a number", {"%5.xs"},
         "\nfieldef - illegal precision specifier: " + sp(8) + "%5.xs\n", ABORT},
        {"a precision the field's buffer cannot hold", {"%*2.26d", "I1"},
         "\nfieldef - illegal precision specifier: " + sp(10) + "%*2.26d\n", ABORT},
        {"a float precision the buffer cannot hold", {"%*2.23f", "f1"},
         "\nfieldef - illegal precision specifier: " + sp(10) + "%*2.23f\n", ABORT},
        {"sign before the type", {"%5+s"}, "\nfieldef - illegal field definition: %5+s\n", ABORT},
        // "%d" reads the signed precision; its sign then stops the specifier.
        {"a signed precision", {"%5.-2d", "I1"}, "\nfieldef - illegal field definition: %5.-2d\n",
         ABORT},
        {"no type before a position", {"%5@1;1;"},
         "\nfieldef - illegal field definition: %5@1;1;\n", ABORT},
        {"no type at all", {"%5"}, "\nfieldef - illegal field definition:  %5\n", ABORT},
        {"the message shows the rest of the template", {"%5+s rest"},
         "\nfieldef - illegal field definition: %5+s rest\n", ABORT},
        // Letters of no type, whatever they once were.
        {"unknown letter q", {"%*5q"}, "\nfieldef - illegal field definition: %*5q\n", ABORT},
        {"unknown letter X", {"%*5X"}, "\nfieldef - illegal field definition: %*5X\n", ABORT},
        {"unknown letter Y", {"%*5Y"}, "\nfieldef - illegal field definition: %*5Y\n", ABORT},
        {"unknown letter b", {"%*5b"}, "\nfieldef - illegal field definition: %*5b\n", ABORT},
    });
}

// Errors in bounds, directories and lists, all ending with status 255. A bound is checked against
// the type that follows it, so the same <100 that suits a number is refused for a string.
TEST(TemplateErrors, Options)
{
    // Thirty characters for a field of width 1; the template and the expected message share the
    // constant so that they cannot drift apart.
    const std::string long_item(30, 'a');
    // The limits are tested with the first value that is too big: 2147483648 is one above the
    // largest int, 4294967296 one above the largest unsigned int, a slash and 127 letters make a
    // path of 128, and .abcdefghijk has 12 characters with its dot. In the LONGDIR row the length
    // comes from the variable's value, yet the message quotes the template with the name.
    check({
        {"signed bound", {"%*5>-1d"},
         "\ngetfspec - field data type not found: " + sp(7) + "%*5>-1d\n", EXIT255},
        {"maximum of a string", {"%*5<100s"},
         "\ngetfspec: string/barcode spec can't have max value: " + sp(6) + "%*5<100s\n",
         EXIT255},
        {"minimum of a string", {"%*5>1s"},
         "\ngetfspec - string/barcode spec can't have min value: " + sp(8) + "%*5>1s\n",
         EXIT255},
        {"unreadable maximum", {"%*5<zzd"},
         "\ngetfspec - illegal max specifier: " + sp(7) + "%*5<zzd\n", EXIT255},
        {"unreadable minimum", {"%*5>zzd"},
         "\ngetfspec - illegal min specifier: " + sp(7) + "%*5>zzd\n", EXIT255},
        {"a float maximum with no number", {"%*8.2<f", "f1"},
         "\ngetfspec - illegal max specifier: " + sp(9) + "%*8.2<f\n", EXIT255},
        {"a float minimum with no number", {"%*8.2>F", "D1"},
         "\ngetfspec - illegal min specifier: " + sp(9) + "%*8.2>F\n", EXIT255},
        {"maximum beyond 32 bits", {"%*5<2147483648d"},
         "\ngetfspec - illegal max specifier: " + sp(0) + "%*5<2147483648d\n", EXIT255},
        {"hex maximum beyond 32 bits", {"%*5<4294967296x"},
         "\ngetfspec - illegal max specifier: %*5<4294967296x\n", EXIT255},
        {"a bound after $ must be followed by an option or type", {"%*5<$5d", "i1"},
         "\ngetfspec - illegal specifier in field: %*5<$5\n", EXIT255},
        {"closing bracket without its list", {"%5]"},
         "\ngetfspec - illegal specifier in field: %5]\n", EXIT255},
        {"closing brace without its list", {"%5}"},
         "\ngetfspec - illegal specifier in field: %5}\n", EXIT255},
        {"empty directory list", {"%{}"}, "\ngetfspec - Empty directory list not allowed\n",
         EXIT255},
        {"unset variable", {"%{$NOSUCHVAR}"},
         "\ngetfspec:No environment variable set for NOSUCHVAR\n", EXIT255},
        {"unset variable before a path", {"%{$NOSUCHVAR/x/*.ps}"},
         "\ngetfspec:No environment variable set for NOSUCHVAR\n", EXIT255},
        {"variable name over 127 characters", {"%{$" + std::string(128, 'A') + "}"},
         "\ngetfspec - environment variable name too long: %{$" + std::string(128, 'A') +
             "}\n", EXIT255},
        {"path over 127 characters", {"%{/" + std::string(127, 'p') + "}"},
         "\ngetfspec - directory path too long: %{/" + std::string(127, 'p') + "}\n", EXIT255},
        {"a variable's value over 127 characters", {"%{$LONGDIR}"},
         "\ngetfspec - directory path too long: %{$LONGDIR}\n", EXIT255, "", {},
         {{"LONGDIR", "/" + std::string(127, 'd')}}},
        {"suffix over 11 characters", {"%{/tmp/*.abcdefghijk}"},
         "\ngetfspec - directory suffix too long: %{/tmp/*.abcdefghijk}\n", EXIT255},
        {"a list without items", {"%5[]"}, "\ngetfspec - list field has no items: %5[]\n",
         EXIT255},
        {"an open list without items", {"%5()"}, "\ngetfspec - list field has no items: %5()\n",
         EXIT255},
        {"a mask that drops every item", {"%*<4[a,b]", "I0"},
         "\ngetfspec - list field has no items: %*<4[a,b]\n", EXIT255},
        {"an item longer than the field's buffer", {"%1[" + long_item + "]", "I0"},
         "\ngetfspec - list item longer than the field: %1[" + long_item + "]\n", EXIT255},
    });
}

// The message quotes the list from where the bad item begins, blanks included: after the comma in
// "%[a, )" comes " )". An empty item is refused even at the end of a list, so a trailing comma is
// an error.
TEST(TemplateErrors, ListItems)
{
    // The first row passes no variable and still gets the list message, so a list is read before
    // its argument is looked for. The long item has 80 characters, one over the limit, and is
    // quoted in full.
    check({
        {"comma before the closing bracket", {"%[a,]xyz"},
         "\n\nnext_choice: Can not have empty list field : ]xyz\n", EXIT255},
        {"an item of spaces before the closing bracket", {"%[a, )"},
         "\n\nnext_choice: Can not have empty list field :  )\n", EXIT255},
        {"also when the width is given", {"%5[a,]", "I0"},
         "\n\nnext_choice: Can not have empty list field : ]\n", EXIT255},
        {"no closing bracket", {"%[a,b"},
         "\n\nnext_choice: List field item must have terminating ']': b\n", EXIT255},
        {"another escape sequence", {"%[\x1b(Bxyz]"},
         "\n\nnext_choice: Illegal escape sequence: \x1b(Bxyz]\n", EXIT255},
        {"ESC at the end of an item position", {"%[a, \x1b]"},
         "\n\nnext_choice: Illegal escape sequence:  \x1b]\n", EXIT255},
        {"an item over 79 characters", {"%[" + std::string(80, 'i') + "]"},
         "\n\nnext_choice: List field item longer than 79 characters: " +
             std::string(80, 'i') + "]\n", EXIT255},
        {"read-only list items are read the same way", {"%#[a,,]", "I0"},
         "\n\nnext_choice: Can not have empty list field : ]\n", EXIT255},
    });
}

// Read-only fields accept less than input fields: no directory lists, no ? ! or *, and ']' as the
// one closing bracket of a list. The quote starts at the '%', and with several forbidden signs the
// first is named, '!' in %#5!?d.
TEST(TemplateErrors, ReadOnly)
{
    // The modifier rows matter because the syntax resembles printf. There, n stores through a
    // pointer, h changes the type expected, and C leaves a 0 flag with s and a # flag with d
    // undefined, so these must be refused and not passed along. For width and precision 80 is the
    // first value over the limit, and nine minus signs are one flag too many.
    check({
        {"no type letter", {"%#123"}, "\nIllegal read only field specification, %#123\n",
         EXIT255},
        {"directory list", {"%#{/tmp}"}, "\nDirectory fields can not be read only!: %#{/tmp}\n",
         EXIT255},
        {"star", {"%#*5d", "I1"},
         "\nAttribute \"*\" not allowed for read only fields: %#*5d\n", EXIT255},
        {"the first of ? ! *", {"%#5!?d", "I1"},
         "\nAttribute \"!\" not allowed for read only fields: %#5!?d\n", EXIT255},
        {"X, a letter of no type", {"%#5X"}, "\nIllegal read only field specification, %#5X\n", EXIT255},
        {"b, a letter of no type", {"%#b"}, "\nIllegal read only field specification, %#b\n", EXIT255},
        {"closing bracket as the type", {"%#5)"},
         "\nField Type \")\" invalid for read only fields: %#5)\n", EXIT255},
        {"a list closed with )", {"%#[a,b)", "I0"},
         "\nRead only choice list must end with ']': %#[a,b)\n", EXIT255},
        {"a list closed with ) and a ] later", {"%#[a,b) x]", "I0"},
         "\nRead only choice list must end with ']': %#[a,b) x]\n", EXIT255},
        {"a width over 79", {"%#80d", "I1"}, "\nIllegal read only field specification, %#80d\n",
         EXIT255},
        {"a precision over 79", {"%#.80f", "f1"},
         "\nIllegal read only field specification, %#.80f\n", EXIT255},
        {"printf conversions are not modifiers", {"%#n5d", "I1"},
         "\nIllegal read only field specification, %#n5d\n", EXIT255},
        {"a second conversion is not a modifier", {"%#%5d", "I1"},
         "\nIllegal read only field specification, %#%5d\n", EXIT255},
        {"length modifiers are not modifiers", {"%#hd", "I1"},
         "\nIllegal read only field specification, %#hd\n", EXIT255},
        {"a zero flag is no string modifier", {"%#05s", "sab"},
         "\nIllegal read only field specification, %#05s\n", EXIT255},
        {"# is no decimal modifier", {"%##5d", "I1"},
         "\nIllegal read only field specification, %##5d\n", EXIT255},
        // Eight flags are the most.
        {"nine flags", {"%#---------5d", "I1"},
         "\nIllegal read only field specification, %#---------5d\n", EXIT255},
    });
}

// Kinds must match exactly: an unsigned field refuses a pointer to int although both have the same
// size. A value bound to '$' is taken before the field's own variable, so %*5<$d expects an int
// first and then the pointer.
TEST(TemplateErrors, Arguments)
{
    // A field of width 5 needs 6 bytes, five characters and the terminating zero, so c5: is one
    // short. The quote stops after 20 characters: %*5d and 16 blanks, which is why the x at the
    // end of the last template does not appear.
    check({
        {"missing variable", {"%*5d"},
         "\nform argument error: missing a pointer to int for: %*5d\n", EXIT255},
        {"wrong kind", {"%*5d", "L1"},
         "\nform argument error: expected a pointer to int for: %*5d\n", EXIT255},
        {"null pointer", {"%*5d", "nI"},
         "\nform argument error: null instead of a pointer to int for: %*5d\n", EXIT255},
        {"a long field takes a long", {"%*5l", "I1"},
         "\nform argument error: expected a pointer to long for: %*5l\n", EXIT255},
        {"a float field takes a float", {"%*5.1f", "D1"},
         "\nform argument error: expected a pointer to float for: %*5.1f\n", EXIT255},
        {"a hex field takes an unsigned", {"%*5x", "I1"},
         "\nform argument error: expected a pointer to unsigned int for: %*5x\n", EXIT255},
        {"a choice list takes an int", {"%*[a,b]", "c8:"},
         "\nform argument error: expected a pointer to int for: %*[a,b]\n", EXIT255},
        {"a string field takes a char array", {"%*5s", "sabc"},
         "\nform argument error: expected a char array for: %*5s\n", EXIT255},
        {"a string field's array holds width + 1", {"%*5s", "c5:ab"},
         "\nform argument error: char array of 5 bytes, field needs 6, for: %*5s\n", EXIT255},
        {"an open list's array holds width + 1", {"%*5(a,b)", "c5:"},
         "\nform argument error: char array of 5 bytes, field needs 6, for: %*5(a,b)\n",
         EXIT255},
        {"missing position argument", {"@$;1;"},
         "\nform argument error: missing an int for: @$;1;\n", EXIT255},
        {"position argument of the wrong kind", {"@1;$;", "d1"},
         "\nform argument error: expected an int for: @1;$;\n", EXIT255},
        {"an int bound takes an int", {"%*5<$d", "d3", "I1"},
         "\nform argument error: expected an int for: %*5<$d\n", EXIT255},
        {"a double bound takes no pointer", {"%*5.1<$F", "D3", "D1"},
         "\nform argument error: expected a double for: %*5.1<$F\n", EXIT255},
        {"read-only int", {"%#5d", "sabc"},
         "\nform argument error: expected a pointer to int for: %#5d\n", EXIT255},
        {"read-only string", {"%#s", "I1"},
         "\nform argument error: expected a string for: %#s\n", EXIT255},
        {"read-only choice", {"%#[a]"},
         "\nform argument error: missing a pointer to int for: %#[a]\n", EXIT255},
        {"the message shows 20 characters", {"%*5d                  x"},
         "\nform argument error: missing a pointer to int for: %*5d                \n",
         EXIT255},
    });
}

TEST(TemplateErrors, FieldsBeforeTheErrorArePainted)
{
    // The scan stops at the error; what came before it has reached the
    // terminal because standard output was flushed first.
    check({
        {"two fields, then an error", {"@2;3;Name ^R%*5s~R %*[a,b]@x;", "c8:ab", "I1"},
         "\nillegal row syntax: @x;\n", ABORT, "<1;2>Name <MR>ab   <ME> [B]"},
    });
}

}  // namespace
