// SPDX-License-Identifier: MIT
// listlen - the cells of the longest item of a list written in a template
// (as the terminal shows it, mbchar), which is the width of a list field
// whose specifier gives none.
//
// `p` points just after the opening bracket. Every written item is read
// (item-selection masks play no part), so item errors are found here,
// before the field's record exists. A ',' is always followed by an item:
// "[a,]" is refused by next_choice as an empty list field.
#include "form/form_priv.h"

namespace vornform {

int listlen(const char *p)
{
    int longest = 0;
    if (!p || *p == ']' || *p == ')')
        return 0;
    for (;;) {
        int len;
        const char *item = next_choice(&p, &len);
        const int cells = mb_cells(item, static_cast<size_t>(len));
        if (cells > longest)
            longest = cells;
        if (*p != ',')
            return longest;
        p++;
    }
}

}  // namespace vornform
