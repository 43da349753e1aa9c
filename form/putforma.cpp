// SPDX-License-Identifier: MIT
// putforma - the form driver for a C program: the arguments come as one
// array (built with the FORM_ macros of <form/form.h>) and its length.
//
// The C declaration of form_arg has the C++ one's layout, so the array is
// the very one putform() builds, and goes to putformv() as it is.
#include "form/form_priv.h"

namespace vornform {

extern "C" int putforma_from(int field, int drawmode, int noesc, int edit, const char *tmpl,
                  const form_arg *args, size_t n)
{
    form_args ap{args, args ? n : 0, 0};
    return putformv_from(field, drawmode, noesc, edit, tmpl, &ap);
}

extern "C" int putforma(int drawmode, int noesc, int edit, const char *tmpl, const form_arg *args, size_t n)
{
    return putforma_from(0, drawmode, noesc, edit, tmpl, args, n);
}

}  // namespace vornform
