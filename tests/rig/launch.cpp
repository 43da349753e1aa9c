// SPDX-License-Identifier: MIT
// launch.cpp - starts a program under test in a controlled environment, and
// run_plain(), which runs one on pipes instead of a terminal.
//
// The environment is built from nothing: PATH, HOME and TMPDIR (fresh
// directories per run), TERMINFO (the build's test entries), TERM, LANG=C,
// and the sanitizer option variables of the test itself, so that a program
// built with the sanitizers reports the way the test run asks; then the
// caller's additions and removals.
#include "rig/launch.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>

#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace rig::detail {

namespace {

[[noreturn]] void fail(const std::string &what)
{
    // Reads errno, so cleanup between the failed call and this one must not change it; the Sandbox
    // constructor saves and restores it for that reason.
    throw std::runtime_error("rig: " + what + ": " + strerror(errno));
}

std::string temp_base()
{
    const char *t = getenv("TMPDIR");
    return t && *t ? t : "/tmp";
}

// Returns 0 even when remove() fails, because any other value would end the nftw() walk and leave
// the rest of the tree behind.
int remove_one(const char *path, const struct stat *, int, struct FTW *)
{
    remove(path);
    return 0;
}

bool executable(const std::string &path)
{
    struct stat st;
    // The regular-file test matters because a directory usually passes the X_OK check as well.
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// argv[0] without a '/': the build's programs first (the tests' own build of
// one before the real one), then the child's PATH.
std::string resolve(const std::string &name, const std::string &path_var)
{
    if (name.find('/') != std::string::npos)
        return name;
    for (const std::string &dir : {guest_dir(), bin_dir()})
        if (executable(dir + "/" + name))
            return dir + "/" + name;
    size_t start = 0;
    // An empty entry means the current directory: "/usr/bin::/bin" is searched as /usr/bin, "."
    // and /bin. The <= lets an empty last entry, or an empty PATH, be seen too.
    while (start <= path_var.size()) {
        size_t end = path_var.find(':', start);
        if (end == std::string::npos)
            end = path_var.size();
        std::string dir = path_var.substr(start, end - start);
        if (dir.empty())
            dir = ".";
        if (executable(dir + "/" + name))
            return dir + "/" + name;
        start = end + 1;
    }
    return bin_dir() + "/" + name;   // exec fails and the child says so
}

// Async-signal-safe output for the child after fork().
void put(const std::string &s)
{
    size_t off = 0;
    while (off < s.size()) {
        ssize_t n = write(2, s.data() + off, s.size() - off);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        off += static_cast<size_t>(n);
    }
}

// Saves errno before anything can change it, then fills `num` from its end backwards: errno 2
// gives "2)\n" in the last three bytes. _exit() skips the atexit handlers and stdio buffers copied
// from the test process.
[[noreturn]] void child_fail(const std::string &msg)
{
    int e = errno;
    char num[16];
    int i = sizeof num;
    num[--i] = '\n';
    num[--i] = ')';
    do {
        num[--i] = static_cast<char>('0' + e % 10);
        e /= 10;
    } while (e && i > 8);
    put(msg + " (errno " + std::string(num + i, sizeof num - static_cast<size_t>(i)));
    _exit(127);
}

}  // namespace

Sandbox::Sandbox(const Options &opt)
{
    std::string tmpl = temp_base() + "/rig.XXXXXX";
    // mkdtemp() writes the chosen name over the X's, so it needs a writable, terminated copy.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data()))
        fail("cannot make a temporary directory in " + temp_base());
    base_ = buf.data();
    home = base_ + "/home";
    tmp = base_ + "/tmp";
    // A directory named by the caller is used as it is: the loop below makes only the sandbox's
    // own directories.
    cwd = opt.cwd.empty() ? base_ + "/work" : opt.cwd;
    for (const std::string *d : {&home, &tmp, &cwd})
        if ((opt.cwd.empty() || d != &cwd) && mkdir(d->c_str(), 0700) != 0) {
            // The destructor does not run for a constructor that throws, so the partly made tree
            // is removed here, with errno kept for the message.
            int e = errno;
            nftw(base_.c_str(), remove_one, 16, FTW_DEPTH | FTW_PHYS);
            errno = e;
            fail("cannot make " + *d);
        }
}

Sandbox::~Sandbox()
{
    // FTW_DEPTH visits a directory after its contents, when it can be removed; FTW_PHYS does not
    // follow symbolic links, so their targets outside the tree stay.
    nftw(base_.c_str(), remove_one, 16, FTW_DEPTH | FTW_PHYS);
}

// Prepares all that exec_child() needs before the fork. `argv` and `envp` point into the strings
// of `args` and `envs`, so those must not be changed once the pointers are taken.
Launch::Launch(const Options &opt, const Sandbox &sb)
{
    if (opt.argv.empty() || opt.argv[0].empty())
        throw std::invalid_argument("rig: no program to run");
    std::map<std::string, std::string> env{
        {"PATH", "/usr/local/bin:/usr/bin:/bin"},
        {"HOME", sb.home},
        {"TMPDIR", sb.tmp},
        {"TERMINFO", terminfo_dir()},
        {"LANG", "C"},
    };
    if (!opt.term.empty())
        env["TERM"] = opt.term;
    for (const char *name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char *v = getenv(name))
            env[name] = v;
    for (const auto &[k, v] : opt.env)
        env[k] = v;
    // Removals come last, so a name in both opt.env and opt.unset ends up unset.
    for (const auto &k : opt.unset)
        env.erase(k);

    for (const auto &[k, v] : env)
        envs.push_back(k + "=" + v);
    args = opt.argv;
    auto p = env.find("PATH");
    // The search uses the PATH the child will get, after the caller's changes, and not the test's
    // own.
    path = resolve(args[0], p == env.end() ? std::string() : p->second);
    cwd = sb.cwd;
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto &e : envs)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    fail_exec = "rig: cannot execute " + path;
    fail_cwd = "rig: cannot change to " + cwd;
}

void exec_child(const Launch &l, int in, int out, int err, bool ctty)
{
    // Dispositions set to "ignore" survive exec; a test process must not
    // hand those (or a blocked mask) to the program.
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    // SIGKILL and SIGSTOP cannot be changed; sigaction() just fails for them, which is harmless.
    for (int s = 1; s < NSIG; s++)
        sigaction(s, &sa, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);

    // Makes the child the leader of a new session and process group. TIOCSCTTY below needs a
    // session leader, and run_plain() kills the group by the child's pid.
    setsid();
    // Above 2 first: a test run with 0, 1 or 2 closed may have handed us
    // descriptors in that range.
    int a = fcntl(in, F_DUPFD, 3);
    int b = fcntl(out, F_DUPFD, 3);
    int c = fcntl(err, F_DUPFD, 3);
    // If `err` came in as 1, for example, dup2(b, 1) would replace it before it was copied to 2.
    // No message is written on failure, since descriptor 2 may not be set up yet.
    if (a < 0 || b < 0 || c < 0 || dup2(a, 0) < 0 || dup2(b, 1) < 0 || dup2(c, 2) < 0)
        _exit(127);
    if (ctty && ioctl(0, TIOCSCTTY, 0) != 0)
        child_fail("rig: cannot take the terminal");
    // Also closes the copies a, b and c, which are not close-on-exec: left open, they would hide
    // from the test that the program closed its output. Where close_range is not available,
    // descriptors up to 1023 are closed one by one.
    if (syscall(SYS_close_range, 3U, ~0U, 0U) != 0)
        for (int fd = 3; fd < 1024; fd++)
            close(fd);
    if (chdir(l.cwd.c_str()) != 0)
        child_fail(l.fail_cwd);
    execve(l.path.c_str(), l.argv.data(), l.envp.data());
    child_fail(l.fail_exec);
}

// A normal exit gives its own status and a signal gives 128 plus its number, as in a shell:
// SIGKILL (9) becomes 137.
int decode_status(int wstatus)
{
    if (WIFEXITED(wstatus))
        return WEXITSTATUS(wstatus);
    if (WIFSIGNALED(wstatus))
        return 128 + WTERMSIG(wstatus);
    return -1;
}

// Gives a descriptor that polls readable when the process ends, or -1 where the kernel has none;
// run_plain() then falls back to short sleeps.
int pidfd_for(pid_t pid)
{
#ifdef SYS_pidfd_open
    long fd = syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) {
        fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
        return static_cast<int>(fd);
    }
#else
    (void)pid;
#endif
    return -1;
}

// Only prints, at most once, and leaves the result to the caller.
void report_sanitizer(const std::string &who, const std::string &output)
{
    static const char *const marks[] = {
        "ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
        "ERROR: UndefinedBehaviorSanitizer", "runtime error: ",
    };
    for (const char *m : marks)
        if (output.find(m) != std::string::npos) {
            fprintf(stderr, "rig: %s reported a sanitizer error; its output:\n%s\n",
                    who.c_str(), output.c_str());
            return;
        }
}

}  // namespace rig::detail

namespace rig {

using namespace detail;

Result run_plain(const Options &opt, std::string_view input)
{
    return run_plain(opt, input, 60000);
}

// Feeds `input` and collects both outputs in one poll loop until the outputs close, then waits for
// the exit; `timeout_ms` covers both phases. A timeout gives status -1 with the output read so
// far.
Result run_plain(const Options &opt, std::string_view input, int timeout_ms)
{
    using Clock = std::chrono::steady_clock;
    Sandbox sb(opt);
    Launch l(opt, sb);
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) != 0)
        fail("pipe");
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]), close(in[1]);
        fail("pipe");
    }
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(in[0]), close(in[1]), close(out[0]), close(out[1]);
        fail("pipe");
    }
    pid_t pid = fork();
    if (pid == 0)
        exec_child(l, in[0], out[1], err[1], false);
    // The test must drop its copies of the child's ends: while it held the write ends itself, the
    // reads below would never see the end of the output.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (pid < 0) {
        close(in[1]), close(out[0]), close(err[0]);
        fail("fork");
    }
    // A blocking write of a large input could stop the test while the program is itself stuck on a
    // full output pipe, and neither would go on.
    for (int fd : {in[1], out[0], err[0]})
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);

    // A program that exits without reading all its input must not kill the
    // test with SIGPIPE: block it here and take back one we caused.
    sigset_t pipe_set, old_mask, pending;
    sigemptyset(&pipe_set);
    sigaddset(&pipe_set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_set, &old_mask);
    sigpending(&pending);
    bool pipe_was_pending = sigismember(&pending, SIGPIPE);

    Result r{-1, {}, {}};
    auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    int fds[3] = {in[1], out[0], err[0]};
    std::string *sinks[3] = {nullptr, &r.out, &r.err};
    size_t off = 0;
    // Closing the pipe at once lets the program read end of file; the write branch closes it only
    // after a write.
    if (input.empty()) {
        close(fds[0]);
        fds[0] = -1;
    }
    bool timed_out = false;
    // Runs until both outputs are closed, whether or not all the input was taken.
    while (fds[1] >= 0 || fds[2] >= 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            timed_out = true;
            break;
        }
        pollfd p[3];
        // poll() skips entries with a negative descriptor and reports no events for them, so
        // closed pipes can stay in the array.
        for (int i = 0; i < 3; i++)
            p[i] = {fds[i], static_cast<short>(i == 0 ? POLLOUT : POLLIN), 0};
        if (poll(p, 3, static_cast<int>(std::min<long long>(left, 1000))) < 0 && errno != EINTR)
            break;
        if (fds[0] >= 0 && p[0].revents) {
            ssize_t n = write(fds[0], input.data() + off, input.size() - off);
            if (n > 0)
                off += static_cast<size_t>(n);
            // EPIPE, from a program that has closed its input, ends the feeding but not the run.
            // Closing after the last byte gives the program its end of file.
            if ((n < 0 && errno != EAGAIN && errno != EINTR) || off == input.size()) {
                close(fds[0]);
                fds[0] = -1;
            }
        }
        for (int i = 1; i < 3; i++) {
            // Any event leads to a read, a hang-up included: data still in the pipe comes first,
            // then a read of 0 closes the descriptor.
            if (fds[i] < 0 || !p[i].revents)
                continue;
            char buf[65536];
            ssize_t n = read(fds[i], buf, sizeof buf);
            if (n > 0)
                sinks[i]->append(buf, static_cast<size_t>(n));
            else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                close(fds[i]);
                fds[i] = -1;
            }
        }
    }
    for (int &fd : fds)
        if (fd >= 0)
            close(fd);

    // Both outputs are closed; the program may still be running.
    int pidfd = pidfd_for(pid);
    int ws = 0;
    for (;;) {
        pid_t w = waitpid(pid, &ws, WNOHANG);
        if (w == pid) {
            r.status = decode_status(ws);
            break;
        }
        if (w < 0 && errno != EINTR)
            break;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (timed_out || left <= 0) {
            // The group kill also reaches processes the program started that stayed in its group.
            // The second kill covers a child that has not yet called setsid() and so has no group
            // of its own.
            kill(-pid, SIGKILL);
            kill(pid, SIGKILL);
            while (waitpid(pid, &ws, 0) < 0 && errno == EINTR) {
            }
            // Set to -1 and not decoded, so a timeout does not look like a program killed by a
            // signal (137).
            r.status = -1;
            break;
        }
        pollfd p{pidfd, POLLIN, 0};
        // With a pidfd the poll wakes as soon as the program ends; without one it watches nothing
        // and is a sleep of at most 5 ms before the next waitpid().
        poll(&p, pidfd >= 0 ? 1 : 0, static_cast<int>(std::min<long long>(left, pidfd >= 0 ? 1000 : 5)));
    }
    if (pidfd >= 0)
        close(pidfd);

    // A SIGPIPE caused by the writes above must be taken off before the old mask returns, or it
    // would be delivered then. One that was pending before the run belongs to the test and is left
    // alone.
    if (!pipe_was_pending) {
        sigpending(&pending);
        if (sigismember(&pending, SIGPIPE)) {
            timespec zero{0, 0};
            sigtimedwait(&pipe_set, nullptr, &zero);
        }
    }
    pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
    report_sanitizer(l.path, r.err + r.out);
    return r;
}

}  // namespace rig
