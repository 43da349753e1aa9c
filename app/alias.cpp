// SPDX-License-Identifier: MIT
// alias - phone number aliases. A name typed instead of a number is looked
// up first in the user's ~/.faxrc, then in the site file. Each line of an
// alias file is "key value [anything]": white-space separated words, the
// first line whose key matches exactly wins.
//
// A line is matched at its start only: the part of a line longer than the
// buffer is skipped to the line's end, so no remark can pass for a line of
// its own. An alias file is opened like the document (without waiting,
// regular files only), so a FIFO or a device can neither hold the lookup
// nor feed it for ever, and a file is read up to ALIAS_READ_MAX bytes. A
// held interrupt ends the lookup between lines.
#include "app/vorn.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <fcntl.h>
#include <unistd.h>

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

bool alias_name(const char *phone)
{
    wchar_t wc;
    mbstate_t st{};
    size_t n = mbrtowc(&wc, phone, strlen(phone), &st);
    if (n == 0 || n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2))
        return isalpha(static_cast<unsigned char>(phone[0])) != 0;
    return iswalpha(static_cast<wint_t>(wc)) != 0;
}

// The next line into buff, up to and without what does not fit (the rest
// is read and dropped); its length, 0 at the end of the file or of the
// budget. *whole is false when something was dropped.
static size_t next_line(FILE *file, size_t &budget, bool *whole)
{
    size_t n = 0;
    int c = EOF;
    *whole = true;
    while (budget > 0 && (c = getc(file)) != EOF) {
        budget--;
        if (n < sizeof buff - 1)
            buff[n++] = static_cast<char>(c);
        else if (c != '\n')
            *whole = false;
        if (c == '\n')
            break;
    }
    if (budget == 0 && c != '\n')
        *whole = false;   // the bound may have cut it
    buff[n] = '\0';
    return n;
}

static char *skip_white(char *p)
{
    while (white(*p))
        p++;
    return p;
}

static char *word_end(char *p)
{
    while (*p != '\0' && !white(*p))
        p++;
    return p;
}

const char *alias_scan(FILE *file, const char *name)
{
    // A read error ends the scan like the end of the file. A word that runs
    // to the end of a line cut short is cut too: no key, no value.
    size_t budget = ALIAS_READ_MAX, n;
    bool whole;
    const char *value = nullptr;
    while (value == nullptr && shell_interrupted() == 0 && (n = next_line(file, budget, &whole)) > 0) {
        char *end = buff + n;
        char *key = skip_white(buff);
        char *p = word_end(key);
        if (p == end && !whole)
            continue;
        if (*p != '\0')
            *p++ = '\0';
        if (strcmp(key, name) != 0)
            continue;
        char *v = skip_white(p);
        p = word_end(v);
        if (p == end && !whole)
            continue;
        *p = '\0';
        value = v;
    }
    fclose(file);
    return shell_interrupted() == 0 ? value : nullptr;
}

// An alias file opened for alias_scan; null with errno set when it cannot
// be opened (ENOENT: absent), or after the warning `warn` gets for one that
// is not a regular file (errno then ENOENT: taken as absent).
static FILE *open_alias(const char *path, void (*warn)(const char *why))
{
    struct stat st;
    int fd = open_regular(path, &st);
    if (fd == NOT_REGULAR) {
        char why[64];
        snprintf(why, sizeof why, "a %s, not a regular file", file_kind(st.st_mode));
        warn(why);
        errno = ENOENT;
        return nullptr;
    }
    FILE *file = fd >= 0 ? fdopen(fd, "r") : nullptr;
    if (file == nullptr && fd >= 0) {
        int err = errno;
        close(fd);
        errno = err;
    }
    return file;
}

static void warn_user(const char *why)
{
    fflush(stdout);   // keep the order of the two streams on the terminal
    fprintf(stderr, "can't open ~/.faxrc: %s\n", why);
}

static void warn_site(const char *why)
{
    printf("can't open %s: %s\n", alias_site_path(), why);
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
            file = open_alias(path, warn_user);
    } else {
        puts("***Warning - no $HOME environment variable");
        file = open_alias(".faxrc", warn_user);
    }
    if (file != nullptr) {
        const char *r = alias_scan(file, name);
        if (r != nullptr || shell_interrupted() != 0)
            return r;
    } else if (errno != ENOENT) {
        warn_user(strerror(errno));
        return nullptr;
    }

    file = open_alias(alias_site_path(), warn_site);
    if (file == nullptr) {
        if (errno != ENOENT)
            warn_site(strerror(errno));
        return nullptr;
    }
    return alias_scan(file, name);
}
