// SPDX-License-Identifier: MIT
// fieldef - reads one input field specifier ("%" flags width.precision
// options type), creates the field's record, appends it to the form's field
// list and takes the field's arguments, puts its initial text into the
// record. Sends nothing: the painter draws the field (paint).
//
// A field's fill character is a space, or '_' when none of its attributes
// can be shown by the terminal, so that its extent stays visible. A list
// field's text starts one column after its place: the painter puts the
// opening bracket there.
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

namespace vornform {

namespace {

// The highest item number whose bit (1 << n) an int holds as a positive value.
enum { MASK_TOP_ITEM = 30 };

// What the specifier says before the record exists, and what the options
// told about the bounds.
struct fspec_t {
    const char *spec;      // the '%'
    const char *pos;       // the parse position
    int preset = 0, required = 0, echo = 1;
    int width = 0, prec = -1;
    int mingiven = 0, maxgiven = 0;
    size_t vsize = 0;      // bytes of the caller's array, 0 when not visible
};

// The error messages' field: the template from the '%', right-aligned in
// the parse offset plus `extra` columns.
[[noreturn]] void spec_fail(const fspec_t &s, const char *format, int extra)
{
    form_error(FORM_ABORT, format, static_cast<int>(s.pos - s.spec) + extra, s.spec);
}

// A width or precision: the template's "%d" conversion, in an int.
bool read_int(const char *s, int *out)
{
    long long v;
    if (!frm_read_int(s, &v))
        return false;
    *out = static_cast<int>(v);
    return true;
}

void skip_digits(const char **p)
{
    while (isdigit(static_cast<unsigned char>(**p)))
        (*p)++;
}

void read_flags(fspec_t &s)
{
    for (;; s.pos++) {
        if (*s.pos == '*')
            s.preset = 1;
        else if (*s.pos == '!')
            s.required = 1;
        else if (*s.pos == '?')
            s.echo = 0;
        else if (*s.pos != '#')
            break;
    }
}

// A choice list takes its width from its items: "[", or one bound ("<",
// ">", then "$" or digits) before the "[". Returns the "[" or null.
const char *choice_bracket(const char *pos)
{
    if (*pos == '[')
        return pos;
    if (*pos != '<' && *pos != '>')
        return nullptr;
    const char *t = pos + 1;
    if (*t == '$')
        t++;
    else
        skip_digits(&t);
    return *t == '[' ? t : nullptr;
}

void read_width(fspec_t &s)
{
    if (const char *bracket = choice_bracket(s.pos)) {
        s.width = listlen(bracket + 1);
    } else if (*s.pos == '{') {
        s.width = FLD_MAX_WIDTH;       // the directory's names narrow it later
    } else {
        if (!read_int(s.pos, &s.width))
            s.width = 0;
        skip_digits(&s.pos);
        if (*s.pos == '.') {
            s.pos++;
            if (!read_int(s.pos, &s.prec))
                spec_fail(s, "\nfieldef - illegal precision specifier: %*s\n", 10);
            skip_digits(&s.pos);
        }
        if (*s.pos == '(') {
            int n = listlen(s.pos + 1);
            if (n > s.width)
                s.width = n;
        }
    }
    // A field wider than the 80-column screen is refused with the others.
    if (s.width <= 0 || s.width > FLD_MAX_WIDTH)
        spec_fail(s, "\nfieldef - illegal field width specifier: %*s\n", 10);
}

// Whether the terminal shows attribute `bit` (its capability is not empty).
bool attr_visible(int attr, int bit, const char *cap)
{
    return (attr & bit) && cap && *cap;
}

// A field is filled with spaces unless it has attributes and the terminal
// shows none of them: then with '_', so that its extent stays visible.
int fill_char(int attr)
{
    if (attr == 0 || attr_visible(attr, A_UNDERLINE, fm.us) ||
        attr_visible(attr, A_REVERSE, fm.mr) || attr_visible(attr, A_BLINK, fm.mb) ||
        attr_visible(attr, A_BOLD, fm.md))
        return ' ';
    return '_';
}

// The record, appended to the list at once so that a template error found
// later leaves it reachable. A precision may widen a number field later,
// to at most width + FLD_SLACK (more is refused once the type is known):
// the buffer is sized for that width from the start.
fld_t *new_record(fldlist_t *list, const fspec_t &s, int row, int col, int attr)
{
    int widest = s.width;
    if (s.prec >= 0 && s.prec + 3 > s.width)
        widest = s.prec + 3 < s.width + FLD_SLACK ? s.prec + 3 : s.width + FLD_SLACK;
    fld_t *rec = static_cast<fld_t *>(calloc(1, sizeof(fld_t) + fld_bufsize(widest)));
    if (!rec)
        form_error(FORM_ABORT, "\nfieldef: can't allocate memory\n");
    if (list->last) {
        list->last->next = rec;
        rec->prev = list->last;
    } else {
        list->first = rec;
    }
    list->last = rec;
    rec->row = row;
    rec->col = col;
    rec->required = s.required;
    rec->preset = s.preset;
    rec->echo = s.echo;
    rec->width = s.width;
    rec->prec = s.prec;
    rec->filled = 0;
    rec->attr = attr;
    rec->fill = fill_char(attr);
    return rec;
}

// A text field whose variable holds more than its cells scrolls: the
// record grows to hold the whole text, which the field text then sets up.
fld_t *scroll_record(fldlist_t *list, fld_t *rec, int preset)
{
    const int span = fld_scroll_cols(rec->type, rec->width, rec->vsize);
    if (span == 0)
        return rec;
    const size_t old = sizeof(fld_t) + fld_bufsize(rec->width);
    const size_t size = sizeof(fld_t) + fld_bufsize(span);
    fld_t *grown = static_cast<fld_t *>(realloc(rec, size));
    if (!grown)
        form_error(FORM_ABORT, "\nfieldef: can't allocate memory\n");
    if (size > old)
        memset(reinterpret_cast<char *>(grown) + old, 0, size - old);
    if (grown->prev)
        grown->prev->next = grown;
    else
        list->first = grown;
    list->last = grown;
    grown->span = span;
    scroll_text_init(grown, preset);
    return grown;
}

// The options and the type, through getfspec, taking each '$' bound's
// argument as it comes.
void read_options(fldlist_t *list, fspec_t &s, fld_t *rec, form_args *ap)
{
    for (;;) {
        int step;
        s.pos = getfspec(list, s.spec, s.pos, rec, &s.mingiven, &s.maxgiven, &step);
        switch (step) {
        case FSPEC_TYPE: return;
        case FSPEC_MAX_INT: rec->lmax = arg_int(ap, s.spec); break;
        case FSPEC_MIN_INT: rec->lmin = arg_int(ap, s.spec); break;
        case FSPEC_MAX_REAL: rec->dmax = arg_double(ap, s.spec); break;
        case FSPEC_MIN_REAL: rec->dmin = arg_double(ap, s.spec); break;
        default: break;
        }
    }
}

// The pointer to the field's variable; a char array is checked against
// what the field can store into it.
void take_variable(fspec_t &s, fld_t *rec, form_args *ap)
{
    const field_type *t = type_of(rec->type);
    if (t->var == form_arg::CHARS) {
        const size_t text = static_cast<size_t>(rec->width) + 1;
        const size_t suffix = strlen(rec->suffix);
        const form_arg &a = arg_chars(ap, s.spec, text + suffix);
        rec->value = a.cp;
        rec->keep_blanks = rec->type == F_STRING && (a.flags & FORM_KEEP_BLANKS) != 0;
        s.vsize = a.size;
        rec->vsize = a.size ? a.size : text + suffix;
        return;
    }
    const form_arg &a = arg_take(ap, s.spec, t->var);
    switch (t->var) {
    case form_arg::INT_P: rec->value = a.ip; break;
    case form_arg::LONG_P: rec->value = a.lp; break;
    case form_arg::UINT_P: rec->value = a.up; break;
    case form_arg::FLOAT_P: rec->value = a.fp; break;
    case form_arg::DOUBLE_P: rec->value = a.dp; break;
    default: break;
    }
}

// A real number field needs a precision, and a precision may widen a
// number field only as far as its buffer.
void check_precision(const fspec_t &s, const fld_t *rec)
{
    const field_type *t = type_of(rec->type);
    if (!is_number(t))
        return;
    const bool real = t->kind == TK_REAL;
    if (real && rec->prec < 0)
        form_error(FORM_ABORT, "\nfieldef - float/double field requires precision: %*s\n", 1,
                   s.pos);
    if (rec->prec + (real ? 3 : 0) > s.width + FLD_SLACK)
        spec_fail(s, "\nfieldef - illegal precision specifier: %*s\n", 10);
}

// Pads buf with spaces up to the field's width in cells.
void pad(fld_t *rec)
{
    pad_cells(rec->buf, static_cast<size_t>(fld_textmax(rec)), rec->width);
}

// Copies the characters at the start of s (n bytes) to `to`, at most
// `width` of them, stopping at the first byte that is none; the bytes
// copied.
size_t copy_chars(char *to, const char *s, size_t n, int width)
{
    size_t at = 0;
    for (int k = 0; at < n;) {
        int len = mb_char_len(s + at, n - at);
        if (len == 0)
            break;
        k += mb_cell_cols(s + at, n - at);
        if (k > width)
            break;          // a wide character that would pass the last cell
        memcpy(to + at, s + at, static_cast<size_t>(len));
        at += static_cast<size_t>(len);
    }
    return at;
}

// Shows a choice: its text padded to the width (the text fits the buffer:
// getfspec refuses longer items).
void show_choice(fld_t *rec, choice_t *c)
{
    memcpy(rec->buf, c->text, strlen(c->text) + 1);
    pad(rec);
    rec->curchoice = c;
}

// The caller's array, read no further than the size the call showed.
size_t bounded_len(const char *s, size_t size)
{
    return size ? strnlen(s, size) : strlen(s);
}

// Formats into buf; a text that would not fit the buffer leaves the field
// blank, like a value outside the bounds.
template <class... T>
void format_value(fld_t *rec, const char *fmt, T... v)
{
    // Numbers are ASCII: a byte per cell.
    const size_t cap = static_cast<size_t>(rec->width) + FLD_SLACK + 1;
    int n = snprintf(rec->buf, cap, fmt, v...);
    if (n < 0 || static_cast<size_t>(n) >= cap) {
        blankfield(rec);
        rec->filled = 0;
    } else {
        rec->filled = 1;
    }
}

}  // namespace

// ------------------------------------------------ initial text, by type

// The caller's string from its first non-blank (from its start where its
// leading blanks are kept), characters only.
void init_string(const field_init &s, fld_t *rec)
{
    blankfield(rec);
    if (!s.preset)
        return;
    const char *v = static_cast<const char *>(rec->value);
    size_t n = bounded_len(v, s.vsize), i = 0;
    while (i < n && locale_space(static_cast<unsigned char>(v[i])))
        i++;
    rec->filled = i < n;
    if (rec->keep_blanks && rec->filled)
        i = 0;
    // The characters take the place of as many blank cells.
    char text[fld_bufsize(FLD_MAX_WIDTH)];
    size_t len = copy_chars(text, v + i, n - i, rec->width);
    int cells = mb_cells(text, len);
    memmove(rec->buf + len, rec->buf + cells, static_cast<size_t>(rec->width - cells) + 1);
    memcpy(rec->buf, text, len);
}

// d and l: left-aligned decimal; a preset field widens to its precision.
void init_integer(const field_init &s, fld_t *rec)
{
    if (s.preset && rec->prec > rec->width)
        rec->width = rec->prec;
    if (!s.mingiven)
        rec->lmin = field_minint(rec->width);
    if (!s.maxgiven)
        rec->lmax = field_maxint(rec->width);
    blankfield(rec);
    if (!s.preset)
        return;
    long v = rec->type == F_INT ? *static_cast<int *>(rec->value)
                                : *static_cast<long *>(rec->value);
    if (v < rec->lmin || v > rec->lmax)
        rec->filled = 0;
    else if (rec->prec >= 0)
        format_value(rec, "%-*.*ld", rec->width, rec->prec, v);
    else
        format_value(rec, "%-*ld", rec->width, v);
}

// x: right-aligned upper-case hexadecimal, bounds compared unsigned.
void init_hex(const field_init &s, fld_t *rec)
{
    if (s.preset && rec->prec > rec->width)
        rec->width = rec->prec;
    if (!s.mingiven)
        rec->lmin = 0;
    if (!s.maxgiven)
        rec->lmax = static_cast<int32_t>(UINT32_MAX);
    blankfield(rec);
    if (!s.preset)
        return;
    unsigned v = *static_cast<unsigned *>(rec->value);
    if (v < static_cast<uint32_t>(rec->lmin) || v > static_cast<uint32_t>(rec->lmax))
        rec->filled = 0;
    else if (rec->prec >= 0)
        format_value(rec, "%*.*X", rec->width, rec->prec, v);
    else
        format_value(rec, "%*X", rec->width, v);
}

// f and F: left-aligned fixed point; a preset field widens to hold the
// precision, a point and two more characters.
void init_real(const field_init &s, fld_t *rec)
{
    if (s.preset && rec->prec + 3 > rec->width)
        rec->width = rec->prec + 3;
    if (!s.mingiven)
        rec->dmin = field_minflt(rec->width, rec->prec);
    if (!s.maxgiven)
        rec->dmax = field_maxflt(rec->width, rec->prec);
    blankfield(rec);
    if (!s.preset)
        return;
    double v = rec->type == F_FLOAT ? *static_cast<float *>(rec->value)
                                    : *static_cast<double *>(rec->value);
    if (v < rec->dmin || v > rec->dmax)   // NaN compares neither way: shown
        rec->filled = 0;
    else
        format_value(rec, "%-*.*f", rec->width, rec->prec, v);
}

// The item the caller's number names; out of range is item 0, and the last
// node when none has the number.
void init_choice(const field_init &s, fld_t *rec)
{
    choice_t *c = rec->choices;
    if (s.preset) {
        int v = *static_cast<int *>(rec->value);
        if (s.maxgiven) {
            // 1 shifted left by the number, as a value: for a negative
            // number a fraction, which exceeds only a mask of 0 or less.
            if (v < 0 ? rec->lmax <= 0 : v > MASK_TOP_ITEM || (1 << v) > rec->lmax)
                v = 0;
        } else if (static_cast<unsigned>(v) > static_cast<unsigned>(rec->nchoice - 1)) {
            v = 0;
        }
        c = rec->choices->prev;
        choice_t *n = rec->choices;
        for (int i = 0; i < rec->nchoice; i++, n = n->next)
            if (n->index == v) {
                c = n;
                break;
            }
    }
    show_choice(rec, c);
    rec->item_whole = 1;
}

// The node whose text is the caller's name (suffix off), else the first.
void init_dir(const field_init &s, fld_t *rec)
{
    blankfield(rec);
    rec->curchoice = nullptr;
    if (s.preset) {
        const char *v = static_cast<const char *>(rec->value);
        long n = static_cast<long>(bounded_len(v, s.vsize)) - static_cast<long>(strlen(rec->suffix));
        size_t k = n > 0 ? copy_chars(rec->buf, v, static_cast<size_t>(n), rec->width) : 0;
        rec->buf[k] = '\0';
        choice_t *c = rec->choices;
        for (int i = 0; i < rec->nchoice; i++, c = c->next)
            if (strcmp(c->text, rec->buf) == 0) {
                rec->curchoice = c;
                break;
            }
    }
    if (!rec->curchoice && rec->choices)
        show_choice(rec, rec->choices);
    // With no name to offer there is no current choice to show.
    rec->item_whole = rec->curchoice != nullptr;
}

// The caller's text upper-cased, cut to the width; not preset, the first item.
void init_open(const field_init &s, fld_t *rec)
{
    if (!s.preset) {
        show_choice(rec, rec->choices);
        rec->item_whole = 1;
        return;
    }
    const char *v = static_cast<const char *>(rec->value);
    size_t n = bounded_len(v, s.vsize);
    // Cut to the field's width between characters: the field shows what
    // it will store.
    size_t end = 0;
    for (int cells = 0; end < n && cells < rec->width; cells++) {
        size_t c = mb_cell_bytes(v + end, n - end);
        if (c == 0 || end + c > static_cast<size_t>(fld_textmax(rec)))
            break;
        end += c;
    }
    memcpy(rec->buf, v, end);
    rec->buf[end] = '\0';
    to_caps(rec->buf);
    pad(rec);
    rec->item_whole = 0;
}

void blankfield(fld_t *rec)
{
    memset(rec->buf, ' ', static_cast<size_t>(rec->width));
    rec->buf[rec->width] = '\0';
}

const char *fieldef(fldlist_t *list, const char *spec, fld_t **newfld,
                    int row, int col, int attr, form_args *ap)
{
    fspec_t s;
    s.spec = spec;
    s.pos = spec + 1;
    read_flags(s);
    read_width(s);
    fld_t *rec = new_record(list, s, row, col, attr);
    *newfld = rec;
    if (!frmPeekAhead(&s.pos, option_letters(), "%@;+-"))
        spec_fail(s, "\nfieldef - illegal field definition: %*s\n", 1);
    read_options(list, s, rec, ap);
    take_variable(s, rec, ap);
    if (is_list(rec)) {
        rec->fill = ' ';
        rec->required = 1;
        rec->col++;           // after the opening bracket
    }
    check_precision(s, rec);
    type_of(rec->type)->init(field_init{s.preset, s.mingiven, s.maxgiven, s.vsize}, rec);
    rec = scroll_record(list, rec, s.preset);
    *newfld = rec;
    return s.pos;
}

}  // namespace vornform
