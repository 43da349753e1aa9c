// SPDX-License-Identifier: MIT
// tempfile - the run's temporary file, which receives the document (copied,
// or without its Ctrl-D bytes). Its name goes unquoted into two shell
// commands, so the directory is taken from TMPDIR only when it is an
// absolute path made of characters the shell gives no meaning to; otherwise
// /tmp. The file is
// created exclusively (no existing file or link is reused), readable by its
// owner only, and removed by an exit hook, so a signal that ends the run
// through the exit path still removes it.
#include "app/vorn.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

// The name of the file this run created; empty when there is none.
static char created[256];

enum { TMPDIR_MAX = 200 };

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

void remove_tempfile()
{
    if (created[0] != '\0') {
        unlink(created);
        created[0] = '\0';
    }
}

int make_tempfile(char *name, size_t size, int *fd_out)
{
    char path[sizeof created];
    const char *dir = tempfile_dir();
    // "/tmp/" + "vornXXXXXX": no double slash when TMPDIR ends in one.
    const char *sep = dir[strlen(dir) - 1] == '/' ? "" : "/";
    int n = snprintf(path, sizeof path, "%s%svornXXXXXX", dir, sep);
    if (n < 0 || static_cast<size_t>(n) >= sizeof path || static_cast<size_t>(n) >= size) {
        errno = ENAMETOOLONG;
        return -1;
    }
    int fd = mkostemp(path, O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (fd_out != nullptr)
        *fd_out = fd;
    else
        close(fd);
    static bool hooked = false;
    if (!hooked) {
        atexit(remove_tempfile);
        hooked = true;
    }
    memcpy(created, path, static_cast<size_t>(n) + 1);
    memcpy(name, path, static_cast<size_t>(n) + 1);
    return 0;
}
