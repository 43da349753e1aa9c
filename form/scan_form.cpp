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

static void move_to(int row, int col)
{
    writeterm(tgoto(fm.cm, col - 1, row - 1));
}

static bool is_list(int type)
{
    return type == F_CHOICE || type == F_DIR || type == F_OPEN;
}

[[noreturn]] static void scan_abort(const char *msg, const char *at)
{
    printf(msg, at);
    form_fatal(FORM_ABORT);
}

// The centring column for the text after "c;": up to the next '@' or the
// end, each '^' and '~' counted as a two-byte directive that takes no room.
static long long centre(const char *c)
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

void scan_form(const char *tmpl, int drawmode, int *attr, int *row, int *col,
               fldlist_t *list, scanflags_t *sflags, form_args *ap)
{
    const scanflags_t flags = *sflags;
    int brow = *row, bcol = *col;
    bool deferred = false;
    int fieldno = 1;
    const char *p = tmpl;

    while (*p) {
        const char *q = p + strcspn(p, "@^~%\\");
        if (*q == '\0') {                       // the rest is literal text
            if (deferred)
                move_to(*row, *col);
            if (drawmode == 2)
                return;
            reset_attr(*attr);
            fputs(p, stdout);
            *col += static_cast<int>(q - p);
            return;
        }
        if (q > p) {
            if (drawmode == 2) {
                deferred = true;
            } else {
                if (deferred) {
                    move_to(*row, *col);
                    deferred = false;
                }
                reset_attr(*attr);
                fwrite(p, 1, static_cast<size_t>(q - p), stdout);
            }
            *col += static_cast<int>(q - p);
        }
        p = q;

        switch (*p) {
        case '\\':
            if (p[1] == '\0') {
                printf("\nescape without a character at the end of the template: %.15s\n", p);
                form_fatal(FORM_EXIT);
            }
            if (drawmode == 2) {
                deferred = true;
            } else {
                if (deferred) {
                    move_to(*row, *col);
                    deferred = false;
                }
                reset_attr(*attr);
                putchar(p[1]);
            }
            *col += 1;
            p += 2;
            break;

        case '%':
            if (deferred) {
                move_to(*row, *col);
                deferred = false;
            }
            if (p[1] == '#') {
                p = readonly(p, *attr, col, ap);
            } else {
                if (flags.roonly)
                    scan_abort("\n illegal syntax: Only Read-Only fields allowed: %s\n", p);
                fld_t *f = nullptr;
                p = fieldef(list, p, &f, *row, *col, *attr, ap);
                f->seq = fieldno;
                *col += f->width + (is_list(f->type) ? 2 : 0);
            }
            fieldno++;
            break;

        case '@': {
            if (flags.nopos)
                scan_abort("\n\nNo positions allowed: %s\n\n", p);
            const char *at = p;
            const char *s = p + 1;
            int sign = 0;
            if (*s == '+' || *s == '-')
                sign = *s++ == '+' ? 1 : -1;
            long long r, c;
            if (*s == '$')
                r = arg_int(ap, at);
            else if (!frm_read_int(s, &r))
                scan_abort("\nillegal row syntax: %.15s\n", at);
            if (sign)
                r = brow + sign * r;
            const char *semi = strchr(s, ';');
            if (!semi)
                scan_abort("\nillegal row syntax: %.15s\n", at);
            s = semi + 1;
            // "$" and "c" are recognised before a sign is taken off, so a
            // sign in front of them is a column syntax error.
            sign = 0;
            if (*s == '$') {
                c = arg_int(ap, at);
            } else if (*s == 'c') {
                c = centre(s);
            } else {
                if (*s == '+' || *s == '-')
                    sign = *s++ == '+' ? 1 : -1;
                if (!frm_read_int(s, &c))
                    scan_abort("\nillegal column syntax: %.15s\n", semi);
            }
            if (sign)
                c = bcol + sign * c;
            const char *end = strchr(s, ';');
            if (!end)
                scan_abort("\nillegal column syntax: %.15s\n", semi);
            if (r < 1 || r > SCREEN_ROWS || c < 1 || c > SCREEN_COLS) {
                printf("\nposition %lld;%lld outside the 80x24 screen: %.15s\n", r, c, at);
                form_fatal(FORM_EXIT);
            }
            *row = static_cast<int>(r);
            *col = static_cast<int>(c);
            brow = *row;
            bcol = *col;
            deferred = true;
            p = end + 1;
            break;
        }

        case '^':
            switch (p[1]) {
            case 'B': *attr |= A_BLINK; break;
            case '*': *attr |= A_BOLD; break;
            case 'R': *attr |= A_REVERSE; break;
            case '_': *attr |= A_UNDERLINE; break;
            case 'S':
                writeterm(tgoto(fm.cm, 0, *row - 1));
                writeterm(fm.WS);
                move_to(*row, *col);
                deferred = false;
                break;
            default:
                printf("\nIllegal start attribute '%c' : %.15s", p[1], p);
                form_fatal(FORM_EXIT);
            }
            p += 2;
            break;

        case '~':
            switch (p[1]) {
            case 'B': *attr &= ~A_BLINK; break;
            case '*': *attr &= ~A_BOLD; break;
            case 'R': *attr &= ~A_REVERSE; break;
            case '_': *attr &= ~A_UNDERLINE; break;
            case 'S':
                writeterm(tgoto(fm.cm, 0, *row));
                writeterm(fm.WE);
                move_to(*row, *col);
                deferred = false;
                break;
            default:
                printf("\nIllegal end attribute '%c' : %.15s", p[1], p);
                form_fatal(FORM_ABORT);
            }
            p += 2;
            break;
        }
    }
}
