// SPDX-License-Identifier: MIT
// startup - what vorn does before it touches the terminal: the command line
// (--help, --version, and the usage for anything else) and the checks that
// the run can work at all: a terminal to paint on and read from, and the
// two commands it hands the fax to; a closed standard error is replaced by
// /dev/null. A run that cannot work says so on a
// terminal left as it was found, before the user has typed anything.
#include "app/vorn.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef VORN_VERSION
#error "VORN_VERSION comes from the project's version in CMakeLists.txt"
#endif

namespace {

const char usage_line[] = "Usage: vorn [--help | --version]\n";

const char help_text[] =
    "Shows a form on the terminal for one fax: the number or an alias to dial,\n"
    "the document, the cover sheet, a time to send; then hands the job to\n"
    "sendfax. CR accepts the form, ^E or the home key leaves it.\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "See vorn(1).\n";

[[noreturn]] void cannot_start(const char *what)
{
    fprintf(stderr, "vorn: %s\n", what);
    exit(255);
}

}  // namespace

void command_line(int argc, char **argv)
{
    if (argc < 2)
        return;
    if (argc == 2 && strcmp(argv[1], "--help") == 0) {
        fputs(usage_line, stdout);
        fputs(help_text, stdout);
        exit(0);
    }
    if (argc == 2 && strcmp(argv[1], "--version") == 0) {
        puts("vorn " VORN_VERSION);
        exit(0);
    }
    // The first argument that is not one of the two options alone.
    const char *wrong = argc == 2 || (strcmp(argv[1], "--help") != 0 && strcmp(argv[1], "--version") != 0)
                            ? argv[1]
                            : argv[2];
    fprintf(stderr, "vorn: unexpected argument '%s'\n", wrong);
    fputs(usage_line, stderr);
    exit(2);
}

bool on_path(const char *name)
{
    const char *path = getenv("PATH");
    if (path == nullptr)
        path = "/usr/bin:/bin";
    for (const char *dir = path;; dir++) {
        const char *end = strchr(dir, ':');
        if (end == nullptr)
            end = dir + strlen(dir);
        // An empty entry is the current directory, as in the shell. The
        // name is put together by hand: stdio's formatting is not needed
        // before the form, nor its pages.
        char file[4096];
        const size_t d = static_cast<size_t>(end - dir), slash = d > 0, n = strlen(name);
        struct stat st;
        if (d + slash + n < sizeof file) {
            memcpy(file, dir, d);
            file[d] = '/';
            memcpy(file + d + slash, name, n + 1);
            if (stat(file, &st) == 0 && S_ISREG(st.st_mode) && access(file, X_OK) == 0)
                return true;
        }
        if (*end == '\0')
            return false;
        dir = end;
    }
}

void startup_checks()
{
    if (!isatty(STDIN_FILENO))
        cannot_start("standard input is not a terminal");
    if (!isatty(STDOUT_FILENO))
        cannot_start("standard output is not a terminal");
    // Standard error closed (2>&-): /dev/null stands in for it. Else the
    // first file opened would be descriptor 2, and a message meant for
    // standard error could land in it (an alias file, the document's copy).
    if (!isatty(STDERR_FILENO) && errno == EBADF)
        open("/dev/null", O_WRONLY);   // 0 and 1 are open: this is 2
    if (!on_path("sendfax"))
        cannot_start("sendfax not found on PATH (it comes with a fax client such as hylafax-client)");
    if (!on_path("tr"))
        cannot_start("tr not found on PATH");
}
