// SPDX-License-Identifier: MIT
// Field validation on a pseudo-terminal: what each text typed into a field
// stores on accept, or which message refuses it (on the status line, in
// normal video, the cursor back on the field's first cell). Numbers whose
// digits do not fit 32 bits get the range message, never a wrapped value.
#include "test_form.h"

using namespace formtest;

namespace {

// One row of a validation table. Each test builds rows and hands them one by one to check(), which
// runs the form driver afresh for every row. An empty message means the text must be accepted, and
// any other message means it must be refused with exactly that text.
struct ValidCase {
    const char *what;
    // Arguments follow in the order the template uses them: in "%5>$<$d" with i-5, i5, I9 the two
    // $ limits come first, then the variable, which starts at 9.
    std::vector<std::string> args;   // template and arguments
    // Typed without the final CR, which check() adds. With "" nothing is typed, so a field marked
    // * submits its preset and one without * submits a blank.
    std::string typed;               // into the first field
    // In a refusal row this repeats the starting value: "-1 2" typed over I9 must leave I9.
    std::string stored;              // the variable's record line, or ""
    std::string message;             // the refusal on row 0, or ""
};

// Runs one row in its own driver process. The exit status is 0 on both paths, so the result in the
// record tells them apart: 0 for an accepted form, -1 for one left after a refusal. A failed
// ASSERT returns from this function only, and the caller's loop goes on to the next row.
void check(const ValidCase &c)
{
    SCOPED_TRACE(c.what);
    rig::Pty p(drv(c.args));
    ASSERT_TRUE(ready(p));
    ASSERT_TRUE(keys(p, c.typed));
    p.type("\r");
    if (c.message.empty()) {
        EXPECT_EQ(p.wait_exit(), 0) << p.screen();
        EXPECT_EQ(out_of(p), rec(0, {c.stored}));
        return;
    }
    // The refusal must be fully drawn before the row and the cursor are read.
    ASSERT_TRUE(p.wait_idle());
    EXPECT_EQ(p.row(0), c.message);
    // The rig counts from 0, so row 2, column 0 is the template's @3;1. A refusal row must
    // therefore start its field right there, with no label before it.
    EXPECT_EQ(p.cursor_row(), 2);
    EXPECT_EQ(p.cursor_col(), 0);
    EXPECT_FALSE(p.cell(0, 0).reverse);
    // The refused form is still waiting for keys; ^E leaves it so that the driver can write its
    // record and exit.
    p.type(CTRL_E);
    EXPECT_EQ(p.wait_exit(), 0);
    // Refused: the variable keeps its value.
    EXPECT_EQ(out_of(p), rec(-1, {c.stored}));
}

// Field templates start at row 3, column 1; fields in reverse video prove
// the messages are not.
TEST(FormValid, Integers)
{
    const std::string integer = "Illegal character - Integer field!!";
    // In width 5 the sign takes a column, hence 99999 but -9999. The preset 123456 has six digits
    // and passes only because its template raises the maximum to 200000.
    const std::vector<ValidCase> cases = {
        {"blanks around the number", {"@3;1;^R%5d", "I9"}, "  -12", "I-12", ""},
        {"a plus sign", {"@3;1;^R%5d", "I9"}, "+7", "I7", ""},
        {"an embedded blank", {"@3;1;^R%5d", "I9"}, "-1 2", "I9", "Field can not have embedded blanks"},
        {"a sign after a digit", {"@3;1;^R%5d", "I9"}, "1-2", "I9", integer},
        {"two signs", {"@3;1;^R%5d", "I9"}, "+-2", "I9", integer},
        {"a sign alone", {"@3;1;^R%5d", "I9"}, "-", "I9", integer},
        {"blank, optional: the no-value marker", {"@3;1;^R%5d", "I9"}, "", "I-2147483648", ""},
        {"blank, required", {"@3;1;^R%!5d", "I9"}, "", "I9", "Field can not be blank!!"},
        {"below a $ minimum", {"@3;1;^R%5>$<$d", "i-5", "i5", "I9"}, "-6", "I9", "Value must be at least -5"},
        {"above a $ maximum", {"@3;1;^R%5>$<$d", "i-5", "i5", "I9"}, "6", "I9", "Value must be at most 5"},
        {"the default maximum of width 5", {"@3;1;^R%5d", "I9"}, "99999", "I99999", ""},
        {"the default minimum of width 5", {"@3;1;^R%5d", "I9"}, "-9999", "I-9999", ""},
        {"a preset value past the width is converted whole", {"@3;1;^R%*5<200000d", "I123456"}, "", "I123456", ""},
        {"long", {"@3;1;^R%8l", "L9"}, "-1234567", "L-1234567", ""},
        {"long blank: the no-value marker", {"@3;1;^R%8l", "L9"}, "", "L-2147483648", ""},
    };
    for (const ValidCase &c : cases)
        check(c);
}

// The fields are wide enough to type numbers past 32 bits. Cut to 32 bits, 99999999999 would
// become 1215752191, which lies inside the limits and would be stored without a message. The rows
// of 23 digits do not fit 64 bits either, so a wider integer alone would not catch them.
TEST(FormValid, IntegersBeyondThirtyTwoBitsAreOutOfRange)
{
    // The smallest int tried is -2147483647, because -2147483648 is what a blank field stores.
    const std::vector<ValidCase> cases = {
        {"int: the largest", {"@3;1;%12d", "I9"}, "2147483647", "I2147483647", ""},
        {"int: the smallest", {"@3;1;%12d", "I9"}, "-2147483647", "I-2147483647", ""},
        {"int: one above", {"@3;1;%12d", "I9"}, "2147483648", "I9", "Value must be at most 2147483647"},
        {"int: far above", {"@3;1;%12d", "I9"}, "99999999999", "I9", "Value must be at most 2147483647"},
        {"int: far below", {"@3;1;%12d", "I9"}, "-99999999999", "I9", "Value must be at least -2147483648"},
        {"int: beyond 64 bits", {"@3;1;%24d", "I9"}, "-99999999999999999999999", "I9",
         "Value must be at least -2147483648"},
        {"long: one above", {"@3;1;%12l", "L9"}, "2147483648", "L9", "Value must be at most 2147483647"},
        {"long: beyond 64 bits", {"@3;1;%24l", "L9"}, "99999999999999999999999", "L9",
         "Value must be at most 2147483647"},
        // The hexadecimal limits are unsigned; the message shows them as
        // signed numbers, so the default maximum 0xffffffff reads -1.
        {"hex: the largest", {"@3;1;%10x", "U9"}, "ffffffff", "U4294967295", ""},
        {"hex: one above", {"@3;1;%10x", "U9"}, "100000000", "U9", "Value must be at most FFFFFFFF"},
        {"hex: beyond 64 bits", {"@3;1;%20x", "U9"}, "fffffffffffffffffff", "U9", "Value must be at most FFFFFFFF"},
    };
    for (const ValidCase &c : cases)
        check(c);
}

TEST(FormValid, Hexadecimal)
{
    // Read as signed, ffffffff would be -1 and pass the maximum 2147483647. The limits are given
    // in decimal but shown in hexadecimal: i16 appears as 10, and f, which is 15, falls below it.
    const std::vector<ValidCase> cases = {
        {"lower case", {"@3;1;%8x", "U9"}, "ff", "U255", ""},
        {"upper case", {"@3;1;%8x", "U9"}, "FF", "U255", ""},
        {"blank: the no-value marker", {"@3;1;%8x", "U9"}, "", "U2147483648", ""},
        {"compared unsigned with the maximum", {"@3;1;%8<$x", "i2147483647", "U9"}, "ffffffff", "U9",
         "Value must be at most 7FFFFFFF"},
        {"compared unsigned with the minimum", {"@3;1;%8>$x", "i16", "U9"}, "f", "U9",
         "Value must be at least 10"},
        {"an embedded blank", {"@3;1;%8x", "U9"}, "f f", "U9", "Field can not have embedded blanks"},
    };
    for (const ValidCase &c : cases)
        check(c);
}

TEST(FormValid, RealNumbers)
{
    const std::string real = "Illegal character - Real number field!!";
    // A float is rounded to the field's decimals for the comparison only, and stored unrounded.
    // With two decimals 0.996 scales to 99.6, rounds to 100 and meets the minimum 1.00; with one
    // decimal -0.05 scales to -0.5, rounds to -1 and falls below 0. A double is not rounded, so
    // 0.996 is refused. Limits in messages are padded to the field's width, which explains the
    // runs of blanks.
    const std::vector<ValidCase> cases = {
        {"a leading point", {"@3;1;^R%8.2f", "f9"}, ".5", "f0.5", ""},
        {"a sign and a leading point", {"@3;1;^R%8.2f", "f9"}, "-.5", "f-0.5", ""},
        {"two points", {"@3;1;^R%8.2f", "f9"}, "1.2.3", "f9", real},
        {"a point alone", {"@3;1;^R%8.2f", "f9"}, ".", "f9", real},
        {"float blank: the no-value marker", {"@3;1;^R%8.2f", "f9"}, "", "f-3.40282347e+38", ""},
        {"double blank: the no-value marker", {"@3;1;^R%8.2F", "D9"}, "", "D-3.4028234663852886e+38", ""},
        {"float compared at its precision: 0.996 is 1.00", {"@3;1;^R%8.2>$f", "d1", "f9"}, "0.996",
         "f0.995999992", ""},
        {"double compared directly", {"@3;1;^R%8.2>$F", "d1", "D9"}, "0.996", "D9",
         "Value must be at least     1.00"},
        {"float -0.04 rounds to the minimum 0.0", {"@3;1;^R%6.1>$f", "d0", "f9"}, "-0.04", "f-0.0399999991", ""},
        {"float -0.05 rounds below it", {"@3;1;^R%6.1>$f", "d0", "f9"}, "-0.05", "f9",
         "Value must be at least    0.0"},
        {"float above the maximum at its precision", {"@3;1;^R%6.1<$f", "d1.5", "f9"}, "1.56", "f9",
         "Value must be at most    1.5"},
        {"precision 0: 0.4 is 0, below a minimum of 1", {"@3;1;^R%5.0>1f", "f9"}, "0.4", "f9",
         "Value must be at least     1"},
        {"precision 0: 0.5 is 1, the minimum", {"@3;1;^R%5.0>1f", "f9"}, "0.5", "f0.5", ""},
        {"double", {"@3;1;^R%10.3F", "D9"}, "-123.456", "D-123.456", ""},
        {"double above the default maximum", {"@3;1;^R%6.1F", "D9"}, "123456", "D9",
         "Value must be at most 9999.9"},
    };
    for (const ValidCase &c : cases)
        check(c);
}

// The precision-scaled bounds of a wide float field pass the 32-bit range;
// the comparison still holds the field to them.
TEST(FormValid, WideFloatFieldsKeepTheirBounds)
{
    // With two decimals the limit 25000000 scales to 2500000000, above the largest int,
    // 2147483647.
    const std::vector<ValidCase> cases = {
        {"above a $ maximum", {"@3;1;%12.2<$f", "d25000000", "f9"}, "99999999", "f9",
         "Value must be at most  25000000.00"},
        {"below a $ minimum", {"@3;1;%12.2>$f", "d-25000000", "f9"}, "-99999999", "f9",
         "Value must be at least -25000000.00"},
        {"above the default maximum", {"@3;1;%12.2f", "f9"}, "999999999999", "f9",
         "Value must be at most 999999999.99"},
        {"a large value inside the bounds", {"@3;1;%12.2<$f", "d25000000", "f9"}, "20000000", "f20000000", ""},
    };
    for (const ValidCase &c : cases)
        check(c);
}

// The limit in the message is 42 nines held as a double, which rounds to about 1e42. 1e40 lies
// below that, so comparing with the default maximum alone would let it through.
TEST(FormValid, FloatBeyondWhatAFloatHoldsIsOutOfRange)
{
    // A wide field's default maximum exceeds the largest float.
    check({"1e40 in a float field", {"@3;1;%42.0f", "f9"}, "1" + std::string(40, '0'), "f9",
           "Value must be at most 1000000000000000044885712678075916785549312"});
    // These 39 digits are the largest float exactly, so the range includes its end.
    check({"the largest float is taken", {"@3;1;%42.0f", "f9"},
           "340282346638528859811704183484516925440", "f3.40282347e+38", ""});
}

TEST(FormValid, TextAndLists)
{
    // Each text buffer is one larger than its field, as c7 for width 6, which leaves room for the
    // ending NUL. List items count from 0, so "y" picks yes and stores 1. An open list stores text
    // in upper case, even when it matches no item.
    const std::vector<ValidCase> cases = {
        {"text: leading blanks dropped, padded to the width", {"@3;1;%6s", "c7:"}, "  abc", str("abc   "), ""},
        {"text: blank", {"@3;1;%6s", "c7:old"}, "", str("      "), ""},
        {"choice: the item's number", {"@3;1;%[no,yes]", "I0"}, "y", "I1", ""},
        {"open list: the first word", {"@3;1;%*12(x)", "c13:hello world"}, "", str("HELLO"), ""},
        {"open list: any text", {"@3;1;%5(ab)", "c6:"}, "zz", str("ZZ"), ""},
    };
    for (const ValidCase &c : cases)
        check(c);
}

}  // namespace
