// SPDX-License-Identifier: MIT
// readonly - paints a read-only field ("%#" modifiers type, or
// "%#...[item,...]") at the terminal's current position and advances the
// template scanner's column by what it painted. No record is created.
//
// The text is written with the field's attributes through reset_attr
// (`me`, `mb`, `md`, `mr`, `us`); a choice list's brackets are written in
// normal display. Nothing is flushed.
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

enum { TEXT_MAX = 79 };

[[noreturn]] static void ro_error(const char *msg, const char *spec)
{
    printf(msg, spec);
    form_fatal(FORM_EXIT);
}

// Splits the modifiers into flags (from `allowed`), width and precision.
// False for anything else, or a width or precision above TEXT_MAX.
static bool parse_mods(const char *m, size_t n, const char *allowed,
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

const char *readonly(const char *spec, int attr, int *col, form_args *ap)
{
    const char *mods = spec + 2;
    const char *tp = strpbrk(mods, "sdlxfFXYb[]{}()");
    if (!tp)
        ro_error("\nIllegal read only field specification, %s\n", spec);
    if (*tp == '{')
        ro_error("\nDirectory fields can not be read only!: %s\n", spec);

    char text[TEXT_MAX + 1];
    const char *next;
    if (*tp == '[') {
        // The item with the caller's number, padded to the longest item.
        int k = *arg_take(ap, spec, form_arg::INT_P).ip;
        const char *p = tp + 1;
        int width = 0, count = 0;
        text[0] = '\0';
        if (*p != ']' && *p != ')') {
            for (;;) {
                int len;
                const char *item = next_choice(&p, &len);
                if (len > width)
                    width = len;
                if (count++ == k)
                    memcpy(text, item, static_cast<size_t>(len) + 1);
                if (*p != ',')
                    break;
                p++;
            }
        }
        // Without its ']' the list has no defined end.
        if (*p != ']')
            ro_error("\nRead only choice list must end with ']': %s\n", spec);
        blankpad(text, width + 1);
        next = p + 1;
        if (attr)
            reset_attr(0);
        putchar('[');
        reset_attr(attr);
        fputs(text, stdout);
        if (attr)
            reset_attr(0);
        putchar(']');
        reset_attr(attr);
        *col += static_cast<int>(strlen(text)) + 2;
        return next;
    }

    const size_t nmods = static_cast<size_t>(tp - mods);
    for (size_t i = 0; i < nmods; i++)
        if (strchr("?!*", mods[i])) {
            printf("\nAttribute \"%c\" not allowed for read only fields: %s\n", mods[i], spec);
            form_fatal(FORM_EXIT);
        }
    const char *allowed;
    switch (*tp) {
    case 's': allowed = "-"; break;
    case 'd': case 'l': allowed = "-+ 0"; break;
    default: allowed = "-+ #0"; break;
    }
    if (!strchr("sdlxfF", *tp)) {
        printf("\nField Type \"%c\" invalid for read only fields: %s\n", *tp, spec);
        form_fatal(FORM_EXIT);
    }
    char flags[9];
    int width, prec;
    if (!parse_mods(mods, nmods, allowed, flags, &width, &prec))
        ro_error("\nIllegal read only field specification, %s\n", spec);

    // Rebuild the format from the parts read: "%" flags width .prec conv.
    char fmt[32];
    char w[8] = "", pr[8] = "";
    if (width >= 0)
        snprintf(w, sizeof w, "%d", width);
    if (prec >= 0)
        snprintf(pr, sizeof pr, ".%d", prec);
    int n = -1;
    switch (*tp) {
    case 's': {
        // The string is read no further than the array the call showed.
        const char *s = arg_string(ap, spec);
        size_t size = ap->v[ap->pos - 1].size;
        size_t len = strnlen(s, size && size < TEXT_MAX + 1 ? size : TEXT_MAX + 1);
        if (prec >= 0 && static_cast<size_t>(prec) < len)
            len = static_cast<size_t>(prec);
        snprintf(fmt, sizeof fmt, "%%-%s%s.*s", flags, w);
        n = snprintf(text, sizeof text, fmt, static_cast<int>(len), s);
        break;
    }
    case 'd':
        snprintf(fmt, sizeof fmt, "%%%s%s%sd", flags, w, pr);
        n = snprintf(text, sizeof text, fmt, *arg_take(ap, spec, form_arg::INT_P).ip);
        break;
    case 'l':
        snprintf(fmt, sizeof fmt, "%%%s%s%sld", flags, w, pr);
        n = snprintf(text, sizeof text, fmt, *arg_take(ap, spec, form_arg::LONG_P).lp);
        break;
    case 'x':
        snprintf(fmt, sizeof fmt, "%%0%s%s%sX", flags, w, pr);
        n = snprintf(text, sizeof text, fmt, *arg_take(ap, spec, form_arg::UINT_P).up);
        break;
    case 'f':
        snprintf(fmt, sizeof fmt, "%%%s%s%sf", flags, w, pr);
        n = snprintf(text, sizeof text, fmt,
                     static_cast<double>(*arg_take(ap, spec, form_arg::FLOAT_P).fp));
        break;
    case 'F':
        snprintf(fmt, sizeof fmt, "%%%s%s%sf", flags, w, pr);
        n = snprintf(text, sizeof text, fmt, *arg_take(ap, spec, form_arg::DOUBLE_P).dp);
        break;
    }
    if (n < 0)
        text[0] = '\0';
    reset_attr(attr);
    fputs(text, stdout);
    *col += static_cast<int>(strlen(text));
    return tp + 1;
}
