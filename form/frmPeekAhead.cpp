// SPDX-License-Identifier: MIT
// frmPeekAhead - look-ahead of the field specifier parser: finds the next
// character of `want` that no character of `stop` precedes.
//
// On success the parse position moves to that character and the result is
// 1; otherwise the position is unchanged and the result is 0. A `stop`
// character after the wanted one does not matter. One scan serves both
// sets, so the look-ahead never reads the rest of the template twice.
#include "form/form_priv.h"

#include <cstring>

namespace vornform {

int frmPeekAhead(const char **p, const char *want, const char *stop)
{
    for (const char *s = *p; *s; s++) {
        if (strchr(want, *s)) {
            *p = s;
            return 1;
        }
        if (strchr(stop, *s))
            return 0;
    }
    return 0;
}

}  // namespace vornform
