// SPDX-License-Identifier: MIT
// vornstr - the escaping of the form's text values before they go into the
// shell commands: the four characters that are special inside a
// double-quoted shell word get a backslash.
#include "app/vorn.h"

#include <cstring>

// Inside double quotes the shell still gives a meaning to these four; a
// backslash before each makes it literal.
static const char special[] = "`\\$\"";

int quote_quotes(char *s, size_t size)
{
    size_t len = strlen(s), extra = 0;
    for (const char *p = s + strcspn(s, special); *p != '\0'; p += 1 + strcspn(p + 1, special))
        extra++;
    if (len + extra + 1 > size)
        return -1;
    // Each insertion moves the rest (NUL included) one place right; the scan
    // goes on after the escaped character, so no backslash is escaped twice.
    for (char *p = s + strcspn(s, special); *p != '\0'; p += 2 + strcspn(p + 2, special)) {
        memmove(p + 1, p, strlen(p) + 1);
        *p = '\\';
    }
    return 0;
}
