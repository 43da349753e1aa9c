// SPDX-License-Identifier: MIT
// to_caps - upper-cases a text in place: the letters a to z only, whatever
// the locale's case rules, so bytes of other characters are never changed.
// Used for list items, the initial text of an open list and the prefix
// typed into a list field.
#include "form/form_priv.h"

namespace vornform {

char *to_caps(char *s)
{
    for (char *c = s; *c; c++)
        if (*c >= 'a' && *c <= 'z')
            *c = static_cast<char>(*c - 'a' + 'A');
    return s;
}

}  // namespace vornform
