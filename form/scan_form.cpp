// SPDX-License-Identifier: MIT
// scan_form - walks a form template once, from start to end, and builds
// the form: literal text and escapes become paint items at their place
// with their attributes, position directives ("@row;col;") move the place,
// attribute directives ("^x" on, "~x" off) change the attribute word, and
// every field specifier goes to fieldef ("%") or readonly ("%#"). Places
// are counted in terminal cells (mbchar), as the terminal shows the text.
//
// The first paint follows the scan: the form's list has a live painter
// (paint) while it runs, which draws each item as it is added, so what
// comes before a template error is on the screen. Sends nothing itself.
//
// Positions must land on the 80 by 24 screen. A malformed position, an
// unknown end attribute and a field where only read-only fields are allowed
// abort (the terminal stays in form mode); an unknown start attribute, a
// position off the screen and a template ending in a lone backslash end the
// program with exit status 255.
#include "form/form_priv.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace vornform {

enum { SCREEN_ROWS = 24, SCREEN_COLS = 80 };

namespace {

// The scanner's position, attributes and the base of relative positions.
struct scan_t {
    int *attr, *row, *col;
    int brow, bcol;         // the last position directive's row and column
    int fieldno;
    fldlist_t *list;
    scanflags_t flags;
    form_args *ap;
};

// Literal text at the place, which moves on by its cells.
void literal(scan_t &s, const char *text, size_t n)
{
    *s.col += model_text(s.list, PAINT_TEXT, *s.row, *s.col, *s.attr, text, n);
}

// "\c": the character c (all its bytes) as literal text.
const char *escape(scan_t &s, const char *p)
{
    if (p[1] == '\0')
        form_error(FORM_EXIT,
                   "\nescape without a character at the end of the template: %.15s\n", p);
    const size_t n = mb_cell_bytes(p + 1, strnlen(p + 1, MB_CELL_MAX));
    literal(s, p + 1, n);
    return p + 1 + n;
}

// "%...": an input field through fieldef, "%#..." a read-only one.
const char *field(scan_t &s, const char *p)
{
    if (p[1] == '#') {
        p = readonly(s.list, p, *s.row, s.col, *s.attr, s.ap);
    } else {
        if (s.flags.roonly)
            form_error(FORM_ABORT, "\n illegal syntax: Only Read-Only fields allowed: %s\n", p);
        fld_t *f = nullptr;
        p = fieldef(s.list, p, &f, *s.row, *s.col, *s.attr, s.ap);
        f->seq = s.fieldno;
        model_field(s.list, f);
        *s.col += f->width + (is_list(f) ? 2 : 0);
    }
    s.fieldno++;
    return p;
}

// The centring column for the text after "c;": its cells up to the next
// '@' or the end, each '^' and '~' counted as a two-cell directive that
// takes no room.
long long centre(const char *c)
{
    if (c[1] == '\0')
        return SCREEN_COLS / 2;     // no ';' follows: the column message comes next
    const char *text = c + 2;
    const size_t n = span_to(text, "@");
    long long attrs = 0;
    for (size_t i = 0; i < n; i++)
        if (text[i] == '^' || text[i] == '~')
            attrs++;
    return (SCREEN_COLS - (mb_cells(text, n) - 2 * attrs)) / 2;
}

// An optional '+' or '-': 1 or -1 for a relative coordinate, 0 for none.
int read_sign(const char **s)
{
    if (**s != '+' && **s != '-')
        return 0;
    return *(*s)++ == '+' ? 1 : -1;
}

// The row of "@row;": a number, "$" or a relative number. Returns the ';'.
const char *read_row(scan_t &s, const char *at, long long *r)
{
    const char *p = at + 1;
    int sign = read_sign(&p);
    if (*p == '$')
        *r = arg_int(s.ap, at);
    else if (!frm_read_int(p, r))
        form_error(FORM_ABORT, "\nillegal row syntax: %.15s\n", at);
    if (sign)
        *r = s.brow + sign * *r;
    const char *semi = strchr(p, ';');
    if (!semi)
        form_error(FORM_ABORT, "\nillegal row syntax: %.15s\n", at);
    return semi;
}

// The column after the row's ';': a number, "$", "c" (centred) or a
// relative number. "$" and "c" are recognised before a sign is taken off,
// so a sign in front of them is a column syntax error. Returns the ';'.
const char *read_col(scan_t &s, const char *at, const char *semi, long long *c)
{
    const char *p = semi + 1;
    int sign = 0;
    if (*p == '$') {
        *c = arg_int(s.ap, at);
    } else if (*p == 'c') {
        *c = centre(p);
    } else {
        sign = read_sign(&p);
        if (!frm_read_int(p, c))
            form_error(FORM_ABORT, "\nillegal column syntax: %.15s\n", semi);
    }
    if (sign)
        *c = s.bcol + sign * *c;
    const char *end = strchr(p, ';');
    if (!end)
        form_error(FORM_ABORT, "\nillegal column syntax: %.15s\n", semi);
    return end;
}

// "@row;col;": the new position, sent when something is painted there.
const char *position(scan_t &s, const char *at)
{
    if (s.flags.nopos)
        form_error(FORM_ABORT, "\n\nNo positions allowed: %s\n\n", at);
    long long r, c;
    const char *semi = read_row(s, at, &r);
    const char *end = read_col(s, at, semi, &c);
    if (r < 1 || r > SCREEN_ROWS || c < 1 || c > SCREEN_COLS)
        form_error(FORM_EXIT, "\nposition %lld;%lld outside the 80x24 screen: %.15s\n", r, c, at);
    *s.row = static_cast<int>(r);
    *s.col = static_cast<int>(c);
    s.brow = *s.row;
    s.bcol = *s.col;
    s.list->placed_next = true;
    return end + 1;
}

// The attribute bit of "^x" and "~x"; 0 for none.
int attr_bit(char x)
{
    switch (x) {
    case 'B': return A_BLINK;
    case '*': return A_BOLD;
    case 'R': return A_REVERSE;
    case '_': return A_UNDERLINE;
    default: return 0;
    }
}

// "^x" turns an attribute on, "~x" off; "^S" and "~S" are the line marks
// at the start of this line and of the next.
const char *attribute(scan_t &s, const char *p)
{
    const bool on = *p == '^';
    if (p[1] == 'S') {
        model_line_mark(s.list, *s.row, *s.col, on);
    } else if (int bit = attr_bit(p[1])) {
        *s.attr = on ? *s.attr | bit : *s.attr & ~bit;
    } else if (on) {
        form_error(FORM_EXIT, "\nIllegal start attribute '%c' : %.15s", p[1], p);
    } else {
        form_error(FORM_ABORT, "\nIllegal end attribute '%c' : %.15s", p[1], p);
    }
    return p + 2;
}

}  // namespace

void scan_form(const char *tmpl, int drawmode, int *attr, int *row, int *col,
               fldlist_t *list, scanflags_t *sflags, form_args *ap)
{
    scan_t s{attr, row, col, *row, *col, 1, list, *sflags, ap};
    list->drawmode = drawmode;
    painter_t first{drawmode, false};
    struct live_paint {
        fldlist_t *list;
        ~live_paint() { list->live = nullptr; }
    } live{list};
    list->live = &first;
    const char *p = tmpl;
    while (*p) {
        static constexpr byte_set stops{"@^~%\\"};
        const char *q = p + span_to(p, stops);
        if (q > p)
            literal(s, p, static_cast<size_t>(q - p));
        if (*q == '\0')
            return;
        switch (*q) {
        case '\\': p = escape(s, q); break;
        case '%': p = field(s, q); break;
        case '@': p = position(s, q); break;
        default: p = attribute(s, q); break;
        }
    }
}

}  // namespace vornform
