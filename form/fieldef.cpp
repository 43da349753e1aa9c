// SPDX-License-Identifier: MIT
// fieldef - reads one input field specifier ("%" flags width.precision
// options type), creates the field's record, appends it to the form's field
// list, takes the field's arguments, puts its initial text into the record
// and paints the field at the terminal's current position.
//
// Painting goes through reset_attr (`me`, `mb`, `md`, `mr`, `us`) and the
// buffered standard output stream; nothing is flushed. A field is painted
// with its fill character (a space, or '_' when none of its attributes can
// be shown by the terminal, so that its extent stays visible); list fields
// are painted between brackets in normal display.
//
// The record is appended as soon as it is allocated, so a template error
// found later still leaves everything reachable from the field list.
// Malformed specifiers abort (the terminal stays in form mode); errors in
// the options, lists and arguments end with exit status 255.
#include "form/form_priv.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

enum { MAX_WIDTH = 80 };

[[noreturn]] static void spec_abort(const char *msg, int width, const char *text)
{
    printf(msg, width, text);
    form_fatal(FORM_ABORT);
}

// A width or precision: the template's "%d" conversion, in an int.
static bool read_int(const char *s, int *out)
{
    long long v;
    if (!frm_read_int(s, &v))
        return false;
    *out = static_cast<int>(v);
    return true;
}

static bool shown(int attr, int bit, const char *cap)
{
    return (attr & bit) && cap && *cap;
}

static bool is_list(int type)
{
    return type == F_CHOICE || type == F_DIR || type == F_OPEN;
}

void blankfield(fld_t *rec)
{
    memset(rec->buf, ' ', static_cast<size_t>(rec->width));
    rec->buf[rec->width] = '\0';
}

// Pads buf with spaces up to the field's width.
static void pad(fld_t *rec)
{
    size_t n = strlen(rec->buf);
    if (n < static_cast<size_t>(rec->width)) {
        memset(rec->buf + n, ' ', static_cast<size_t>(rec->width) - n);
        rec->buf[rec->width] = '\0';
    }
}

// Sets buf to a choice's text padded to the width (the text fits the
// buffer: getfspec refuses longer items).
static void show_choice(fld_t *rec, const choice_t *c)
{
    strcpy(rec->buf, c->text);
    pad(rec);
}

// The caller's array, read no further than the size the call showed.
static size_t bounded_len(const char *s, size_t size)
{
    return size ? strnlen(s, size) : strlen(s);
}

// Formats into buf; a text that would not fit the buffer leaves the field
// blank, like a value outside the bounds.
template <class... T>
static void format_value(fld_t *rec, const char *fmt, T... v)
{
    const size_t cap = fld_bufsize(rec->width);
    int n = snprintf(rec->buf, cap, fmt, v...);
    if (n < 0 || static_cast<size_t>(n) >= cap) {
        blankfield(rec);
        rec->filled = 0;
    } else {
        rec->filled = 1;
    }
}

const char *fieldef(fldlist_t *list, const char *spec, fld_t **newfld,
                    int row, int col, int attr, form_args *ap)
{
    const char *pos = spec + 1;
    int preset = 0, required = 0, echo = 1;

    // 1. Flags.
    for (;; pos++) {
        if (*pos == '*')
            preset = 1;
        else if (*pos == '!')
            required = 1;
        else if (*pos == '?')
            echo = 0;
        else if (*pos != '#')
            break;
    }

    // 2. Width and precision.
    int width = 0, prec = -1;
    const char *t = pos + 1;
    if (*pos == '<' || *pos == '>') {
        if (*t == '$')
            t++;
        else
            while (isdigit(static_cast<unsigned char>(*t)))
                t++;
    }
    if (*pos == '[' || ((*pos == '<' || *pos == '>') && *t == '[')) {
        width = listlen((*pos == '[' ? pos : t) + 1);
    } else if (*pos == '{') {
        width = MAX_WIDTH;
    } else {
        if (!read_int(pos, &width))
            width = 0;
        while (isdigit(static_cast<unsigned char>(*pos)))
            pos++;
        if (*pos == '.') {
            pos++;
            if (!read_int(pos, &prec))
                spec_abort("\nfieldef - illegal precision specifier: %*s\n",
                           static_cast<int>(pos - spec) + 10, spec);
            while (isdigit(static_cast<unsigned char>(*pos)))
                pos++;
        }
        if (*pos == '(') {
            int n = listlen(pos + 1);
            if (n > width)
                width = n;
        }
    }
    // A field wider than the 80-column screen is refused with the others.
    if (width <= 0 || width > MAX_WIDTH)
        spec_abort("\nfieldef - illegal field width specifier: %*s\n",
                   static_cast<int>(pos - spec) + 10, spec);

    // 3. The record, appended at once. A precision may widen a number field
    // later, to at most width + FLD_SLACK (more is refused once the type is
    // known): the buffer is sized for that width from the start.
    int widest = width;
    if (prec >= 0 && prec + 3 > width)
        widest = prec + 3 < width + FLD_SLACK ? prec + 3 : width + FLD_SLACK;
    fld_t *rec = static_cast<fld_t *>(calloc(1, sizeof(fld_t) + fld_bufsize(widest)));
    if (!rec) {
        printf("\nfieldef: can't allocate memory\n");
        form_fatal(FORM_ABORT);
    }
    if (list->last) {
        list->last->next = rec;
        rec->prev = list->last;
    } else {
        list->first = rec;
    }
    list->last = rec;
    *newfld = rec;
    rec->row = row;
    rec->col = col;
    rec->required = required;
    rec->preset = preset;
    rec->echo = echo;
    rec->width = width;
    rec->prec = prec;
    rec->filled = 0;
    rec->attr = attr;

    // 4. The fill character.
    if (attr == 0 || shown(attr, A_UNDERLINE, fm.us) || shown(attr, A_REVERSE, fm.mr) ||
        shown(attr, A_BLINK, fm.mb) || shown(attr, A_BOLD, fm.md))
        rec->fill = ' ';
    else
        rec->fill = '_';

    // 5. On to the first option or type character.
    if (!frmPeekAhead(&pos, "<>[]{}()sdlxfFXYb", "%@;+-"))
        spec_abort("\nfieldef - illegal field definition: %*s\n",
                   static_cast<int>(pos - spec) + 1, spec);

    // 6. Options and type.
    int mingiven = 0, maxgiven = 0, code;
    size_t vsize = 0;      // bytes of the caller's array, 0 when not visible
    for (;;) {
        pos = getfspec(spec, pos, rec, &mingiven, &maxgiven, &code);
        if (code == 0)
            break;
        switch (code) {
        case 2: rec->dmax = arg_int(ap, spec); break;
        case 4: case 6: rec->lmax = arg_int(ap, spec); break;
        case 5: case 7: rec->lmin = arg_int(ap, spec); break;
        case 8: case 10: rec->dmax = arg_double(ap, spec); break;
        case 9: case 11: rec->dmin = arg_double(ap, spec); break;
        default: break;
        }
    }
    switch (rec->type) {
    case F_STRING:
    case F_OPEN:
        rec->value = arg_chars(ap, spec, static_cast<size_t>(rec->width) + 1);
        vsize = ap->v[ap->pos - 1].size;
        break;
    case F_DIR:
        rec->value = arg_chars(ap, spec, static_cast<size_t>(rec->width) + strlen(rec->suffix) + 1);
        vsize = ap->v[ap->pos - 1].size;
        break;
    case F_INT:
    case F_CHOICE: rec->value = arg_take(ap, spec, form_arg::INT_P).ip; break;
    case F_LONG: rec->value = arg_take(ap, spec, form_arg::LONG_P).lp; break;
    case F_FLOAT: rec->value = arg_take(ap, spec, form_arg::FLOAT_P).fp; break;
    case F_DOUBLE: rec->value = arg_take(ap, spec, form_arg::DOUBLE_P).dp; break;
    case F_HEX: rec->value = arg_take(ap, spec, form_arg::UINT_P).up; break;
    }

    // 7. List kinds.
    if (is_list(rec->type)) {
        rec->fill = ' ';
        rec->required = 1;
    }

    // A precision may widen a number field only as far as its buffer, and a
    // real number field needs one whether preset or not.
    if (rec->type >= F_INT && rec->type <= F_HEX) {
        bool real = rec->type == F_FLOAT || rec->type == F_DOUBLE;
        if (real && rec->prec < 0)
            spec_abort("\nfieldef - float/double field requires precision: %*s\n", 1, pos);
        if (rec->prec + (real ? 3 : 0) > width + FLD_SLACK)
            spec_abort("\nfieldef - illegal precision specifier: %*s\n",
                       static_cast<int>(pos - spec) + 10, spec);
    }

    // 8 and 9. The initial text and the default bounds.
    const int widen = preset ? 1 : 0;
    switch (rec->type) {
    case F_STRING:
        blankfield(rec);
        if (preset) {
            const char *s = static_cast<const char *>(rec->value);
            size_t n = bounded_len(s, vsize), i = 0;
            while (i < n && isspace(static_cast<unsigned char>(s[i])))
                i++;
            rec->filled = i < n;
            for (int k = 0; k < rec->width && i < n && isprint(static_cast<unsigned char>(s[i]));
                 k++, i++)
                rec->buf[k] = s[i];
        }
        break;
    case F_INT:
    case F_LONG:
        if (widen && rec->prec > rec->width)
            rec->width = rec->prec;
        if (!mingiven)
            rec->lmin = field_minint(rec->width);
        if (!maxgiven)
            rec->lmax = field_maxint(rec->width);
        blankfield(rec);
        if (preset) {
            long v = rec->type == F_INT ? *static_cast<int *>(rec->value)
                                        : *static_cast<long *>(rec->value);
            if (v < rec->lmin || v > rec->lmax)
                rec->filled = 0;
            else if (rec->prec >= 0)
                format_value(rec, "%-*.*ld", rec->width, rec->prec, v);
            else
                format_value(rec, "%-*ld", rec->width, v);
        }
        break;
    case F_HEX:
        if (widen && rec->prec > rec->width)
            rec->width = rec->prec;
        if (!mingiven)
            rec->lmin = 0;
        if (!maxgiven)
            rec->lmax = static_cast<int32_t>(UINT32_MAX);
        blankfield(rec);
        if (preset) {
            unsigned v = *static_cast<unsigned *>(rec->value);
            if (v < static_cast<uint32_t>(rec->lmin) || v > static_cast<uint32_t>(rec->lmax))
                rec->filled = 0;
            else if (rec->prec >= 0)
                format_value(rec, "%*.*X", rec->width, rec->prec, v);
            else
                format_value(rec, "%*X", rec->width, v);
        }
        break;
    case F_FLOAT:
    case F_DOUBLE:
        if (widen && rec->prec + 3 > rec->width)
            rec->width = rec->prec + 3;
        if (!mingiven)
            rec->dmin = field_minflt(rec->width, rec->prec);
        if (!maxgiven)
            rec->dmax = field_maxflt(rec->width, rec->prec);
        blankfield(rec);
        if (preset) {
            double v = rec->type == F_FLOAT ? *static_cast<float *>(rec->value)
                                            : *static_cast<double *>(rec->value);
            if (v < rec->dmin || v > rec->dmax)   // NaN compares neither way: shown
                rec->filled = 0;
            else
                format_value(rec, "%-*.*f", rec->width, rec->prec, v);
        }
        break;
    case F_CHOICE: {
        const choice_t *c = rec->choices;
        if (preset) {
            int v = *static_cast<int *>(rec->value);
            if (maxgiven) {
                // 1 shifted left by the number, as a value: for a negative
                // number a fraction, which exceeds only a mask of 0 or less.
                if (v < 0 ? rec->lmax <= 0 : v > 30 || (1 << v) > rec->lmax)
                    v = 0;
            } else if (static_cast<unsigned>(v) > static_cast<unsigned>(rec->nchoice - 1)) {
                v = 0;
            }
            c = rec->choices->prev;       // the last node when none has the number
            const choice_t *n = rec->choices;
            for (int i = 0; i < rec->nchoice; i++, n = n->next)
                if (n->index == v) {
                    c = n;
                    break;
                }
        }
        show_choice(rec, c);
        rec->curchoice = const_cast<choice_t *>(c);
        rec->listed = 1;
        break;
    }
    case F_DIR:
        blankfield(rec);
        if (preset) {
            const char *s = static_cast<const char *>(rec->value);
            long n = static_cast<long>(bounded_len(s, vsize)) -
                     static_cast<long>(strlen(rec->suffix));
            if (n > rec->width)
                n = rec->width;
            long k = 0;
            for (; k < n && isprint(static_cast<unsigned char>(s[k])); k++)
                rec->buf[k] = s[k];
            rec->buf[k] = '\0';
            rec->curchoice = nullptr;
            const choice_t *c = rec->choices;
            for (int i = 0; i < rec->nchoice; i++, c = c->next)
                if (strcmp(c->text, rec->buf) == 0) {
                    rec->curchoice = const_cast<choice_t *>(c);
                    break;
                }
            if (!rec->curchoice && rec->choices) {
                show_choice(rec, rec->choices);
                rec->curchoice = rec->choices;
            }
        } else if (rec->choices) {
            show_choice(rec, rec->choices);
            rec->curchoice = rec->choices;
        }
        // With no name to offer there is no current choice to show.
        rec->listed = rec->curchoice != nullptr;
        break;
    case F_OPEN:
        if (preset) {
            const char *s = static_cast<const char *>(rec->value);
            size_t n = bounded_len(s, vsize);
            if (n > static_cast<size_t>(fld_textmax(rec)))
                n = static_cast<size_t>(fld_textmax(rec));   // cut to the buffer
            memcpy(rec->buf, s, n);
            rec->buf[n] = '\0';
            to_caps(rec->buf);
            pad(rec);
            rec->listed = 0;
        } else {
            show_choice(rec, rec->choices);
            rec->curchoice = rec->choices;
            rec->listed = 1;
        }
        break;
    }

    // 10. Painting.
    const bool list_kind = is_list(rec->type);
    if (list_kind) {
        rec->col++;
        if (attr)
            reset_attr(0);
        putchar('[');
    }
    reset_attr(attr);
    // A list item may be a file name: a byte that is not printable is shown
    // as '?', so a name cannot send control sequences to the terminal.
    int k = 0;
    for (; rec->buf[k]; k++) {
        unsigned char c = static_cast<unsigned char>(rec->buf[k]);
        if (isspace(c))
            c = static_cast<unsigned char>(rec->fill);
        else if (list_kind && (c < ' ' || c > '~'))
            c = '?';
        putchar(c);
    }
    for (; k < rec->width; k++)
        putchar(rec->fill);
    if (list_kind) {
        reset_attr(0);
        putchar(']');
        reset_attr(attr);
    }
    return pos;
}
