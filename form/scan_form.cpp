// SPDX-License-Identifier: MIT
// scan_form - walks a form template once, from start to end: literal text
// and escapes go to the terminal, position directives ("@row;col;") move
// the output position, attribute directives ("^x" on, "~x" off) change the
// attribute word, and every field specifier goes to fieldef ("%") or
// readonly ("%#").
//
// Sends: `cm` through tgoto (0-based column, row) to move; `WS` and `WE`
// at the start of the current and of the next line for "^S" and "~S";
// attributes through reset_attr just before text is written, so a directive
// followed by another directive sends nothing. The move to a position is
// deferred until something is written there. All output is buffered in
// standard output; nothing is flushed.
//
// Positions must land on the 80 by 24 screen. A malformed position, an
// unknown end attribute and a field where only read-only fields are allowed
// abort (the terminal stays in form mode); an unknown start attribute, a
// position off the screen and a template ending in a lone backslash end the
// program with exit status 255.
#include "form/form_priv.h"

#include <termcap.h>

#include <cctype>
#include <cstdio>
#include <cstring>

enum { SCREEN_ROWS = 24, SCREEN_COLS = 80 };

namespace {

// The scanner's position, attributes and the base of relative positions.
struct scan_t {
    int drawmode;
    int *attr, *row, *col;
    int brow, bcol;         // the last position directive's row and column
    bool deferred;          // the move to *row;*col is still to be sent
    int fieldno;
    fldlist_t *list;
    scanflags_t flags;
    form_args *ap;
};

void flush_move(scan_t &s)
{
    if (s.deferred) {
        move_to(*s.row, *s.col);
        s.deferred = false;
    }
}

// Literal text: written with the attributes, or in drawmode 2 only
// counted, the move deferred to whatever is painted next.
void literal(scan_t &s, const char *text, size_t n)
{
    if (s.drawmode == 2) {
        s.deferred = true;
    } else {
        flush_move(s);
        reset_attr(*s.attr);
        fwrite(text, 1, n, stdout);
    }
    *s.col += static_cast<int>(n);
}

// "\c": the character c as literal text.
const char *escape(scan_t &s, const char *p)
{
    if (p[1] == '\0')
        form_error(FORM_EXIT,
                   "\nescape without a character at the end of the template: %.15s\n", p);
    literal(s, p + 1, 1);
    return p + 2;
}

// "%...": an input field through fieldef, "%#..." a read-only one.
const char *field(scan_t &s, const char *p)
{
    flush_move(s);
    if (p[1] == '#') {
        p = readonly(p, *s.attr, s.col, s.ap);
    } else {
        if (s.flags.roonly)
            form_error(FORM_ABORT, "\n illegal syntax: Only Read-Only fields allowed: %s\n", p);
        fld_t *f = nullptr;
        p = fieldef(s.list, p, &f, *s.row, *s.col, *s.attr, s.ap);
        f->seq = s.fieldno;
        *s.col += f->width + (is_list(f) ? 2 : 0);
    }
    s.fieldno++;
    return p;
}

// The centring column for the text after "c;": up to the next '@' or the
// end, each '^' and '~' counted as a two-byte directive that takes no room.
long long centre(const char *c)
{
    if (c[1] == '\0')
        return SCREEN_COLS / 2;     // no ';' follows: the column message comes next
    long long len = 0, attrs = 0;
    for (const char *s = c + 2; *s && *s != '@'; s++) {
        len++;
        if (*s == '^' || *s == '~')
            attrs++;
    }
    return (SCREEN_COLS - (len - 2 * attrs)) / 2;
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
    s.deferred = true;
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

// "^x" turns an attribute on, "~x" off; "^S" and "~S" send the line marks
// at the start of this line and of the next.
const char *attribute(scan_t &s, const char *p)
{
    const bool on = *p == '^';
    if (p[1] == 'S') {
        writeterm(tgoto(fm.cm, 0, *s.row - (on ? 1 : 0)));
        writeterm(on ? fm.WS : fm.WE);
        move_to(*s.row, *s.col);
        s.deferred = false;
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
    scan_t s{drawmode, attr, row, col, *row, *col, false, 1, list, *sflags, ap};
    const char *p = tmpl;
    while (*p) {
        const char *q = p + strcspn(p, "@^~%\\");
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
