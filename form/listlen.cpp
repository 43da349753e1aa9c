// SPDX-License-Identifier: MIT
// listlen - the length of the longest item of a list written in a template,
// which is the width of a list field whose specifier gives none.
//
// `p` points just after the opening bracket. Every written item is read
// (item-selection masks play no part), so item errors are found here,
// before the field's record exists. A ',' is always followed by an item:
// "[a,]" is refused by next_choice as an empty list field.
#include "form/form_priv.h"

int listlen(const char *p)
{
    int longest = 0;
    if (!p || *p == ']' || *p == ')')
        return 0;
    for (;;) {
        int len;
        next_choice(&p, &len);
        if (len > longest)
            longest = len;
        if (*p != ',')
            return longest;
        p++;
    }
}
