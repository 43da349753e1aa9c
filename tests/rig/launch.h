// SPDX-License-Identifier: MIT
// launch.h - the rig's internals shared by the pty runner and run_plain():
// the temporary directories of one run, the controlled environment, the
// start of the child, and the look at its processes that wait_idle() uses.
#ifndef TESTS_RIG_LAUNCH_H
#define TESTS_RIG_LAUNCH_H

#include <string>
#include <vector>

#include <sys/types.h>

#include "rig/rig.h"

namespace rig::detail {

// HOME, TMPDIR and (unless the caller names one) the working directory of
// one run: fresh directories under one base, removed with the object.
class Sandbox {
public:
    explicit Sandbox(const Options &opt);
    ~Sandbox();
    Sandbox(const Sandbox &) = delete;
    Sandbox &operator=(const Sandbox &) = delete;

    std::string home, tmp, cwd;

private:
    std::string base_;
};

// Everything execve() needs, built before fork() so that the child makes
// only async-signal-safe calls.
struct Launch {
    Launch(const Options &opt, const Sandbox &sb);
    Launch(const Launch &) = delete;
    Launch &operator=(const Launch &) = delete;

    std::string path;                   // argv[0] resolved
    std::string cwd;
    std::vector<std::string> args, envs;
    std::vector<char *> argv, envp;     // null-terminated views of the above
    std::string fail_exec, fail_cwd;    // messages the child writes on failure
};

// In the child after fork(): default signal dispositions and an empty mask,
// a session of its own (with `in` as its controlling terminal when `ctty`),
// `in`, `out`, `err` as descriptors 0, 1, 2 and nothing else open, the working
// directory, then exec. Status 127 when that fails.
[[noreturn]] void exec_child(const Launch &l, int in, int out, int err, bool ctty);

// waitpid() status as the rig reports it: exit status, or 128 + signal.
int decode_status(int wstatus);

// A descriptor that polls readable when `pid` ends; -1 where the kernel has
// none (callers then poll in short steps).
int pidfd_for(pid_t pid);

// Copies a sanitizer report in the output of a program under test to the
// test's standard error, where the failing test shows it.
void report_sanitizer(const std::string &who, const std::string &output);

// One look at every live thread of `root` and its descendants.
struct Look {
    bool ok = false;        // the process tree could be read
    bool asleep = false;    // every thread in interruptible sleep
    bool reading = false;   // some thread waits for input on the terminal
    std::string detail;     // states, system calls and switch counts
    bool same_as(const Look &o) const { return ok && o.ok && detail == o.detail; }
};
Look look_at(pid_t root, const std::string &tty);

}  // namespace rig::detail

#endif
