// SPDX-License-Identifier: MIT
// document - the document into the run's copy of it. sendfax takes PDF,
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
// case the name was pointed elsewhere in between. The alias files are
// opened the same way (open_regular).
//
// The copy is bounded by the size the document had when it was opened (the
// filter by a file size limit of that much), and a document whose size or
// modification time changed meanwhile, or whose name now leads to another
// file, is not sent: what was copied would be neither the old nor the new
// document.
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

const char *file_kind(mode_t mode)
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
    fprintf(stderr, "%s is a %s, not a regular file\n", file, file_kind(mode));
    return DOC_REFUSED;
}

int open_regular(const char *path, struct stat *st)
{
    if (stat(path, st) != 0)
        return -1;
    if (!S_ISREG(st->st_mode))
        return NOT_REGULAR;
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
        close(fd);
        return NOT_REGULAR;
    }
    return fd;
}

// The document as it was opened, for the checks after its copy.
static struct stat opened;

int open_document(const char *file)
{
    int fd = open_regular(file, &opened);
    if (fd == NOT_REGULAR)
        return refuse(file, opened.st_mode);
    return fd < 0 ? DOC_SHELL : fd;
}

static bool same_time(const timespec &a, const timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The name still leads to the file that was opened, which has its size
// and modification time of then; otherwise a message naming it.
static bool unchanged(const char *file)
{
    struct stat now;
    if (stat(file, &now) == 0 && now.st_dev == opened.st_dev && now.st_ino == opened.st_ino &&
        now.st_size == opened.st_size && same_time(now.st_mtim, opened.st_mtim))
        return true;
    fprintf(stderr, "%s changed while it was copied\n", file);
    return false;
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

// Copies doc into tmpfd from the start, as many bytes as it had when it
// was opened; false after a message (none when an interrupt stopped it).
// Ending early (a document cut short meanwhile) is left to unchanged().
static bool copy_document(int doc, const char *file, int tmpfd, const char *tmpname)
{
    static char buf[65536];
    for (off_t left = opened.st_size; left > 0;) {
        if (shell_interrupted() != 0)
            return false;
        size_t want = left < static_cast<off_t>(sizeof buf) ? static_cast<size_t>(left) : sizeof buf;
        ssize_t n = read(doc, buf, want);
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
        left -= n;
    }
    return shell_interrupted() == 0;
}

// tr only deletes: its output never outgrows the document as it was
// opened, so no file the filter writes may be larger than that (and a
// little room for what a wrapper around tr may note), and a document that
// grows cannot make it fill the disk. One that could not be opened here
// (doc < 0) is the shell's to report.
enum { FILTER_SLACK = 64 << 10 };
static int filter_document(int doc, const char *file, const char *quoted)
{
    // Room for the longest escaped name (the field takes 1023 bytes) and the
    // copy's word.
    char command[4096];
    int n = snprintf(command, sizeof command, "tr -d \"\\4\" < \"%s\" > %s", quoted, tempfile_word());
    if (n < 0 || static_cast<size_t>(n) >= sizeof command) {
        puts("Fax command line too long.");
        return -1;
    }
    int status = run_shell(command, doc >= 0 ? opened.st_size + FILTER_SLACK : -1);
    if (doc >= 0 && shell_interrupted() == 0 && !unchanged(file))
        return -1;
    return status == 0 ? 0 : -1;
}

// The copy or the filter, by the document's first bytes; doc stays open.
static int copy_or_filter(int doc, const char *file, const char *quoted, const char *tmpname, int tmpfd)
{
    unsigned char head[8];
    ssize_t n = doc >= 0 ? pread(doc, head, sizeof head, 0) : 0;
    if (n < 0) {
        fprintf(stderr, "can't read %s: %s\n", file, strerror(errno));
        close(tmpfd);
        return -1;
    }
    if (doc < 0 || !binary_document(head, static_cast<size_t>(n))) {
        close(tmpfd);
        return filter_document(doc, file, quoted);
    }
    bool ok = copy_document(doc, file, tmpfd, tmpname);
    // A file system may report a failed write only now.
    if (close(tmpfd) != 0 && ok) {
        fprintf(stderr, "can't write %s: %s\n", tmpname, strerror(errno));
        ok = false;
    }
    return ok && unchanged(file) ? 0 : -1;
}

int put_document(int doc, const char *file, const char *quoted, const char *tmpname, int tmpfd)
{
    int r = copy_or_filter(doc, file, quoted, tmpname, tmpfd);
    if (doc >= 0)
        close(doc);
    return r;
}
