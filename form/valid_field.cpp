// SPDX-License-Identifier: MIT
// valid_field - decides whether the text left in one field is acceptable
// for its type and limits and, when asked to, converts it and stores it
// into the caller's variable; badmin_int, badmax_int, badmin_float and
// badmax_float put the range messages on the status line.
//
// Every message goes through logError with the display attributes off
// (`me` through reset_attr) and the field's attributes back on after it,
// so a message never takes the field's colours.
//
// Numbers are converted with overflow detection: digits that do not fit
// the variable are out of range and get the range message, never a
// wrapped value.
#include "form/form_priv.h"

#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

void badmin_int(fld_t *fld)
{
    logError(0, "Value must be at least %ld\a", static_cast<long>(fld->lmin));
}

void badmax_int(fld_t *fld)
{
    logError(0, "Value must be at most %ld\a", static_cast<long>(fld->lmax));
}

void badmin_float(fld_t *fld)
{
    logError(0, "Value must be at least %*.*f\a", fld->width, fld->prec, fld->dmin);
}

void badmax_float(fld_t *fld)
{
    logError(0, "Value must be at most %*.*f\a", fld->width, fld->prec, fld->dmax);
}

namespace {

// Scans stop at the end of the record's text buffer.
size_t text_len(const fld_t *f)
{
    return strnlen(f->buf, static_cast<size_t>(fld_textmax(f)));
}

void report(fld_t *f, void (*reporter)(fld_t *))
{
    reset_attr(0);
    reporter(f);
    reset_attr(f->attr);
}

// Choice and directory lists: the field must show one item exactly.
choice_t *find_item(const fld_t *f)
{
    size_t n = text_len(f);
    while (n > 0 && f->buf[n - 1] == static_cast<char>(f->fill))
        n--;
    choice_t *c = f->choices;
    for (int i = 0; i < f->nchoice && c; i++, c = c->next) {
        size_t tl = strlen(c->text);
        if (strncmp(f->buf, c->text, n > tl ? n : tl) == 0)
            return c;
    }
    return nullptr;
}

int valid_string(fld_t *f, int store)
{
    if (!store)
        return 1;
    size_t len = text_len(f);
    size_t i = 0;
    while (i < len && f->buf[i] == ' ')
        i++;
    f->filled = i < len ? 1 : 0;
    // Exactly width characters, left-aligned, blank-padded, and the NUL.
    char *v = static_cast<char *>(f->value);
    size_t w = static_cast<size_t>(f->width);
    size_t k = 0;
    for (; k < w && i < len; k++, i++)
        v[k] = f->buf[i];
    for (; k < w; k++)
        v[k] = ' ';
    v[w] = '\0';
    return 1;
}

int valid_choice(fld_t *f, int store)
{
    if (!store)
        return 1;
    if (f->buf[0] == '\0' || f->buf[0] == ' ') {
        fbadlist(f);
        return 0;
    }
    choice_t *c = find_item(f);
    if (!c) {
        fbadlist(f);
        return 0;
    }
    *static_cast<int *>(f->value) = c->index;
    f->filled = 1;
    return 1;
}

int valid_dir(fld_t *f, int store)
{
    if (!store)
        return 1;
    char *v = static_cast<char *>(f->value);
    if (f->buf[0] == '\0' || f->buf[0] == ' ') {
        size_t w = static_cast<size_t>(f->width);
        memset(v, ' ', w);
        v[w] = '\0';
        f->filled = 0;
        return 1;
    }
    choice_t *c = find_item(f);
    if (!c) {
        fbadlist(f);
        return 0;
    }
    size_t tl = strlen(c->text);
    size_t sl = strnlen(f->suffix, sizeof f->suffix - 1);
    memcpy(v, c->text, tl);
    memcpy(v + tl, f->suffix, sl);
    v[tl + sl] = '\0';
    f->filled = 1;
    return 1;
}

int valid_open(fld_t *f, int store)
{
    if (!store)
        return 1;
    char *v = static_cast<char *>(f->value);
    size_t len = text_len(f);
    size_t w = static_cast<size_t>(f->width);
    size_t k = 0;
    while (k < len && k < w && !isspace(static_cast<unsigned char>(f->buf[k]))) {
        v[k] = f->buf[k];
        k++;
    }
    v[k] = '\0';
    f->filled = k > 0 ? 1 : 0;
    return 1;
}

// Rounds x half away from zero to a whole number. Inside the 32-bit range
// this is the integer the comparison at a field's precision works with;
// it is not clamped to that range, since a clamp would make every large
// value equal to a large bound and let values past it through.
double round_whole(double x)
{
    if (std::isnan(x))
        return 0;
    return std::trunc(x > 0 ? x + 0.5 : x - 0.5);
}

int valid_number(fld_t *f, int store)
{
    const bool hex = f->type == F_HEX;
    const bool integral = f->type == F_INT || f->type == F_LONG || hex;

    // 1. The character scan: a sign only first, blanks around the number
    // but not inside it, one point for the real types, no exponent.
    bool started = false, blank_after = false, point = false;
    for (int i = 0; i < f->width && f->buf[i] != '\0'; i++) {
        int c = static_cast<unsigned char>(f->buf[i]);
        if (blank_after && c != ' ') {
            reset_attr(0);
            logError(0, "Field can not have embedded blanks\a");
            reset_attr(f->attr);
            return 0;
        }
        bool legal = true;
        if (c == '+') {
            if (started || hex) {
                legal = false;
            } else {
                f->buf[i] = ' ';
                started = true;
            }
        } else if (c == '-') {
            if (started || hex)
                legal = false;
            else
                started = true;
        } else if (c == '.') {
            if (point || integral)
                legal = false;
            else
                started = point = true;
        } else if (c == ' ') {
            if (started)
                blank_after = true;
        } else if (hex ? isxdigit(c) : isdigit(c)) {
            started = true;
        } else {
            legal = false;
        }
        if (!legal) {
            fbadchar(f, i);
            return 0;
        }
    }

    // 2. A blank field: no value; an optional one stores the marker.
    if (!started) {
        f->filled = 0;
        if (store && !f->required) {
            switch (f->type) {
            case F_INT: *static_cast<int *>(f->value) = INT32_MIN; break;
            case F_LONG: *static_cast<long *>(f->value) = INT32_MIN; break;
            case F_HEX: *static_cast<unsigned *>(f->value) = 0x80000000u; break;
            case F_FLOAT: *static_cast<float *>(f->value) = -FLT_MAX; break;
            case F_DOUBLE: *static_cast<double *>(f->value) = -static_cast<double>(FLT_MAX); break;
            }
        }
        return 1;
    }

    // 3. The conversion, over the whole text as the scan left it.
    const char *text = f->buf;
    char *end = nullptr;
    errno = 0;
    if (integral) {
        // strtoll/strtoull saturate on overflow, and a saturated value is
        // beyond every 32-bit bound, so the range check below refuses it.
        long long sv = 0;
        unsigned long long uv = 0;
        if (hex)
            uv = strtoull(text, &end, 16);
        else
            sv = strtoll(text, &end, 10);
        if (end == text) {
            fbadchar(f, 0);
            return 0;
        }
        if (hex) {
            if (uv < static_cast<uint32_t>(f->lmin)) {
                report(f, badmin_int);
                return 0;
            }
            if (uv > static_cast<uint32_t>(f->lmax)) {
                report(f, badmax_int);
                return 0;
            }
        } else {
            if (sv < f->lmin) {
                report(f, badmin_int);
                return 0;
            }
            if (sv > f->lmax) {
                report(f, badmax_int);
                return 0;
            }
        }
        if (store) {
            switch (f->type) {
            case F_INT: *static_cast<int *>(f->value) = static_cast<int>(sv); break;
            case F_LONG: *static_cast<long *>(f->value) = static_cast<long>(sv); break;
            default: *static_cast<unsigned *>(f->value) = static_cast<unsigned>(uv); break;
            }
            f->filled = 1;
        }
        return 1;
    }

    double v = strtod(text, &end);
    if (end == text) {
        fbadchar(f, 0);
        return 0;
    }
    bool low, high;
    if (f->type == F_FLOAT) {
        double s = pow(10.0, f->prec);
        double rv = round_whole(v * s);
        low = round_whole(f->dmin * s) > rv;
        high = round_whole(f->dmax * s) < rv;
        // A float variable cannot hold a value beyond the largest finite
        // float: that is out of range too.
        if (!low && !high && !(std::fabs(v) <= FLT_MAX)) {
            low = v < 0;
            high = !low;
        }
    } else {
        low = v < f->dmin;
        high = v > f->dmax;
        if (!low && !high && !std::isfinite(v)) {
            low = v < 0;
            high = !low;
        }
    }
    if (low) {
        report(f, badmin_float);
        return 0;
    }
    if (high) {
        report(f, badmax_float);
        return 0;
    }
    if (store) {
        if (f->type == F_FLOAT)
            *static_cast<float *>(f->value) = static_cast<float>(v);
        else
            *static_cast<double *>(f->value) = v;
        f->filled = 1;
    }
    return 1;
}

}  // namespace

int valid_field(fld_t *fld, int store)
{
    switch (fld->type) {
    case F_STRING: return valid_string(fld, store);
    case F_CHOICE: return valid_choice(fld, store);
    case F_DIR: return valid_dir(fld, store);
    case F_OPEN: return valid_open(fld, store);
    case F_INT:
    case F_LONG:
    case F_FLOAT:
    case F_DOUBLE:
    case F_HEX: return valid_number(fld, store);
    default: return 1;
    }
}
