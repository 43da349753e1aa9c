// SPDX-License-Identifier: MIT
// valid_field - decides whether the text left in one field is acceptable
// for its type and limits and, when asked to, converts it and stores it
// into the caller's variable; badmin_int, badmax_int, badmin_float and
// badmax_float put the range messages on the status line.
//
// Every message goes to the status line through status_message (the
// display attributes off, the rest of the line cleared) and the field's
// attributes come back on after it, so a message never takes the field's
// colours.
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

namespace vornform {

namespace {

// An integer bound as the field shows its values: a hex field's unsigned,
// in hex; the others signed, in decimal.
void bound_message(const fld_t *fld, const char *what, int32_t bound)
{
    if (type_of(fld->type)->kind == TK_HEX)
        status_message("Value must be %s %X\a", what, static_cast<unsigned>(static_cast<uint32_t>(bound)));
    else
        status_message("Value must be %s %ld\a", what, static_cast<long>(bound));
}

}  // namespace

void badmin_int(fld_t *fld)
{
    bound_message(fld, "at least", fld->lmin);
}

void badmax_int(fld_t *fld)
{
    bound_message(fld, "at most", fld->lmax);
}

void badmin_float(fld_t *fld)
{
    status_message( "Value must be at least %*.*f\a", fld->width, fld->prec, fld->dmin);
}

void badmax_float(fld_t *fld)
{
    status_message( "Value must be at most %*.*f\a", fld->width, fld->prec, fld->dmax);
}

namespace {

// Scans stop at the end of the record's text buffer.
size_t text_len(const fld_t *f)
{
    return strnlen(f->buf, static_cast<size_t>(fld_textmax(f)));
}

void report(fld_t *f, void (*reporter)(fld_t *))
{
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

}  // namespace

// Width characters, left-aligned, blank-padded, and the NUL: the stored
// part of the text (the editor took no character it would not hold) and as
// many of the blanks as the caller's bytes hold.
int valid_string(fld_t *f, int store)
{
    if (!store)
        return 1;
    const text_span used = stored_span(f);
    f->filled = used.end > used.first ? 1 : 0;
    char *v = static_cast<char *>(f->value);
    const size_t size = fld_vsize(f);
    size_t k;
    for (int cells = stored_copy(f, v, size, &k); cells < f->width && k + 1 < size; cells++)
        v[k++] = ' ';
    v[k] = '\0';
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

// The first word, at most width characters, never cut inside one.
int valid_open(fld_t *f, int store)
{
    if (!store)
        return 1;
    size_t k;
    stored_copy(f, static_cast<char *>(f->value), fld_vsize(f), &k);
    f->filled = k > 0 ? 1 : 0;
    return 1;
}

namespace {

// Rounds x half away from zero to a whole number. Inside the 32-bit range
// this is the integer the comparison at a field's precision works with;
// it is not clamped to that range, since a clamp would make every large
// value equal to a large bound and let values past it through.
double round_whole(double x)
{
    if (std::isnan(x))
        return 0;
    // From 2^52 on every double is whole; below it the conversion cuts the
    // fraction off as trunc would, without a call into the maths library.
    const double t = x > 0 ? x + 0.5 : x - 0.5;
    return std::fabs(t) < 0x1p52 ? static_cast<double>(static_cast<long long>(t)) : t;
}

// The character scan: a sign only first, blanks around the number but not
// inside it, one point for the real types, no exponent. A '+' is blanked.
// False once a refusal has been reported; *started tells whether the
// field holds anything but blanks.
bool scan_number(fld_t *f, bool *started)
{
    const type_kind kind = type_of(f->type)->kind;
    const bool hex = kind == TK_HEX;
    const bool integral = kind != TK_REAL;
    bool blank_after = false, point = false;
    *started = false;
    for (int i = 0; i < f->width && f->buf[i] != '\0'; i++) {
        int c = static_cast<unsigned char>(f->buf[i]);
        if (blank_after && c != ' ') {
            status_message("Field can not have embedded blanks\a");
            reset_attr(f->attr);
            return false;
        }
        bool legal = true;
        if (c == '+' || c == '-') {
            legal = !*started && !hex;
            if (legal && c == '+')
                f->buf[i] = ' ';
            *started = true;
        } else if (c == '.') {
            legal = !point && !integral;
            *started = point = true;
        } else if (c == ' ') {
            blank_after = *started;
        } else if (hex ? isxdigit(c) : isdigit(c)) {
            *started = true;
        } else {
            legal = false;
        }
        if (!legal) {
            fbadchar(f, i);
            return false;
        }
    }
    return true;
}

// A blank field has no value; an optional one stores the no-value marker.
void store_blank(fld_t *f, int store)
{
    f->filled = 0;
    if (store && !f->required)
        type_of(f->type)->blank(f);
}

// d, l and x: strtoll/strtoull saturate on overflow, and a saturated value
// is beyond every 32-bit bound, so the range check refuses it.
int valid_integral(fld_t *f, int store)
{
    const field_type *t = type_of(f->type);
    const bool hex = t->kind == TK_HEX;
    char *end = nullptr;
    long long sv = 0;
    unsigned long long uv = 0;
    errno = 0;
    if (hex)
        uv = strtoull(f->buf, &end, 16);
    else
        sv = strtoll(f->buf, &end, 10);
    if (end == f->buf) {
        fbadchar(f, 0);
        return 0;
    }
    const bool low = hex ? uv < static_cast<uint32_t>(f->lmin) : sv < f->lmin;
    const bool high = hex ? uv > static_cast<uint32_t>(f->lmax) : sv > f->lmax;
    if (low || high) {
        report(f, low ? badmin_int : badmax_int);
        return 0;
    }
    if (store) {
        switch (t->var) {
        case form_arg::INT_P: *static_cast<int *>(f->value) = static_cast<int>(sv); break;
        case form_arg::LONG_P: *static_cast<long *>(f->value) = static_cast<long>(sv); break;
        default: *static_cast<unsigned *>(f->value) = static_cast<unsigned>(uv); break;
        }
        f->filled = 1;
    }
    return 1;
}

// Whether v is below (*low) or above (*high) the field's bounds. A float is
// compared at its precision, as whole numbers of its last digit, and must
// fit a float variable; a double is compared directly and must be finite.
void real_range(const fld_t *f, double v, bool *low, bool *high)
{
    if (f->type == F_FLOAT) {
        double s = pow_ten(f->prec);
        double rv = round_whole(v * s);
        *low = round_whole(f->dmin * s) > rv;
        *high = round_whole(f->dmax * s) < rv;
        if (!*low && !*high && !(std::fabs(v) <= FLT_MAX)) {
            *low = v < 0;
            *high = !*low;
        }
    } else {
        *low = v < f->dmin;
        *high = v > f->dmax;
        if (!*low && !*high && !std::isfinite(v)) {
            *low = v < 0;
            *high = !*low;
        }
    }
}

// f and F.
int valid_real(fld_t *f, int store)
{
    char *end = nullptr;
    errno = 0;
    double v = strtod(f->buf, &end);
    if (end == f->buf) {
        fbadchar(f, 0);
        return 0;
    }
    bool low, high;
    real_range(f, v, &low, &high);
    if (low || high) {
        report(f, low ? badmin_float : badmax_float);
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

// The conversion runs over the whole text as the scan left it.
int valid_number(fld_t *f, int store)
{
    bool started;
    if (!scan_number(f, &started))
        return 0;
    if (!started) {
        store_blank(f, store);
        return 1;
    }
    if (type_of(f->type)->kind == TK_REAL)
        return valid_real(f, store);
    return valid_integral(f, store);
}

int valid_field(fld_t *fld, int store)
{
    const field_type *t = type_of(fld->type);
    return t ? t->check(fld, store) : 1;
}

}  // namespace vornform
