// SPDX-License-Identifier: MIT
// The template language's small routines, called directly: next_choice,
// listlen, frmPeekAhead, to_caps, blankpad, the default bounds, and the
// list building and bounds of getfspec on a record of its own (no terminal
// is needed: nothing here paints). Template errors end the process, so
// their messages are tested through the driver (test_template_errors.cpp);
// here a hook that unwinds instead shows that whatever was allocated when
// an error struck is still reachable from the field list.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "form/form_priv.h"
#include "support/workdir.h"

#include <dirent.h>
#include <unistd.h>

namespace {

TEST(TemplateItems, NextChoiceReadsOneItem)
{
    struct Case {
        const char *in;
        const char *text;
        int len;
        const char *rest;   // where the parse position is left
    };
    const std::string text79(79, 'L');
    const std::string long79 = text79 + "]";
    const std::vector<Case> cases = {
        {"No,yes]", "No", 2, ",yes]"},
        {"yes]", "yes", 3, "]"},
        {"  red  , green ]", "red", 3, ", green ]"},
        {" green ]", "green", 5, "]"},
        {",b]", "", 0, ",b]"},
        {"   ,b]", "", 0, ",b]"},
        {"a)", "a", 1, ")"},
        {"a b ]", "a b", 3, "]"},
        {"\x1b$Bxyz]", "xyz", 3, "]"},
        {"  \x1b$@xyz ,", "xyz", 3, ","},
        {"a\x1b" "b]", "a\x1b" "b", 3, "]"},
        {"tab\t]", "tab\t", 4, "]"},
        {long79.c_str(), text79.c_str(), 79, "]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in);
        const char *p = c.in;
        int len = -1;
        char *t = next_choice(&p, &len);
        ASSERT_NE(t, nullptr);
        EXPECT_STREQ(t, c.text);
        EXPECT_EQ(len, c.len);
        EXPECT_STREQ(p, c.rest);
    }
    const char *none = nullptr;
    int len = -1;
    EXPECT_EQ(next_choice(&none, &len), nullptr);
    EXPECT_EQ(len, 0);
}

TEST(TemplateItems, NextChoiceBufferIsOverwrittenByTheNextCall)
{
    const char *p = "first,second]";
    int len;
    char *a = next_choice(&p, &len);
    p++;
    char *b = next_choice(&p, &len);
    EXPECT_EQ(a, b);
    EXPECT_STREQ(a, "second");
}

TEST(TemplateItems, ListlenIsTheLongestItem)
{
    struct Case {
        const char *in;
        int len;
    };
    const std::vector<Case> cases = {
        {"No,yes]", 3}, {"  red  , green ]", 5}, {"a,,b]", 1}, {"]", 0}, {")", 0},
        {"a)", 1},      {"\x1b$Bxyz,ab]", 3},    {"abc,de)x]", 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(listlen(c.in), c.len);
    }
    EXPECT_EQ(listlen(nullptr), 0);
}

TEST(TemplateItems, PeekAhead)
{
    const char *want = option_letters();
    const char *stop = "%@;+-";
    struct Case {
        const char *in;
        int ok;
        int at;   // offset the position moves to
    };
    const std::vector<Case> cases = {
        {"5<100s", 1, 1}, {"5+s", 0, 0}, {"5s%d", 1, 1}, {"", 0, 0},  {"12345", 0, 0},
        {"s", 1, 0},      {"%s", 0, 0},  {"9 ,:d", 1, 4}, {"@", 0, 0}, {"xyz+", 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in);
        const char *p = c.in;
        EXPECT_EQ(frmPeekAhead(&p, want, stop), c.ok);
        EXPECT_EQ(p - c.in, c.at);
    }
}

TEST(TemplateItems, ToCapsAndBlankpad)
{
    char s[] = "a1b-Z \xe9z";
    EXPECT_EQ(to_caps(s), s);
    EXPECT_STREQ(s, "A1B-Z \xe9Z");

    struct Case {
        const char *in;
        int size;
        const char *out;
    };
    const std::vector<Case> cases = {
        {"abc", 6, "abc  "}, {"abcdef", 4, "abc"}, {"", 1, ""}, {"", 3, "  "},
        {"ab", 3, "ab"},     {"abc", 3, "ab"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.in) + "/" + std::to_string(c.size));
        // Exactly `size` bytes on the heap: a write past them is caught.
        // A text longer than the buffer leaves it without a NUL.
        const size_t size = static_cast<size_t>(c.size);
        std::unique_ptr<char[]> buf(new char[size]);
        size_t n = std::min(strlen(c.in), size);
        memcpy(buf.get(), c.in, n);
        if (n < size)
            buf[n] = '\0';
        blankpad(buf.get(), c.size);
        EXPECT_STREQ(buf.get(), c.out);
    }
}

TEST(TemplateItems, DefaultBounds)
{
    EXPECT_EQ(field_minint(5), -9999);
    EXPECT_EQ(field_maxint(5), 99999);
    EXPECT_EQ(field_minint(1), 0);
    EXPECT_EQ(field_maxint(1), 9);
    EXPECT_EQ(field_maxint(10), 2147483647);
    EXPECT_EQ(field_minint(10), -999999999);
    EXPECT_EQ(field_minint(11), -2147483647 - 1);
    EXPECT_EQ(field_maxint(80), 2147483647);
    EXPECT_EQ(field_minint(80), -2147483647 - 1);

    EXPECT_DOUBLE_EQ(field_minflt(8, 2), -9999.99);
    EXPECT_DOUBLE_EQ(field_maxflt(8, 2), 99999.99);
    EXPECT_DOUBLE_EQ(field_minflt(4, 0), -999);
    EXPECT_DOUBLE_EQ(field_maxflt(4, 0), 9999);
    EXPECT_DOUBLE_EQ(field_minflt(4, 2), 0);        // w < p + 3
    EXPECT_DOUBLE_EQ(field_maxflt(4, 2), 9.99);
    EXPECT_DOUBLE_EQ(field_maxflt(3, 2), 0);        // w < p + 2
    EXPECT_DOUBLE_EQ(field_minflt(5, 2), -9.99);
    EXPECT_DOUBLE_EQ(field_maxflt(5, 1), 999.9);
}

// The powers of ten come from a table, not from the maths library; they are
// the very doubles pow gives, bit for bit, over the whole range and past it
// (infinity above, zero below). So no default bound and no comparison at a
// float field's precision moves.
TEST(TemplateItems, PowersOfTenArePowsOwn)
{
    for (int n = -400; n <= 400; n++) {
        const double want = pow(10.0, n), got = pow_ten(n);
        EXPECT_TRUE(got == want && std::signbit(got) == std::signbit(want))
            << "10^" << n << ": " << std::hexfloat << got << ", pow gives " << want;
    }
    for (int w = 1; w <= 103; w++)
        for (int p = 0; p <= 100; p++) {
            SCOPED_TRACE("width " + std::to_string(w) + ", precision " + std::to_string(p));
            const double lo = w < p + 3 ? 0
                              : p == 0  ? -(pow(10.0, w - 1) - 1)
                                        : -(pow(10.0, w - p - 2) - pow(10.0, -p));
            const double hi = w < p + 2 ? 0
                              : p == 0  ? pow(10.0, w) - 1
                                        : pow(10.0, w - p - 1) - pow(10.0, -p);
            ASSERT_EQ(field_minflt(w, p), lo);
            ASSERT_EQ(field_maxflt(w, p), hi);
        }
}

// A record as fieldef allocates it, for getfspec alone.
struct Rec {
    explicit Rec(int width)
    {
        rec = static_cast<fld_t *>(calloc(1, sizeof(fld_t) + fld_bufsize(width)));
        rec->width = width;
        list.first = list.last = rec;
    }
    ~Rec() { fldrelease(&list); }
    fldlist_t list{};
    fld_t *rec;
};

std::string ring(const fld_t *r)
{
    std::string out;
    const choice_t *c = r->choices;
    for (int i = 0; i < r->nchoice; i++, c = c->next) {
        EXPECT_EQ(c->next->prev, c);
        EXPECT_EQ(c->prev->next, c);
        EXPECT_EQ(c->mark, 0);
        out += (out.empty() ? "" : ",") + std::to_string(c->index) + ":" + c->text;
    }
    EXPECT_EQ(c, r->choices) << "the ring closes after nchoice nodes";
    return out;
}

TEST(TemplateItems, GetfspecBuildsChoiceRings)
{
    struct Case {
        const char *spec;   // getfspec starts at the bracket, just after "%"
        int32_t lmin, lmax;
        const char *ring;
        int cur;            // index of curchoice: the last node
        int type;           // after the closing bracket
    };
    const std::vector<Case> cases = {
        {"%[No,yes]", 0, 0, "0:NO,1:YES", 1, F_CHOICE},
        {"%[a,b,c]", 0, 5, "0:A,2:C", 2, F_CHOICE},
        {"%[a,b,c]", 5, 0, "0:A,1:C", 1, F_CHOICE},
        {"%[a,b,c]", 6, 0, "0:B,1:C", 1, F_CHOICE},
        {"%[a,b,c]", 0, 6, "1:B,2:C", 2, F_CHOICE},
        {"%[only]", 0, 0, "0:ONLY", 0, F_CHOICE},
        {"%(red,Green)", 0, 0, "0:RED,1:GREEN", 1, F_OPEN},
        {"%[a,b)", 0, 0, "0:A,1:B", 1, F_OPEN},
        {"%(a,b]", 0, 0, "0:A,1:B", 1, F_CHOICE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.spec);
        Rec r(10);
        r.rec->lmin = c.lmin;
        r.rec->lmax = c.lmax;
        int mn = 0, mx = 0, code = -1;
        const char *pos = getfspec(&r.list, c.spec, c.spec + 1, r.rec, &mn, &mx, &code);
        EXPECT_EQ(code, FSPEC_NEXT);
        EXPECT_EQ(*pos, c.spec[strlen(c.spec) - 1]);
        EXPECT_EQ(ring(r.rec), c.ring);
        ASSERT_NE(r.rec->curchoice, nullptr);
        EXPECT_EQ(r.rec->curchoice, r.rec->choices->prev);
        EXPECT_EQ(r.rec->curchoice->index, c.cur);
        pos = getfspec(&r.list, c.spec, pos, r.rec, &mn, &mx, &code);
        EXPECT_EQ(code, FSPEC_TYPE);
        EXPECT_EQ(*pos, '\0');
        EXPECT_EQ(r.rec->type, c.type);
        EXPECT_EQ(mn + mx, 0);
    }
}

TEST(TemplateItems, GetfspecBoundsAndStepCodes)
{
    struct Case {
        const char *spec;   // getfspec starts just after "%5"
        int code;
        const char *rest;
        int mingiven, maxgiven;
        int32_t lmin, lmax;
        double dmin, dmax;
    };
    const std::vector<Case> cases = {
        {"%5<100d", FSPEC_NEXT, "d", 0, 1, 0, 100, 0, 0},
        {"%5>7d", FSPEC_NEXT, "d", 1, 0, 7, 0, 0, 0},
        {"%5< 42 ,: d", FSPEC_NEXT, "d", 0, 1, 0, 42, 0, 0},
        {"%5<100>5d", FSPEC_NEXT, ">5d", 0, 1, 0, 100, 0, 0},
        {"%5<4294967295x", FSPEC_NEXT, "x", 0, 1, 0, -1, 0, 0},
        {"%5<2147483647l", FSPEC_NEXT, "l", 0, 1, 0, 2147483647, 0, 0},
        {"%5<3[a]", FSPEC_NEXT, "[a]", 0, 1, 0, 3, 0, 0},
        {"%5<2.5f", FSPEC_NEXT, "f", 0, 1, 0, 0, 0, 2.5},
        {"%5>1e3F", FSPEC_NEXT, "F", 1, 0, 0, 0, 1000, 0},
        {"%5<3{x}", FSPEC_NEXT, "{x}", 0, 1, 0, 0, 0, 0},      // a bracket: no bound read
        {"%5<$d", FSPEC_MAX_INT, "d", 0, 1, 0, 0, 0, 0},
        {"%5>$d", FSPEC_MIN_INT, "d", 1, 0, 0, 0, 0, 0},
        {"%5<$x", FSPEC_MAX_INT, "x", 0, 1, 0, 0, 0, 0},
        {"%5<$[a]", FSPEC_MAX_INT, "[a]", 0, 1, 0, 0, 0, 0},
        {"%5<$l", FSPEC_MAX_INT, "l", 0, 1, 0, 0, 0, 0},
        {"%5>$l", FSPEC_MIN_INT, "l", 1, 0, 0, 0, 0, 0},
        {"%5<$f", FSPEC_MAX_REAL, "f", 0, 1, 0, 0, 0, 0},
        {"%5>$f", FSPEC_MIN_REAL, "f", 1, 0, 0, 0, 0, 0},
        {"%5<$F", FSPEC_MAX_REAL, "F", 0, 1, 0, 0, 0, 0},
        {"%5>$F", FSPEC_MIN_REAL, "F", 1, 0, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.spec);
        Rec r(5);
        int mn = 0, mx = 0, code = -1;
        const char *pos = getfspec(&r.list, c.spec, c.spec + 2, r.rec, &mn, &mx, &code);
        EXPECT_EQ(code, c.code);
        EXPECT_STREQ(pos, c.rest);
        EXPECT_EQ(mn, c.mingiven);
        EXPECT_EQ(mx, c.maxgiven);
        EXPECT_EQ(r.rec->lmin, c.lmin);
        EXPECT_EQ(r.rec->lmax, c.lmax);
        EXPECT_DOUBLE_EQ(r.rec->dmin, c.dmin);
        EXPECT_DOUBLE_EQ(r.rec->dmax, c.dmax);
    }
}

TEST(TemplateItems, GetfspecTypeLetters)
{
    const std::vector<std::pair<char, int>> letters = {
        {'s', F_STRING}, {'d', F_INT}, {'l', F_LONG}, {'f', F_FLOAT},
        {'F', F_DOUBLE}, {'x', F_HEX},
    };
    for (auto [ch, type] : letters) {
        Rec r(5);
        char spec[] = {'%', '5', ch, 'z', '\0'};
        int mn = 0, mx = 0, code = -1;
        EXPECT_STREQ(getfspec(&r.list, spec, spec + 2, r.rec, &mn, &mx, &code), "z");
        EXPECT_EQ(code, FSPEC_TYPE);
        EXPECT_EQ(r.rec->type, type);
    }
}

TEST(TemplateItems, Argvalue)
{
    const char *p = "$d";
    EXPECT_EQ(argvalue(&p), 1);
    EXPECT_STREQ(p, "d");
    EXPECT_EQ(argvalue(&p), 0);
    EXPECT_STREQ(p, "d");
}

// ------------------------------------------------------------ unwinding

struct Fatal {
    int how;
};

[[noreturn]] void throw_fatal(int how) { throw Fatal{how}; }

// Marker strings for the output capabilities, so scan_form can paint into
// the captured standard output.
void load_marker_caps()
{
    static char area[256];
    size_t used = 0;
    auto put = [&](char *fm_t::*slot, const char *text) {
        size_t n = strlen(text) + 1;
        memcpy(area + used, text, n);
        fm.*slot = area + used;
        used += n;
    };
    static char empty[] = "";
    for (size_t i = 0; i < fm_ncaps; i++)
        fm.*fm_caps[i].slot = empty;
    put(&fm_t::cm, "<%p1%d;%p2%d>");
    put(&fm_t::mb, "<MB>");
    put(&fm_t::md, "<MD>");
    put(&fm_t::mr, "<MR>");
    put(&fm_t::me, "<ME>");
    put(&fm_t::us, "<US>");
    put(&fm_t::WE, "<WE>");
    put(&fm_t::WS, "<WS>");
}

// A precision widens a preset number field after its record exists; the
// text buffer must hold fld_textmax characters at the widened width, which
// is what the editor's routines write. Under AddressSanitizer a buffer
// sized for the width the specifier gave is a heap overflow here.
TEST(TemplateItems, WidenedFieldsHoldTheirWholeText)
{
    int i = 42;
    long l = 42;
    unsigned u = 42;
    float f = 1.5f;
    double d = 1.5;
    struct Case {
        const char *tmpl;
        form_arg arg;
        int width;     // after the widening
    };
    const std::vector<Case> cases = {
        {"%*5.28d", form_arg(&i), 28},
        {"%*1.24l", form_arg(&l), 24},
        {"%*2.20x", form_arg(&u), 20},
        {"%*2.20f", form_arg(&f), 23},
        {"%*3.23F", form_arg(&d), 26},
        {"%5.28d", form_arg(&i), 5},       // not preset: not widened
    };
    load_marker_caps();
    const std::string text(200, 'Z');
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tmpl);
        form_args ap{&c.arg, 1, 0};
        fldlist_t list{nullptr, nullptr};
        scanflags_t flags{};
        int attr = 0, row = 1, col = 1;
        testing::internal::CaptureStdout();
        scan_form(c.tmpl, 0, &attr, &row, &col, &list, &flags, &ap);
        fld_t *rec = list.first;
        if (rec) {
            EXPECT_EQ(rec->width, c.width);
            fieldstring(rec, text.c_str());
            EXPECT_EQ(strlen(rec->buf), static_cast<size_t>(fld_textmax(rec)));
            EXPECT_EQ(valid_field(rec, 0), 0) << "Z is no digit";
        }
        fldrelease(&list);
        testing::internal::GetCapturedStdout();
        EXPECT_NE(rec, nullptr);
    }
}

TEST(TemplateUnwinding, EveryErrorLeavesTheListWhole)
{
    // A directory with a few names, so a directory list holds nodes when
    // the error that follows it strikes.
    support::WorkDir dir("tmpl-unwind", {"a.ps", "b.ps", "c.ps"}, "");
    setenv("TMPL_UNWIND_DIR", dir.str().c_str(), 1);
    load_marker_caps();
    form_fatal_hook = throw_fatal;

    struct Case {
        const char *tmpl;
        int args;      // how many of {&i, &i} the call supplies
        int how;       // FORM_ABORT or FORM_EXIT
        int fields;    // records in the list when the error struck
        int nodes;     // choice nodes in them
    };
    const std::vector<Case> cases = {
        {"%*[a,b]%*5d", 1, FORM_EXIT, 2, 2},               // second field's variable missing
        {"%*[a,b]%5[x,y,]", 1, FORM_EXIT, 2, 4},           // an item error after two nodes
        {"%*5<$d", 0, FORM_EXIT, 1, 0},                    // a bound's argument missing
        {"%*[a,b]%*8f", 2, FORM_EXIT, 2, 2},               // a float field takes a float
        {"%[a]%5+s", 1, FORM_ABORT, 2, 1},                 // no type before '+'
        {"%[a]%*8.2f%*5.30d", 1, FORM_EXIT, 2, 1},         // wrong kind for the float
        {"%[a]%{$TMPL_UNWIND_DIR/*.ps}", 1, FORM_EXIT, 2, 4},   // array missing after the listing
        {"%{$TMPL_UNWIND_DIR/*.ps}%5d", 0, FORM_EXIT, 1, 3},    // wrong kind for the dir field
        {"%[a]@x;", 1, FORM_ABORT, 1, 1},                  // scanner error after a field
        {"%[a]%#*5d", 1, FORM_EXIT, 1, 1},                 // read-only error after a field
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tmpl);
        int i = 0;
        const form_arg v[] = {form_arg(&i), form_arg(&i)};
        form_args ap{v, static_cast<size_t>(c.args), 0};
        fldlist_t list{nullptr, nullptr};
        scanflags_t flags{};
        int attr = 0, row = 1, col = 1, how = -1;
        testing::internal::CaptureStdout();
        try {
            scan_form(c.tmpl, 0, &attr, &row, &col, &list, &flags, &ap);
        } catch (const Fatal &f) {
            how = f.how;
        }
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(how, c.how) << out;
        int fields = 0, nodes = 0;
        const fld_t *prev = nullptr;
        for (const fld_t *f = list.first; f; prev = f, f = f->next) {
            fields++;
            EXPECT_EQ(f->prev, prev);
            EXPECT_EQ(f->choices == nullptr, f->nchoice == 0);
            const choice_t *n = f->choices;
            for (int k = 0; k < f->nchoice; k++, n = n->next) {
                nodes++;
                EXPECT_EQ(n->next->prev, n);
            }
            EXPECT_EQ(n, f->choices) << "the ring is closed after nchoice nodes";
        }
        EXPECT_EQ(list.last, prev);
        EXPECT_EQ(fields, c.fields) << out;
        EXPECT_EQ(nodes, c.nodes) << out;
        testing::internal::CaptureStdout();
        fldrelease(&list);   // the sanitizer build's leak check sees the rest
        testing::internal::GetCapturedStdout();
    }
    form_fatal_hook = nullptr;
    // The directory stays open nowhere: every DIR was closed.
    int fds = 0;
    if (DIR *d = opendir("/proc/self/fd")) {
        while (readdir(d))
            fds++;
        closedir(d);
    }
    EXPECT_LT(fds, 16);
}

}  // namespace
