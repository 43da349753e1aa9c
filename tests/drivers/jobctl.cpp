// SPDX-License-Identifier: MIT
// jobctl - runs a program as a job, the way a job-control shell does: in a
// process group of its own that holds the terminal's foreground, with
// jobctl (its parent, in the same session) in another. So a stop signal
// really stops it, where a session leader's own group, orphaned, would
// have it discarded.
//
//   jobctl PROGRAM ARG...
//
// The job's process id goes to the file "job.pid" in the working
// directory (written whole, then renamed into place). jobctl leaves the
// terminal's foreground with the job while it is stopped, so a test that
// continues it with SIGCONT plays the shell's "fg". It ends with the job's
// exit status, or 128 + the signal that ended it.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 2) {
        fputs("usage: jobctl PROGRAM ARG...\n", stderr);
        return 2;
    }
    pid_t pid = fork();
    if (pid < 0) {
        perror("jobctl: fork");
        return 2;
    }
    if (pid == 0) {
        setpgid(0, 0);
        // Taking the foreground from a background group raises SIGTTOU.
        signal(SIGTTOU, SIG_IGN);
        tcsetpgrp(STDIN_FILENO, getpid());
        signal(SIGTTOU, SIG_DFL);
        execv(argv[1], argv + 1);
        perror("jobctl: exec");
        _exit(127);
    }
    setpgid(pid, pid);
    FILE *f = fopen("job.pid.new", "w");
    if (!f || fprintf(f, "%d\n", static_cast<int>(pid)) < 0 || fclose(f) != 0 ||
        rename("job.pid.new", "job.pid") != 0) {
        perror("jobctl: job.pid");
        kill(pid, SIGKILL);
        return 2;
    }
    int st = 0;
    while (waitpid(pid, &st, 0) < 0)
        if (errno != EINTR)
            return 2;
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}
