// SPDX-License-Identifier: MIT
// readonly - formats a read-only field ("%#" modifiers type, or
// "%#...[item,...]") into a paint item of the form (form_model) and
// advances the template scanner's column by its cells. No record is
// created; the painter draws the text in the field's attributes, a choice
// list's brackets in normal display. Sends nothing itself.
//
// The modifiers become part of a printf format, so only what a format may
// hold for that conversion is accepted: flags, a width and a precision.
// Anything else would let the template choose what printf reads or writes.
// The text is built in an 80-byte buffer: a width or precision above 79 is
// refused, and a value whose text is longer anyway (a very large number, a
// long string) is cut to 79 characters. Template errors end the program
// with exit status 255.
#include "form/form_priv.h"

#include <cstdio>
#include <cstring>

namespace vornform {

enum { TEXT_MAX = 79 };

namespace {

// Splits the modifiers into flags (from `allowed`), width and precision.
// False for anything else, or a width or precision above TEXT_MAX.
bool parse_mods(const char *m, size_t n, const char *allowed,
                       char *flags, int *width, int *prec)
{
    size_t i = 0, f = 0;
    while (i < n && strchr("-+ #0", m[i])) {
        if (!strchr(allowed, m[i]) || f >= 8)
            return false;
        flags[f++] = m[i++];
    }
    flags[f] = '\0';
    auto number = [&](int *out) {
        int v = 0;
        for (; i < n && m[i] >= '0' && m[i] <= '9'; i++)
            if ((v = v * 10 + (m[i] - '0')) > TEXT_MAX)
                return false;
        *out = v;
        return true;
    };
    *width = -1;
    *prec = -1;
    if (i < n && m[i] >= '0' && m[i] <= '9' && !number(width))
        return false;
    if (i < n && m[i] == '.') {
        i++;
        if (!number(prec))
            return false;
    }
    return i == n;
}

const char *readonly_choice(fldlist_t *list, const char *spec, const char *tp, int row,
                            int *col, int attr, form_args *ap)
{
    // The item with the caller's number, padded to the longest item's cells.
    int k = *arg_take(ap, spec, form_arg::INT_P).ip;
    char text[TEXT_MAX + 1] = "";
    const char *p = tp + 1;
    int width = 0, count = 0;
    if (*p != ']' && *p != ')') {
        for (;;) {
            int len;
            const char *item = next_choice(&p, &len);
            const int cells = mb_cells(item, static_cast<size_t>(len));
            if (cells > width)
                width = cells;
            if (count++ == k)
                memcpy(text, item, static_cast<size_t>(len) + 1);
            if (*p != ',')
                break;
            p++;
        }
    }
    // Without its ']' the list has no defined end.
    if (*p != ']')
        form_error(FORM_EXIT, "\nRead only choice list must end with ']': %s\n", spec);
    pad_cells(text, TEXT_MAX, width);
    const size_t n = strlen(text);
    *col += model_text(list, PAINT_READONLY_ITEM, row, *col, attr, text, n) + 2;
    return p + 1;
}

// The type of a read-only field; the flags its format may hold are its
// record's, anything else is refused.
const field_type *readonly_type(const char *spec, const char *mods, const char *tp)
{
    for (const char *m = mods; m < tp; m++)
        if (strchr("?!*", *m))
            form_error(FORM_EXIT, "\nAttribute \"%c\" not allowed for read only fields: %s\n",
                       *m, spec);
    const field_type *t = type_by_letter(*tp);
    if (!t || !t->ro_flags)
        form_error(FORM_EXIT, "\nField Type \"%c\" invalid for read only fields: %s\n", *tp,
                   spec);
    return t;
}

// The value formatted into `text` by "%" flags width .prec and the
// conversion of type t; the result of snprintf. A hex value is shown with
// its leading zeros.
int format_value(char (&text)[TEXT_MAX + 1], const char *spec, const field_type *t,
                 const char *flags, int width, int prec, form_args *ap)
{
    char fmt[32];
    char w[12] = "", pr[16] = "";  // room for any int, so no compiler sees a cut
    if (width >= 0)
        snprintf(w, sizeof w, "%d", width);
    if (prec >= 0)
        snprintf(pr, sizeof pr, ".%d", prec);
    if (t->var == form_arg::CHARS) {
        // The string is read no further than the array the call showed.
        const form_arg &a = arg_string(ap, spec);
        size_t len = strnlen(a.cs, a.size && a.size < TEXT_MAX + 1 ? a.size : TEXT_MAX + 1);
        if (prec >= 0 && static_cast<size_t>(prec) < len)
            len = static_cast<size_t>(prec);
        snprintf(fmt, sizeof fmt, "%%-%s%s.*%s", flags, w, t->ro_conv);
        return snprintf(text, sizeof text, fmt, static_cast<int>(len), a.cs);
    }
    snprintf(fmt, sizeof fmt, "%%%s%s%s%s%s", t->kind == TK_HEX ? "0" : "", flags, w, pr, t->ro_conv);
    const form_arg &a = arg_take(ap, spec, t->var);
    switch (t->var) {
    case form_arg::INT_P: return snprintf(text, sizeof text, fmt, *a.ip);
    case form_arg::LONG_P: return snprintf(text, sizeof text, fmt, *a.lp);
    case form_arg::UINT_P: return snprintf(text, sizeof text, fmt, *a.up);
    case form_arg::FLOAT_P: return snprintf(text, sizeof text, fmt, static_cast<double>(*a.fp));
    case form_arg::DOUBLE_P: return snprintf(text, sizeof text, fmt, *a.dp);
    default: return -1;
    }
}

}  // namespace

const char *readonly(fldlist_t *list, const char *spec, int row, int *col, int attr,
                     form_args *ap)
{
    const char *mods = spec + 2;
    const char *tp = mods + span_to(mods, type_letter_set());
    if (!*tp)
        form_error(FORM_EXIT, "\nIllegal read only field specification, %s\n", spec);
    if (*tp == '{')
        form_error(FORM_EXIT, "\nDirectory fields can not be read only!: %s\n", spec);
    if (*tp == '[')
        return readonly_choice(list, spec, tp, row, col, attr, ap);

    const field_type *t = readonly_type(spec, mods, tp);
    char flags[9];
    int width, prec;
    if (!parse_mods(mods, static_cast<size_t>(tp - mods), t->ro_flags, flags, &width, &prec))
        form_error(FORM_EXIT, "\nIllegal read only field specification, %s\n", spec);
    char text[TEXT_MAX + 1];
    if (format_value(text, spec, t, flags, width, prec, ap) < 0)
        text[0] = '\0';
    const size_t n = strlen(text);
    *col += model_text(list, PAINT_READONLY, row, *col, attr, text, n);
    return tp + 1;
}

}  // namespace vornform
