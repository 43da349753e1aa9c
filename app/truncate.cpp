// SPDX-License-Identifier: MIT
// truncate - removes leading and trailing white space (C locale), in place:
// both ends of the phone number, the ends of every other value.
#include "app/vorn.h"

#include <cctype>
#include <cstring>

void truncate_leading(char *s)
{
    size_t skip = 0;
    while (s[skip] != '\0' && isspace(static_cast<unsigned char>(s[skip])))
        skip++;
    if (skip > 0)
        memmove(s, s + skip, strlen(s + skip) + 1);
}

void truncate_trailing(char *s)
{
    size_t n = strlen(s);
    while (n > 0 && isspace(static_cast<unsigned char>(s[n - 1])))
        n--;
    s[n] = '\0';
}
