// SPDX-License-Identifier: MIT
// tempfile - the run's copy of the document: a directory of the run's own
// (mkdtemp: a new name, mode 0700) holding one file under the document's
// own base name, so that what sendfax says about the file names the user's
// document. The directory is taken from TMPDIR only when that is an
// absolute path made of characters the shell gives no meaning to;
// otherwise /tmp. The base name may hold anything a file name can: the
// command lines take the path as a double-quoted word (tempfile_word). The
// file is created exclusively (no existing file or link is reused),
// readable by its owner only, and the file and its directory are removed
// by an exit hook, so a signal that ends the run through the exit path
// still removes them.
#include "app/vorn.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

enum { TMPDIR_MAX = 200 };

// What this run created: the directory and the file in it; empty when
// there is none.
static char created_dir[TMPDIR_MAX + 16];
static char created[PATH_MAX];
// The file's path as one double-quoted shell word.
static char word[2 * PATH_MAX + 3];

static bool plain_path(const char *s)
{
    static const char ok[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_./+-";
    return s[0] == '/' && strlen(s) <= TMPDIR_MAX && strspn(s, ok) == strlen(s);
}

const char *tempfile_dir()
{
    const char *dir = getenv("TMPDIR");
    return dir != nullptr && plain_path(dir) ? dir : "/tmp";
}

const char *tempfile_base(const char *document)
{
    const char *slash = strrchr(document, '/');
    return slash != nullptr ? slash + 1 : document;
}

void remove_tempfile()
{
    if (created[0] != '\0') {
        unlink(created);
        created[0] = '\0';
    }
    if (created_dir[0] != '\0') {
        rmdir(created_dir);
        created_dir[0] = '\0';
    }
}

const char *tempfile_word()
{
    return word;
}

// The quoted word for the shell: the path escaped inside double quotes.
static void make_word(const char *path)
{
    word[0] = '"';
    memcpy(word + 1, path, strlen(path) + 1);
    quote_quotes(word + 1, sizeof word - 2);   // always fits: twice the path
    memcpy(word + strlen(word), "\"", 2);
}

// The run's own directory in tempfile_dir(); false with errno set.
static bool make_dir()
{
    const char *dir = tempfile_dir();
    // "/tmp/" + "vornXXXXXX": no double slash when TMPDIR ends in one.
    const char *sep = dir[strlen(dir) - 1] == '/' ? "" : "/";
    snprintf(created_dir, sizeof created_dir, "%s%svornXXXXXX", dir, sep);
    if (mkdtemp(created_dir) != nullptr)
        return true;
    created_dir[0] = '\0';
    return false;
}

int make_tempfile(const char *base, char *name, size_t size, int *fd_out)
{
    if (base[0] == '\0' || strchr(base, '/') != nullptr || strcmp(base, ".") == 0 ||
        strcmp(base, "..") == 0) {
        errno = EINVAL;
        return -1;
    }
    if (strlen(tempfile_dir()) + 12 + strlen(base) >= (size < sizeof created ? size : sizeof created)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    static bool hooked = false;
    if (!hooked) {
        atexit(remove_tempfile);
        hooked = true;
    }
    if (!make_dir())
        return -1;
    char path[sizeof created];
    snprintf(path, sizeof path, "%s/%s", created_dir, base);
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        int err = errno;
        remove_tempfile();
        errno = err;
        return -1;
    }
    if (fd_out != nullptr)
        *fd_out = fd;
    else
        close(fd);
    memcpy(created, path, strlen(path) + 1);
    memcpy(name, path, strlen(path) + 1);
    make_word(path);
    return 0;
}
