// SPDX-License-Identifier: MIT
// run_shell - runs the filter and the sendfax command lines through
// /bin/sh -c, as system() would, each in a process group of its own, and
// takes the interrupts of the submission (SIGINT, SIGTERM, SIGHUP, SIGQUIT).
//
// The interrupts stay blocked from the form on (the forms library blocks
// them outside its waits; shell_signals_hold adds what it does not) and
// are taken from a signalfd where the program waits for a command: the
// library's own handler would end the run with status 0, which after an
// accept would claim a fax that was never handed over. An interrupt ends
// the command's whole group (the shell and whatever it started: dash forks
// the last command instead of exec'ing it, so a signal to the shell alone
// leaves sendfax running) and reaps every process of it before run_shell
// returns, so nothing of an interrupted submission outlives the program or
// reads its temporary file after it is gone. Orphans of the group come
// back to the program for that (it is their subreaper).
//
// Once the fax server has taken the job, the fax is queued whatever comes
// next. sendfax says so with "request id is N" on standard output, which
// it buffers whole unless it is a terminal: its output goes through a
// pseudo-terminal of the program's own (output passed on unchanged, no
// echo), read in the same wait as the signals. An interrupt after the
// request id lets sendfax finish (SENDFAX_FINISH_MS at most) and reports
// the fax as queued; one before it ends the group, and the fax is not
// sent. What is left open: the server's taking the job and sendfax's
// printing its reply are not one moment, and an interrupt between them
// (the time of one reply on the connection) still says "not sent".
//
// While a command runs it owns the terminal (foreground group), so that
// sendfax can ask for a password, and the keyboard's interrupt and quit go
// to it; the program takes the terminal back afterwards. A command that
// stops (^Z) is continued at once: the program would otherwise wait for a
// stopped group that holds the terminal.
#include "app/vorn.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

static bool held = false;
static int interrupt_sig = 0;
// SIGHUP or SIGQUIT was ignored when the program started (nohup, a shell
// that ignores quit for its background jobs): it stays so, for the
// program and its commands.
static bool hup_ignored = false, quit_ignored = false;

// A group that ignores SIGTERM gets SIGKILL after this long.
static const long GRACE_MS = 2000;

// The wait's signals (the interrupts and SIGCHLD), for the time a command
// runs.
static int sigfd = -1;

// What sendfax printed: passed on to the terminal and watched for its
// request id.
struct output {
    int fd = -1;          // the pseudo-terminal's master; -1 when none or done
    size_t matched = 0;   // how much of REQUEST the last bytes were
    char id[24] = "";     // the request id's digits once seen
};
static const char REQUEST[] = "request id is ";
static output out;

static sigset_t interrupts()
{
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGINT);
    sigaddset(&s, SIGTERM);
    if (!hup_ignored)
        sigaddset(&s, SIGHUP);
    if (!quit_ignored)
        sigaddset(&s, SIGQUIT);
    return s;
}

static bool ignored(int sig)
{
    struct sigaction sa {};
    sigaction(sig, nullptr, &sa);
    return sa.sa_handler == SIG_IGN;
}

void shell_signals_hold()
{
    if (held)
        return;
    hup_ignored = ignored(SIGHUP);
    quit_ignored = ignored(SIGQUIT);
    sigset_t s = interrupts();
    sigprocmask(SIG_BLOCK, &s, nullptr);
    held = true;
}

int shell_interrupted()
{
    if (held && interrupt_sig == 0) {
        sigset_t s = interrupts();
        const timespec now{0, 0};
        int sig = sigtimedwait(&s, nullptr, &now);
        if (sig > 0)
            interrupt_sig = sig;
    }
    return interrupt_sig;
}

static void default_action(int sig)
{
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigaction(sig, &sa, nullptr);
}

// In the child: its own group (also set by the parent, whichever runs
// first), the terminal when the program had it, the output to `to` when
// that is a descriptor, the file size limit, the signals at their usual
// actions and none blocked, then the shell.
[[noreturn]] static void start_child(const char *command, bool foreground, int to, off_t limit)
{
    setpgid(0, 0);
    if (foreground)
        tcsetpgrp(STDIN_FILENO, getpgrp());   // SIGTTOU is still blocked here
    if (to >= 0) {
        dup2(to, STDOUT_FILENO);
        dup2(to, STDERR_FILENO);
    }
    if (limit >= 0) {
        const rlimit rl{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
        setrlimit(RLIMIT_FSIZE, &rl);
    }
    default_action(SIGINT);
    default_action(SIGTERM);
    if (!quit_ignored)
        default_action(SIGQUIT);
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

// One byte of the output against REQUEST and the digits after it; once
// they have ended, matched stays past REQUEST.
static void watch(char c)
{
    const size_t len = sizeof REQUEST - 1;
    size_t n = strlen(out.id);
    if (out.matched > len)
        return;
    if (out.matched == len) {
        bool digit = isdigit(static_cast<unsigned char>(c)) != 0;
        if (digit && n + 1 < sizeof out.id) {
            out.id[n] = c;
            out.id[n + 1] = '\0';
        } else if (n > 0) {
            out.matched = len + 1;
        } else {
            out.matched = c == REQUEST[0] ? 1 : 0;
        }
        return;
    }
    if (c == REQUEST[out.matched])
        out.matched++;
    else
        out.matched = c == REQUEST[0] ? 1 : 0;
}

// What the command wrote since the last call, onto the terminal; a
// terminal that is gone (hang-up) does not stop the reading.
static void pass_output()
{
    char buf[4096];
    for (;;) {
        ssize_t n = read(out.fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return;
        if (n <= 0) {   // EIO: every writer has closed its side
            close(out.fd);
            out.fd = -1;
            return;
        }
        for (ssize_t i = 0; i < n; i++)
            watch(buf[i]);
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(STDOUT_FILENO, buf + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                break;
            done += w;
        }
    }
}

// One signal of the wait; 0 for none or SIGCHLD.
static int take_signal()
{
    signalfd_siginfo si;
    ssize_t n = read(sigfd, &si, sizeof si);
    if (n != static_cast<ssize_t>(sizeof si) || static_cast<int>(si.ssi_signo) == SIGCHLD)
        return 0;
    return static_cast<int>(si.ssi_signo);
}

// Waits until a child of group pg changes state (its pid), an interrupt
// comes (0, *sig set; only when sig is not null), ms milliseconds pass (0;
// never when ms is negative), or the group has no child left (-1). The
// command's output is passed on meanwhile.
static pid_t wait_group(pid_t pg, int *status, long ms, int *sig)
{
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        pid_t r = waitpid(-pg, status, WNOHANG | WUNTRACED);
        if (r != 0 && !(r < 0 && errno == EINTR))
            return r;
        long left = -1;
        if (ms >= 0 && (left = ms - ms_since(start)) <= 0)
            return 0;
        pollfd p[2] = {{sigfd, POLLIN, 0}, {out.fd, POLLIN, 0}};
        const timespec wait{left / 1000, left % 1000 * 1000000};
        if (ppoll(p, out.fd >= 0 ? 2 : 1, left < 0 ? nullptr : &wait, nullptr) <= 0)
            continue;
        if (out.fd >= 0 && p[1].revents != 0)
            pass_output();
        int got = (p[0].revents & POLLIN) != 0 ? take_signal() : 0;
        if (got != 0 && sig != nullptr) {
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

// Lets the group's leader end by itself for up to ms milliseconds.
static void let_finish(pid_t pg, int *status, long ms)
{
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (long left = ms; left > 0; left = ms - ms_since(start)) {
        int st = 0;
        pid_t r = wait_group(pg, &st, left, nullptr);
        if (r == pg && WIFSTOPPED(st))
            kill(-pg, SIGCONT);
        else if (r == pg)
            *status = st;
        if (r < 0 || (r == pg && !WIFSTOPPED(st)))
            return;
    }
}

static bool queued() { return out.id[0] != '\0'; }

// The command in its group until it ends or an interrupt comes; then what
// is left of the group ended (after an interrupt all of it, otherwise
// anything the command left behind in it). Returns the leader's status.
static int run_group(pid_t pid)
{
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
    if (interrupt_sig != 0 && status == -1 && queued())
        let_finish(pid, &status, SENDFAX_FINISH_MS);
    end_group(pid, &status);
    return status;
}

static int run_command(const char *command, off_t file_limit, int to)
{
    fflush(stdout);
    fflush(stderr);
    if (shell_interrupted() != 0)
        return -1;
    static bool reaper = false;
    if (!reaper) {
        prctl(PR_SET_CHILD_SUBREAPER, 1);
        default_action(SIGCHLD);   // an inherited SIG_IGN would reap for us
        reaper = true;
    }
    sigset_t block = interrupts(), was;
    sigaddset(&block, SIGCHLD);
    sigaddset(&block, SIGTTOU);
    sigprocmask(SIG_BLOCK, &block, &was);
    sigdelset(&block, SIGTTOU);
    sigfd = signalfd(-1, &block, SFD_NONBLOCK | SFD_CLOEXEC);
    bool foreground = isatty(STDIN_FILENO) && tcgetpgrp(STDIN_FILENO) == getpgrp();

    pid_t pid = sigfd >= 0 ? fork() : -1;
    if (pid == 0)
        start_child(command, foreground, to, file_limit);
    int status = -1;
    if (pid > 0) {
        setpgid(pid, pid);
        if (foreground)
            tcsetpgrp(STDIN_FILENO, pid);
        if (to >= 0)
            close(to);
        status = run_group(pid);
        if (foreground)
            tcsetpgrp(STDIN_FILENO, getpgrp());
    } else if (to >= 0) {
        close(to);
    }
    if (sigfd >= 0)
        close(sigfd);
    sigfd = -1;
    sigprocmask(SIG_SETMASK, &was, nullptr);
    return status;
}

int run_shell(const char *command, off_t file_limit)
{
    return run_command(command, file_limit, -1);
}

// A pseudo-terminal for sendfax's output: out.fd its master (not waiting),
// the slave's descriptor returned; -1 when none can be had (the output
// then goes to the terminal directly, unwatched). The slave passes bytes
// on unchanged (no output processing, no echo) and has the terminal's size.
static int open_output()
{
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0)
        return -1;
    int slave = -1;
    const char *name = grantpt(master) == 0 && unlockpt(master) == 0 ? ptsname(master) : nullptr;
    if (name != nullptr)
        slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios t{};
    if (slave < 0 || tcgetattr(slave, &t) != 0) {
        if (slave >= 0)
            close(slave);
        close(master);
        return -1;
    }
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | ISIG);
    tcsetattr(slave, TCSANOW, &t);
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0)
        ioctl(slave, TIOCSWINSZ, &ws);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(master, F_SETFL, O_NONBLOCK);
    out = output{};
    out.fd = master;
    return slave;
}

int run_sendfax(const char *command)
{
    if (shell_interrupted() != 0)
        return -1;
    const char *server = fax_server();
    printf("Handing the fax to the fax server%s%s ...\n", server[0] != '\0' ? " at " : "", server);
    int status = run_command(command, -1, open_output());
    // What it wrote before it ended. Nothing of the group is left to write
    // more, so the master goes now even when something outside the group
    // still holds the other side.
    if (out.fd >= 0)
        pass_output();
    if (out.fd >= 0)
        close(out.fd);
    out.fd = -1;
    // An interrupt that came as sendfax ended may still be pending (the
    // wait saw the end first): it was the user's all the same, so it is
    // taken here and the queued fax named.
    bool ok = queued() || status == 0;
    if (ok && (status != 0 || shell_interrupted() != 0)) {
        if (queued())
            printf("fax queued (request id %s).\n", out.id);
        else
            puts("fax queued.");
    }
    fflush(stdout);
    return ok ? 0 : -1;
}
