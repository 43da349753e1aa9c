// SPDX-License-Identifier: MIT
// run_shell - runs the filter and the sendfax command lines through
// /bin/sh -c, as system() would, but waits with SIGINT and SIGTERM let
// through to the forms library's exit path: an interrupt while a command
// runs still restores the terminal and removes the temporary file. The
// child gets the terminal signals back at their usual actions; a command
// still running when the program ends is ended and reaped before the
// temporary file is removed.
#include "app/vorn.h"
#include "form/form.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/wait.h>
#include <unistd.h>

// Dispositions of SIGQUIT and SIGHUP before shell_signals_hold(); the
// children get them back.
static struct sigaction quit_was, hup_was;
static bool held = false;

// The command running now. When the program ends while one runs (a signal
// through the exit path), it is ended and reaped first: otherwise its shell
// could still open the temporary file for the filter's output after the
// exit hook removed it, and leave it behind. Registered after the temporary
// file's hook (make_tempfile comes first), so it runs before it.
static pid_t running = 0;

static void end_running()
{
    if (running <= 0)
        return;
    kill(running, SIGTERM);
    // One that ignores SIGTERM gets SIGKILL after two seconds.
    const timespec step{0, 10 * 1000 * 1000};
    for (int i = 0; waitpid(running, nullptr, WNOHANG) == 0; i++) {
        if (i == 200)
            kill(running, SIGKILL);
        nanosleep(&step, nullptr);
    }
    running = 0;
}

void shell_signals_hold()
{
    if (held)
        return;
    // Ignored here as system() ignores SIGQUIT while its command runs: the
    // command ends, and the program removes its file and reports a failure.
    struct sigaction ign {};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    sigaction(SIGQUIT, &ign, &quit_was);
    sigaction(SIGHUP, &ign, &hup_was);
    held = true;
}

int run_shell(const char *command)
{
    fflush(stdout);
    fflush(stderr);
    static bool hooked = false;
    if (!hooked) {
        atexit(end_running);
        hooked = true;
    }
    pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        if (held) {
            sigaction(SIGQUIT, &quit_was, nullptr);
            sigaction(SIGHUP, &hup_was, nullptr);
        }
        form_sig_window(true);
        execl("/bin/sh", "sh", "-c", command, static_cast<char *>(nullptr));
        _exit(127);   // not exit(): the parent's exit hooks are not ours to run
    }
    int status = 0;
    pid_t r;
    running = pid;
    form_sig_window(true);
    do
        r = waitpid(pid, &status, 0);
    while (r < 0 && errno == EINTR);
    form_sig_window(false);
    running = 0;
    return r < 0 ? -1 : status;
}
