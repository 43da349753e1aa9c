// SPDX-License-Identifier: MIT
// vornstr - the clean-up of the form's text values before they go into the
// shell commands: trailing white space off, and the four characters that are
// special inside a double-quoted shell word escaped.
#include "app/vorn.h"

#include <cstring>

// The same clean-up as the phone number's, under the name the value
// clean-up uses.
void strip_trailing_blanks(char *s)
{
    truncate_trailing(s);
}

// Inside double quotes the shell still gives a meaning to these four; a
// backslash before each makes it literal.
static const char special[] = "`\\$\"";

int quote_quotes(char *s, size_t size)
{
    size_t len = strlen(s), extra = 0;
    for (const char *p = s; (p = strpbrk(p, special)) != nullptr; p++)
        extra++;
    if (len + extra + 1 > size)
        return -1;
    // Each insertion moves the rest (NUL included) one place right; the scan
    // goes on after the escaped character, so no backslash is escaped twice.
    for (char *p = s; (p = strpbrk(p, special)) != nullptr; p += 2) {
        memmove(p + 1, p, strlen(p) + 1);
        *p = '\\';
    }
    return 0;
}
