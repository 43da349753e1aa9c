// SPDX-License-Identifier: MIT
// args.cpp - the argument cursor of putform(), the one fatal end of a
// template error, and the number reader the template parsers share.
//
// Arguments are taken strictly in template order. Each taker names the kind
// it needs; a missing argument, one of another kind, or a char array that
// the call shows to be too small ends the program as a template error
// (exit status 255) instead of reading or writing the wrong object.
#include "form/form_priv.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace vornform {

extern "C" {
void (*form_fatal_hook)(int how) = nullptr;
}

// The end itself, once the terminal is given back: abort() (for the
// programmer's core file) or exit(-1), whose hook gives it back once more.
[[noreturn]] static void fatal_end(int how)
{
    fflush(stdout);
    if (how == FORM_ABORT)
        abort();
    exit(-1);
}

void form_fatal(int how)
{
    fflush(stdout);
    if (form_fatal_hook)
        form_fatal_hook(how);
    uiSetNorm();
    fatal_end(how);
}

void form_error(int how, const char *format, ...)
{
    char message[512];
    va_list ap;
    va_start(ap, format);
    vsnprintf(message, sizeof message, format, ap);
    va_end(ap);
    // A hook sees the message in the stream, as it always did.
    if (form_fatal_hook) {
        fputs(message, stdout);
        fflush(stdout);
        form_fatal_hook(how);
    }
    // What was painted goes out in form mode; the message on the terminal
    // given back, so that it is on the user's own screen and its lines end.
    fflush(stdout);
    uiSetNorm();
    if (!form_fatal_hook)
        fputs(message, stdout);
    fatal_end(how);
}

static const char *kind_name(form_arg::kind_t k)
{
    switch (k) {
    case form_arg::INT: return "an int";
    case form_arg::DOUBLE: return "a double";
    case form_arg::INT_P: return "a pointer to int";
    case form_arg::LONG_P: return "a pointer to long";
    case form_arg::UINT_P: return "a pointer to unsigned int";
    case form_arg::FLOAT_P: return "a pointer to float";
    case form_arg::DOUBLE_P: return "a pointer to double";
    case form_arg::CHARS: return "a char array";
    case form_arg::CSTR: return "a string";
    }
    return "?";
}

static const form_arg &next_arg(form_args *ap, const char *spec, form_arg::kind_t want)
{
    if (!ap || ap->pos >= ap->n)
        form_error(FORM_EXIT, "\nform argument error: missing %s for: %.20s\n",
                   kind_name(want), spec);
    return ap->v[ap->pos++];
}

const form_arg &arg_take(form_args *ap, const char *spec, form_arg::kind_t kind)
{
    const form_arg &a = next_arg(ap, spec, kind);
    if (a.kind != kind)
        form_error(FORM_EXIT, "\nform argument error: expected %s for: %.20s\n",
                   kind_name(kind), spec);
    if (kind >= form_arg::INT_P && a.ip == nullptr)
        form_error(FORM_EXIT, "\nform argument error: null instead of %s for: %.20s\n",
                   kind_name(kind), spec);
    return a;
}

int arg_int(form_args *ap, const char *spec)
{
    return arg_take(ap, spec, form_arg::INT).i;
}

double arg_double(form_args *ap, const char *spec)
{
    const form_arg &a = next_arg(ap, spec, form_arg::DOUBLE);
    if (a.kind == form_arg::INT)
        return a.i;
    if (a.kind != form_arg::DOUBLE)
        form_error(FORM_EXIT, "\nform argument error: expected %s for: %.20s\n",
                   kind_name(form_arg::DOUBLE), spec);
    return a.d;
}

const form_arg &arg_string(form_args *ap, const char *spec)
{
    const form_arg &a = next_arg(ap, spec, form_arg::CSTR);
    if ((a.kind != form_arg::CSTR && a.kind != form_arg::CHARS) || a.cs == nullptr)
        form_error(FORM_EXIT, "\nform argument error: expected %s for: %.20s\n",
                   kind_name(form_arg::CSTR), spec);
    return a;
}

const form_arg &arg_chars(form_args *ap, const char *spec, size_t need)
{
    const form_arg &a = arg_take(ap, spec, form_arg::CHARS);
    if (a.size != 0 && a.size < need)
        form_error(FORM_EXIT,
                   "\nform argument error: char array of %zu bytes, field needs %zu, for: %.20s\n",
                   a.size, need, spec);
    return a;
}

bool frm_read_int(const char *s, long long *out)
{
    while (locale_space(static_cast<unsigned char>(*s)))
        s++;
    int sign = 1;
    if (*s == '+' || *s == '-')
        sign = *s++ == '-' ? -1 : 1;
    if (!isdigit(static_cast<unsigned char>(*s)))
        return false;
    long long v = 0;
    for (; isdigit(static_cast<unsigned char>(*s)); s++)
        if (v < 1000000)
            v = v * 10 + (*s - '0');
    *out = sign * (v > 1000000 ? 1000000 : v);
    return true;
}

}  // namespace vornform
