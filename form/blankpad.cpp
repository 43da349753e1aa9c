// SPDX-License-Identifier: MIT
// blankpad - makes `str` exactly size - 1 characters long: a shorter text
// is padded with blanks, a longer one is cut. `str` has room for `size`
// bytes; a size below 1 leaves it alone. pad_cells pads a text with
// blanks to a number of terminal cells (mbchar).
#include "form/form_priv.h"

#include <cstring>

namespace vornform {

void blankpad(char *str, int size)
{
    if (size < 1)
        return;
    size_t last = static_cast<size_t>(size) - 1;
    size_t n = strnlen(str, last);
    memset(str + n, ' ', last - n);
    str[last] = '\0';
}

void pad_cells(char *str, size_t cap, int cells)
{
    size_t n = strnlen(str, cap);
    for (int k = mb_cells(str, n); k < cells && n < cap; k++)
        str[n++] = ' ';
    str[n] = '\0';
}

}  // namespace vornform
