// SPDX-License-Identifier: MIT
// writeterm and move_to, called directly with standard output caught in
// memory: what they send is exactly what tputs and tgoto would have sent,
// whether a string goes straight into the stream or through tputs, and
// whether an address is sent for the first time or kept from before. The
// screen model's primitives on real entries (the build's TERMINFO): the
// bytes each sequence of calls sends.
#include <gtest/gtest.h>

#include <termcap.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "form/form_priv.h"
#include "rig/rig.h"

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

// ---- the screen model ---------------------------------------------------------

struct ModelCase {
    const char *what;
    const char *term;
    std::function<void()> calls;   // after term_clear()
    std::string sent;              // after the clear
};

void text(const char *s) { term_text(s, strlen(s), static_cast<int>(strlen(s))); }

TEST(ScreenModel, EachCallSendsOnlyWhatChangesTheScreen)
{
    const std::string E = "\x1b";
    std::vector<ModelCase> cases = {
        {"no move to where the clear left the cursor", "xterm", [] { term_move(1, 1); }, ""},
        {"no move to where text left it", "xterm", [] { term_move(3, 1); text("ab"); term_move(3, 3); },
         "\n\nab"},
        {"right: the parameterised step", "xterm", [] { term_move(1, 5); }, E + "[4C"},
        {"down one: the single step", "xterm", [] { term_move(2, 1); }, "\n"},
        {"left two: single steps", "xterm", [] { term_move(3, 10); text("abc"); term_move(3, 11); },
         "\n\n" + E + "[9Cabc\b\b"},
        {"back to column 1: cr", "xterm", [] { term_move(3, 40); text("x"); term_move(3, 1); },
         E + "[3;40Hx\r"},
        {"far: the address", "xterm", [] { term_move(20, 60); }, E + "[20;60H"},
        {"up one on tmux: its own up", "tmux-256color", [] { term_move(5, 1); term_move(4, 1); },
         "\n\n\n\n" + E + "M"},
        {"marker: a step right is nd", "marker", [] { term_move(1, 2); }, "<ND>"},
        {"a padded count: tgoto's own step", "marker-padstep", [] { term_move(1, 6); }, "<RI 5>"},
        {"marker: no cr, the address", "marker", [] { term_move(3, 9); text("x"); term_move(3, 1); },
         "<2;8>x<2;0>"},
        {"after term_unknown the address again", "xterm", [] { term_unknown(); term_move(1, 1); },
         E + "[1;1H"},
        {"move_to always sends", "xterm", [] { move_to(1, 1); move_to(1, 1); }, E + "[1;1H" + E + "[1;1H"},
        {"attributes wait for text, not switched around moves", "xterm",
         [] {
             term_attr(A_REVERSE);
             term_move(2, 2);
             term_attr(0);
             term_move(3, 3);
             term_attr(A_REVERSE);
             text("x");
             term_move(4, 4);
             text("y");
         },
         "\n" + E + "[C\n" + E + "[C" + E + "[7mx\ny"},
        {"a bit added: only that bit", "xterm",
         [] { term_attr(A_REVERSE); text("a"); term_attr(A_REVERSE | A_BOLD); text("b"); },
         E + "[7ma" + E + "[1mb"},
        {"a bit off: me and the rest again", "xterm",
         [] { term_attr(A_REVERSE | A_BOLD); text("a"); term_attr(A_BOLD); text("b"); },
         E + "[1m" + E + "[7ma" + E + "[0m" + E + "[1mb"},
        {"marker without ms: attributes off before a move", "marker",
         [] { term_attr(A_BOLD); text("a"); term_move(5, 5); text("b"); },
         "<MD>a<ME><4;4><MD>b"},
        {"plain blanks on a blank row: a move", "xterm", [] { term_move(5, 1); term_blanks(10); text("x"); },
         "\n\n\n\n" + E + "[10Cx"},
        {"reverse blanks: rp", "xterm", [] { term_attr(A_REVERSE); term_move(5, 1); term_blanks(20); },
         "\n\n\n\n" + E + "[7m " + E + "[19b"},
        {"plain blanks after text on a blank row: a move", "xterm",
         [] { term_move(5, 1); text("ab"); term_blanks(10); text("x"); }, "\n\n\n\nab" + E + "[10Cx"},
        {"a long run of blanks inside a text: rp", "xterm",
         [] { term_attr(A_REVERSE); term_move(5, 1); text("a            b"); },
         "\n\n\n\n" + E + "[7ma " + E + "[11bb"},
        {"no clear after the text on a row written top down", "xterm",
         [] { term_move(4, 1); text("x"); term_clear_eol(); term_move(6, 1); term_clear_eol(); }, "\n\n\nx\n\n\b"},
        {"a text that wraps: nothing known blank after it", "xterm",
         [] { term_move(4, 75); text("0123456789"); term_move(5, 1); term_clear_eol(); },
         E + "[4;75H0123456789" + E + "[5;1H" + E + "[K"},
        {"reverse blanks without rp: spaces", "linux",
         [] { term_attr(A_REVERSE); term_move(5, 1); term_blanks(8); },
         "\n\n\n\n" + E + "[7m" + std::string(8, ' ')},
        {"plain blanks over text without rp: ec and a move", "linux",
         [] { term_move(5, 1); text("0123456789012345678901"); term_move(5, 1); term_blanks(20); },
         "\n\n\n\n0123456789012345678901\r" + E + "[20X" + E + "[20C"},
        {"a few blanks: spaces", "xterm", [] { term_move(5, 1); text("abc"); term_move(5, 1); term_blanks(3); },
         "\n\n\n\nabc\r   "},
        {"no clear of what the clear cleared", "xterm",
         [] { term_move(4, 1); term_clear_eol(); term_clear_eos(); }, "\n\n\n"},
        {"a clear of a row with text", "xterm",
         [] { term_move(4, 1); text("x"); term_move(4, 1); term_clear_eol(); }, "\n\n\nx\b" + E + "[K"},
        {"after cd the rows below are blank", "xterm",
         [] {
             term_move(4, 1);
             text("x");
             term_unknown();
             term_move(4, 2);
             term_clear_eos();
             term_move(5, 1);
             term_clear_eol();
         },
         "\n\n\nx" + E + "[4;2H" + E + "[J\n\b"},
    };
    // A long run of blanks inside a text is found wherever it lies: the
    // shortest at every offset from the text's start (plain, on a blank
    // row: a move over it), and in reverse (rp) at the text's end, after a
    // short run, beside another; a short one stays spaces.
    const std::string rp6 = " " + E + "[5b";
    const std::vector<std::pair<std::string, std::string>> runs = {
        {"ab    c      ", "ab    c" + rp6},
        {"a      b      c", "a" + rp6 + "b" + rp6 + "c"},
        {"a    bcdefgh", "a    bcdefgh"},
        {"           ", " " + E + "[10b"},
    };
    for (int k = 0; k <= 5; k++)
        cases.push_back({"blanks after a text of each length", "xterm",
                         [k] { term_move(5, 1); text((std::string(k, 'x') + "     y").c_str()); },
                         "\n\n\n\n" + std::string(k, 'x') + E + "[5Cy"});
    for (const auto &r : runs)
        cases.push_back({"blanks inside a text", "xterm",
                         [t = r.first] { term_attr(A_REVERSE); term_move(5, 1); text(t.c_str()); },
                         "\n\n\n\n" + E + "[7m" + r.second});
    for (const ModelCase &c : cases) {
        SCOPED_TRACE(std::string(c.term) + ": " + c.what);
        setenv("TERMINFO", rig::terminfo_dir().c_str(), 1);
        setenv("TERM", c.term, 1);
        form_load_entry();
        term_attr(0);
        reset_attr(0);
        {
            Catch clear;
            term_clear();
        }
        Catch out;
        c.calls();
        EXPECT_EQ(out.take(), c.sent);
        term_attr(0);
        Catch off;
        reset_attr(0);
    }
}

}  // namespace

namespace {

std::string tgetstr_text(const char *id)
{
    const char *s = tgetstr(id, nullptr);
    return s && s != reinterpret_cast<const char *>(-1) ? s : "";
}

}  // namespace

// The strings (and `ms`) read from the entry's own table are tgetstr's
// (tgetflag's), name for name, on entries with and without the extended
// ones (arrows sent in application mode stored as their twins; xterm's
// page keys filled in).
TEST(LoadEntry, EveryStringIsTgetstrs)
{
    for (const char *term : {"xterm", "linux", "tmux-256color", "screen", "marker", "ansi-site"}) {
        SCOPED_TRACE(term);
        setenv("TERMINFO", rig::terminfo_dir().c_str(), 1);
        setenv("TERM", term, 1);
        form_load_entry();
        for (size_t k = 0; k < fm_ncaps; k++) {
            const fm_cap_t &c = fm_caps[k];
            std::string want = tgetstr_text(c.id);
            if (c.arrow && want.compare(0, 2, "\x1bO") == 0)
                want[1] = '[';
            if (want.empty() && (strcmp(c.id, "kN") == 0 || strcmp(c.id, "kP") == 0))
                continue;
            EXPECT_EQ(fm.*c.slot, want) << c.id;
        }
        for (size_t k = 0; k < term_ncaps; k++)
            EXPECT_EQ(form_term.*term_caps[k].slot, tgetstr_text(term_caps[k].id)) << term_caps[k].id;
        EXPECT_EQ(form_term.move_safe, tgetflag("ms") > 0);
    }
}
