// SPDX-License-Identifier: MIT
// document - the document into the run's temporary file. sendfax takes PDF,
// TIFF and the common image formats as they are, and their bytes include
// 0x04, which the Ctrl-D filter would delete: those are copied unchanged,
// from the very descriptor whose type and first bytes were checked. Every
// other document goes through the filter command line (tr), which also
// reports a document that cannot be opened.
//
// Only regular files are taken. A FIFO would hold the program (or the
// filter) for ever, a device such as /dev/zero would fill TMPDIR's file
// system: both are refused before anything is copied. stat() decides
// without opening (opening a device can have effects of its own); the file
// is then opened without waiting and checked again on the descriptor, in
// case the name was pointed elsewhere in between. The filter's shell opens
// the name once more; what it finds then is what the user put there.
#include "app/vorn.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool binary_document(const unsigned char *head, size_t n)
{
    static const struct {
        const char *bytes;
        size_t size;
    } formats[] = {
        {"%PDF-", 5},
        {"II*\0", 4},               // TIFF, little-endian
        {"MM\0*", 4},               // TIFF, big-endian
        {"\x89PNG\r\n\x1a\n", 8},
        {"\xff\xd8\xff", 3},        // JPEG
        {"GIF87a", 6},
        {"GIF89a", 6},
    };
    for (const auto &f : formats)
        if (n >= f.size && memcmp(head, f.bytes, f.size) == 0)
            return true;
    return false;
}

static const char *kind_of(mode_t mode)
{
    if (S_ISFIFO(mode))
        return "FIFO";
    if (S_ISDIR(mode))
        return "directory";
    if (S_ISCHR(mode))
        return "character device";
    if (S_ISBLK(mode))
        return "block device";
    if (S_ISSOCK(mode))
        return "socket";
    return "special file";
}

static int refuse(const char *file, mode_t mode)
{
    fprintf(stderr, "%s is a %s, not a regular file\n", file, kind_of(mode));
    return DOC_REFUSED;
}

int open_document(const char *file)
{
    struct stat st;
    if (stat(file, &st) != 0)
        return DOC_SHELL;
    if (!S_ISREG(st.st_mode))
        return refuse(file, st.st_mode);
    int fd = open(file, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return DOC_SHELL;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return refuse(file, st.st_mode);
    }
    return fd;
}

static bool write_all(int fd, const char *p, size_t n)
{
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w == 0)
            errno = ENOSPC;
        if (w <= 0)
            return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Copies doc into tmpfd from the start; false after a message (none when
// an interrupt stopped it).
static bool copy_document(int doc, const char *file, int tmpfd, const char *tmpname)
{
    static char buf[65536];
    for (;;) {
        if (shell_interrupted() != 0)
            return false;
        ssize_t n = read(doc, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            fprintf(stderr, "can't read %s: %s\n", file, strerror(errno));
            return false;
        }
        if (n == 0)
            return true;
        if (!write_all(tmpfd, buf, static_cast<size_t>(n))) {
            fprintf(stderr, "can't write %s: %s\n", tmpname, strerror(errno));
            return false;
        }
    }
}

static int filter_document(const char *quoted, const char *tmpname)
{
    char command[1024];
    int n = snprintf(command, sizeof command, "tr -d \"\\4\" < \"%s\" > %s", quoted, tmpname);
    if (n < 0 || static_cast<size_t>(n) >= sizeof command) {
        puts("Fax command line too long.");
        return -1;
    }
    return run_shell(command) == 0 ? 0 : -1;
}

int put_document(int doc, const char *file, const char *quoted, const char *tmpname, int tmpfd)
{
    unsigned char head[8];
    ssize_t n = doc >= 0 ? pread(doc, head, sizeof head, 0) : 0;
    if (n < 0) {
        fprintf(stderr, "can't read %s: %s\n", file, strerror(errno));
        close(doc);
        close(tmpfd);
        return -1;
    }
    if (doc < 0 || !binary_document(head, static_cast<size_t>(n))) {
        if (doc >= 0)
            close(doc);
        close(tmpfd);
        return filter_document(quoted, tmpname);
    }
    bool ok = copy_document(doc, file, tmpfd, tmpname);
    close(doc);
    // A file system may report a failed write only now.
    if (close(tmpfd) != 0 && ok) {
        fprintf(stderr, "can't write %s: %s\n", tmpname, strerror(errno));
        ok = false;
    }
    return ok ? 0 : -1;
}
