// SPDX-License-Identifier: MIT
// alias - phone number aliases. A name typed instead of a number is looked
// up first in the user's ~/.faxrc, then in the site file. Each line of an
// alias file is "key value [anything]": white-space separated words, the
// first line whose key matches exactly wins.
#include "app/vorn.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The line buffer; a successful lookup returns a pointer into it.
static char buff[256];

__attribute__((weak)) const char *alias_site_path()
{
    return "/usr/local/lib/fax/alias.fax";
}

static bool white(char c)
{
    return isspace(static_cast<unsigned char>(c)) != 0;
}

const char *alias_scan(FILE *file, const char *name)
{
    // A line longer than the buffer comes in pieces; each piece counts as a
    // line of its own. A read error ends the scan like the end of the file.
    while (fgets(buff, sizeof buff, file) != nullptr) {
        char *p = buff;
        while (white(*p))
            p++;
        char *key = p;
        while (*p != '\0' && !white(*p))
            p++;
        if (*p != '\0')
            *p++ = '\0';
        if (strcmp(key, name) != 0)
            continue;
        fclose(file);
        while (white(*p))
            p++;
        char *value = p;
        while (*p != '\0' && !white(*p))
            p++;
        *p = '\0';
        return value;
    }
    fclose(file);
    return nullptr;
}

const char *fax_alias(const char *name)
{
    char path[256];
    FILE *file;
    const char *home = getenv("HOME");
    if (home != nullptr) {
        int n = snprintf(path, sizeof path, "%s/.faxrc", home);
        // A HOME too long for the path is a user file that cannot be opened.
        file = nullptr;
        if (n < 0 || static_cast<size_t>(n) >= sizeof path)
            errno = ENAMETOOLONG;
        else
            file = fopen(path, "r");
    } else {
        puts("***Warning - no $HOME environment variable");
        file = fopen(".faxrc", "r");
    }
    if (file != nullptr) {
        const char *r = alias_scan(file, name);
        if (r != nullptr)
            return r;
    } else if (errno != ENOENT) {
        int err = errno;
        fflush(stdout);   // keep the order of the two streams on the terminal
        errno = err;
        perror("can't open ~/.faxrc");
        return nullptr;
    }

    const char *site = alias_site_path();
    file = fopen(site, "r");
    if (file == nullptr) {
        if (errno != ENOENT)
            printf("can't open %s: %s\n", site, strerror(errno));
        return nullptr;
    }
    return alias_scan(file, name);
}
