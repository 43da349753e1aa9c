// SPDX-License-Identifier: MIT
// writeterm and move_to, called directly with standard output caught in
// memory: what they send is exactly what tputs and tgoto would have sent,
// whether a string goes straight into the stream or through tputs, and
// whether an address is sent for the first time or kept from before.
#include <gtest/gtest.h>

#include <termcap.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "form/form_priv.h"

namespace {

// Standard output goes into memory while the object lives.
class Catch {
public:
    Catch()
    {
        saved_ = stdout;
        stdout = open_memstream(&buf_, &len_);
    }
    ~Catch()
    {
        if (stdout != saved_)
            take();
        free(buf_);
    }
    std::string take()
    {
        fclose(stdout);
        stdout = saved_;
        std::string s(buf_, len_);
        free(buf_);
        buf_ = nullptr;
        len_ = 0;
        return s;
    }

private:
    FILE *saved_;
    char *buf_ = nullptr;
    size_t len_ = 0;
};

std::string *sink;
int to_sink(int c)
{
    *sink += static_cast<char>(c);
    return c;
}

// What tputs sends for s, every byte through its output routine.
std::string through_tputs(const char *s)
{
    std::string out;
    sink = &out;
    tputs(s, 1, to_sink);
    return out;
}

std::string sent_by_writeterm(const char *s)
{
    Catch c;
    writeterm(s);
    return c.take();
}

std::string sent_by_move_to(int row, int col)
{
    Catch c;
    move_to(row, col);
    return c.take();
}

// The table points into this, as initform leaves it pointing into the area.
char cm_area[64];

void load_cm(const char *cm)
{
    strcpy(cm_area, cm);
    fm.cm = cm_area;
}

TEST(Writeterm, SendsWhatTputsSends)
{
    const char *cases[] = {
        "abc", "\033[H\033[2J", "a$b", "$", "x$<y", "$<5>z", "a$<3*>b", "\033[1m$<2/>", "50abc",
        "%d", "2*x",
    };
    for (const char *s : cases) {
        SCOPED_TRACE(s);
        EXPECT_EQ(sent_by_writeterm(s), through_tputs(s));
    }
    EXPECT_EQ(sent_by_writeterm(""), "");
    EXPECT_EQ(sent_by_writeterm(nullptr), "");
}

// The delays of one string are cut to a second in all; below that every
// delay is the entry's own.
TEST(Writeterm, DelaysOfAStringAreCappedAtOneSecond)
{
    const struct {
        const char *cap, *as;
    } cases[] = {
        {"a$<999999999*/>b", "a$<1000*/>b"},
        {"$<99999999999999999999>", "$<1000>"},
        {"$<600>x$<600.5*>y$<7>", "$<600>x$<400.5*>y$<0>"},
        {"$<1000>", "$<1000>"},
        {"$<999.9/>", "$<999.9/>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cap);
        EXPECT_EQ(sent_by_writeterm(c.cap), through_tputs(c.as));
    }
}

// Each address, the first time and every time after, is tgoto's for that
// position (0-based, column first), whatever the style of `cm`: terminfo
// parameters in either order, with "%%", with a delay, with what only
// tparm reads (a second %i, a %i after a parameter, widths, arithmetic);
// termcap escapes, among them "%." bytes that make tgoto step past a
// control character. Row and column 0 (one before the screen's first) are
// among the positions, and enough are visited to fill the kept table, so
// the ones past it are sent as well.
TEST(MoveTo, EveryAddressIsTgotosOwnFirstAndAgain)
{
    const char *cms[] = {
        "\033[%i%p1%d;%p2%dH",
        "\033[%i%d;%dH",
        "\033=%+ %+ ",
        "\033[%i%p1%d;%p2%dH$<5>",
        "\033Y%.%.",
        "<%d;%d>",
        "\033[%p2%d;%p1%dR",
        "%%%p1%d%%%p2%d%%",
        "\033[%i%i%p1%d;%p2%dH",
        "\033[%p1%d;%i%p2%dH",
        "\033[%i%p1%02d;%p2%03dH",
        "\033[%i%p1%d;%p2%{1}%+%dH",
    };
    for (const char *cm : cms) {
        SCOPED_TRACE(cm);
        load_cm(cm);
        for (int pass = 0; pass < 3; pass++)
            for (int row = 0; row <= 24; row++)
                for (int col = 0; col <= 80; col += (row % 3) + 1) {
                    const std::string want = through_tputs(tgoto(fm.cm, col - 1, row - 1));
                    ASSERT_EQ(sent_by_move_to(row, col), want)
                        << "pass " << pass << ", row " << row << ", column " << col;
                }
    }
}

// A kept address belongs to the `cm` it came from: another entry loaded
// into the same place gives its own addresses from the first move on.
TEST(MoveTo, AnotherCmInTheSamePlaceIsNotServedOldAddresses)
{
    load_cm("\033[%i%p1%d;%p2%dH");
    EXPECT_EQ(sent_by_move_to(5, 7), "\033[5;7H");
    EXPECT_EQ(sent_by_move_to(5, 7), "\033[5;7H");
    load_cm("<%d;%d>");
    EXPECT_EQ(sent_by_move_to(5, 7), "<4;6>");
    load_cm("\033[%i%p1%d;%p2%dH");
    EXPECT_EQ(sent_by_move_to(5, 7), "\033[5;7H");
    fm.cm = nullptr;
    EXPECT_EQ(sent_by_move_to(5, 7), "");
}

}  // namespace
