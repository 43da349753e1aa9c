// SPDX-License-Identifier: MIT
// accept - what vorn can check of an accepted form before it leaves the
// form, so that a mistake brings the form back with everything typed still
// there instead of ending the run: the document's name expanded as a shell
// would expand it and the file behind it, and the phone number alias.
#include "app/vorn.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The home directory of the user named by the n bytes at name ("" with n
// 0: the user's own); null when there is no such user.
const char *home_of(const char *name, size_t n)
{
    if (n == 0) {
        const char *home = getenv("HOME");
        if (home != nullptr)
            return home;
        struct passwd *pw = getpwuid(getuid());
        return pw != nullptr ? pw->pw_dir : nullptr;
    }
    char user[256];
    if (n >= sizeof user)
        return nullptr;
    memcpy(user, name, n);
    user[n] = '\0';
    struct passwd *pw = getpwnam(user);
    return pw != nullptr ? pw->pw_dir : nullptr;
}

// What a file that is not a regular one is, in the words of the refusal.
const char *kind_of(mode_t mode)
{
    static char why[64];
    const char *kind = S_ISCHR(mode) || S_ISBLK(mode) ? "device" : file_kind(mode);
    snprintf(why, sizeof why, "it is a %s, not a regular file", kind);
    return why;
}

}  // namespace

bool expand_tilde(const char *name, char *out, size_t size)
{
    size_t len = strlen(name);
    if (len >= size)
        return false;
    memcpy(out, name, len + 1);
    if (name[0] != '~')
        return true;
    // The user's name runs up to the first slash; a user that does not
    // exist leaves the name as it is, as in the shell.
    const char *slash = name + strcspn(name, "/");
    const char *home = home_of(name + 1, static_cast<size_t>(slash - name - 1));
    if (home == nullptr)
        return true;
    int n = snprintf(out, size, "%s%s", home, slash);
    if (n < 0 || static_cast<size_t>(n) >= size) {
        memcpy(out, name, len + 1);
        return false;
    }
    return true;
}

const char *document_fault(const char *path)
{
    // Opened as the copy will open it: stat() first (opening a device or a
    // FIFO can have effects of its own), then without waiting.
    struct stat st;
    int fd = open_regular(path, &st);
    if (fd == NOT_REGULAR)
        return kind_of(st.st_mode);
    if (fd < 0)
        return strerror(errno);
    close(fd);
    return st.st_size == 0 ? "it is empty" : nullptr;
}

const char *quiet_alias(const char *name, char *said, size_t size)
{
    said[0] = '\0';
    int pipefd[2];
    fflush(stdout);
    int out = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    int err = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (out < 0 || err < 0 || pipe2(pipefd, O_CLOEXEC | O_NONBLOCK) != 0) {
        if (out >= 0)
            close(out);
        if (err >= 0)
            close(err);
        return nullptr;
    }
    dup2(pipefd[1], STDOUT_FILENO);
    dup2(pipefd[1], STDERR_FILENO);
    const char *value = fax_alias(name);
    fflush(stdout);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    close(out);
    close(err);
    close(pipefd[1]);
    ssize_t n = read(pipefd[0], said, size - 1);
    close(pipefd[0]);
    said[n > 0 ? n : 0] = '\0';
    said[strcspn(said, "\n")] = '\0';
    return value;
}
