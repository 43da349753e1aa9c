// SPDX-License-Identifier: MIT
// run_shell - runs the filter and the sendfax command lines through
// /bin/sh -c, as system() would, each in a process group of its own, and
// takes the interrupts of the submission (SIGINT, SIGTERM, SIGHUP).
//
// The interrupts stay blocked from the form on (the forms library blocks
// SIGINT and SIGTERM outside its waits; shell_signals_hold adds SIGHUP) and
// are taken with sigwaitinfo where the program waits for a command: the
// library's own handler would end the run with status 0, which after an
// accept would claim a fax that was never handed over. An interrupt ends
// the command's whole group (the shell and whatever it started: dash forks
// the last command instead of exec'ing it, so a signal to the shell alone
// leaves sendfax running) and reaps every process of it before run_shell
// returns, so nothing of an interrupted submission outlives the program or
// reads its temporary file after it is gone. Orphans of the group come
// back to the program for that (it is their subreaper).
//
// While a command runs it owns the terminal (foreground group), so that
// sendfax can ask for a password, and the keyboard's interrupt and quit go
// to it; the program takes the terminal back afterwards. A command that
// stops (^Z) is continued at once: the program would otherwise wait for a
// stopped group that holds the terminal.
#include "app/vorn.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

// The disposition of SIGQUIT before shell_signals_hold(); the children get
// it back.
static struct sigaction quit_was;
static bool held = false;
static int interrupt_sig = 0;
// SIGHUP was ignored when the program started (nohup): it stays so, for
// the program and its commands.
static bool hup_ignored = false;

// A group that ignores SIGTERM gets SIGKILL after this long.
static const long GRACE_MS = 2000;

static sigset_t interrupts()
{
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGINT);
    sigaddset(&s, SIGTERM);
    if (!hup_ignored)
        sigaddset(&s, SIGHUP);
    return s;
}

void shell_signals_hold()
{
    if (held)
        return;
    // SIGQUIT ignored here as system() ignores it while its command runs:
    // the command ends, and the program reports a failure.
    struct sigaction ign {};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    sigaction(SIGQUIT, &ign, &quit_was);
    struct sigaction hup {};
    sigaction(SIGHUP, nullptr, &hup);
    hup_ignored = hup.sa_handler == SIG_IGN;
    sigset_t s = interrupts();
    sigprocmask(SIG_BLOCK, &s, nullptr);
    held = true;
}

int shell_interrupted()
{
    if (interrupt_sig == 0) {
        sigset_t s = interrupts();
        const timespec now{0, 0};
        int sig = sigtimedwait(&s, nullptr, &now);
        if (sig > 0)
            interrupt_sig = sig;
    }
    return interrupt_sig;
}

// In the child: its own group (also set by the parent, whichever runs
// first), the terminal when the program had it, the signals at their usual
// actions and none blocked, then the shell.
[[noreturn]] static void start_child(const char *command, bool foreground)
{
    setpgid(0, 0);
    if (foreground)
        tcsetpgrp(STDIN_FILENO, getpgrp());   // SIGTTOU is still blocked here
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    if (held)
        sigaction(SIGQUIT, &quit_was, nullptr);
    // Nothing the program holds off (the forms library blocks its job
    // signals too) stays blocked in the command.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execl("/bin/sh", "sh", "-c", command, static_cast<char *>(nullptr));
    _exit(127);   // not exit(): the parent's exit hooks are not ours to run
}

static long ms_since(const timespec &start)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
}

// Waits until a child of group pg changes state (its pid), an interrupt
// comes (0, *sig set; only when sig is not null), ms milliseconds pass (0;
// never when ms is negative), or the group has no child left (-1).
static pid_t wait_group(pid_t pg, int *status, long ms, int *sig)
{
    sigset_t wake = interrupts();
    sigaddset(&wake, SIGCHLD);
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        pid_t r = waitpid(-pg, status, WNOHANG | WUNTRACED);
        if (r != 0 && !(r < 0 && errno == EINTR))
            return r;
        int got;
        if (ms < 0) {
            got = sigwaitinfo(&wake, nullptr);
        } else {
            long left = ms - ms_since(start);
            if (left <= 0)
                return 0;
            const timespec t{left / 1000, (left % 1000) * 1000000L};
            got = sigtimedwait(&wake, nullptr, &t);
        }
        if (got > 0 && got != SIGCHLD && sig != nullptr) {
            *sig = got;
            return 0;
        }
    }
}

// Ends every process of group pg and reaps them: SIGTERM (with SIGCONT, so
// a stopped one gets it), SIGKILL after the grace period. `status` gets the
// leader's wait status when it is reaped here. Nothing is sent to a group
// with no child left in it (its number may be another's by now).
static void end_group(pid_t pg, int *status)
{
    int st = 0;
    pid_t r = waitpid(-pg, &st, WNOHANG);
    if (r < 0)
        return;
    if (r == pg)
        *status = st;
    kill(-pg, SIGTERM);
    kill(-pg, SIGCONT);
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    bool killed = false;
    while (r >= 0) {
        long left = killed ? -1 : GRACE_MS - ms_since(start);
        r = wait_group(pg, &st, left < 0 && !killed ? 0 : left, nullptr);
        if (r == 0 && !killed) {
            kill(-pg, SIGKILL);
            killed = true;
        }
        if (r == pg && !WIFSTOPPED(st))
            *status = st;
    }
}

int run_shell(const char *command)
{
    fflush(stdout);
    fflush(stderr);
    if (shell_interrupted() != 0)
        return -1;
    static bool reaper = false;
    if (!reaper) {
        prctl(PR_SET_CHILD_SUBREAPER, 1);
        signal(SIGCHLD, SIG_DFL);   // an inherited SIG_IGN would reap for us
        reaper = true;
    }
    sigset_t block = interrupts(), was;
    sigaddset(&block, SIGCHLD);
    sigaddset(&block, SIGTTOU);
    sigprocmask(SIG_BLOCK, &block, &was);
    bool foreground = isatty(STDIN_FILENO) && tcgetpgrp(STDIN_FILENO) == getpgrp();

    pid_t pid = fork();
    if (pid < 0) {
        sigprocmask(SIG_SETMASK, &was, nullptr);
        return -1;
    }
    if (pid == 0)
        start_child(command, foreground);
    setpgid(pid, pid);
    if (foreground)
        tcsetpgrp(STDIN_FILENO, pid);

    int status = -1;
    for (;;) {
        int st = 0, sig = 0;
        pid_t r = wait_group(pid, &st, -1, &sig);
        if (sig != 0 && interrupt_sig == 0)
            interrupt_sig = sig;
        if (r == pid && WIFSTOPPED(st)) {
            kill(-pid, SIGCONT);
            continue;
        }
        if (r == pid)
            status = st;
        if (r < 0 || r == pid || interrupt_sig != 0)
            break;
    }
    // What is left of the group: after an interrupt all of it, otherwise
    // anything the command left behind in it.
    end_group(pid, &status);
    if (foreground)
        tcsetpgrp(STDIN_FILENO, getpgrp());
    sigprocmask(SIG_SETMASK, &was, nullptr);
    return status;
}
