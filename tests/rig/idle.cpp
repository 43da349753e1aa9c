// SPDX-License-Identifier: MIT
// idle.cpp - looks at the child's processes through /proc to tell whether it
// waits for a key (what wait_idle() builds on).
//
// For every live thread of the child and of its descendants it reads the
// state (/proc/P/task/T/stat), the system call it is blocked in
// (/proc/P/task/T/syscall: number and arguments, or "running") and its
// context-switch counts (status). A thread "reads the terminal" when it is
// blocked in read/readv on a descriptor that is the terminal, or in poll or
// select without a time limit, waiting for input on the terminal among
// others (its descriptor set read from /proc/P/mem): a wait on a pipe, a
// socket or the clock ends by something other than a key. Where the set
// cannot be read, and for epoll, whose set the kernel keeps, any such wait
// counts. Two looks with the same text mean no thread ran in between. Where
// the kernel gives no syscall file, the wait channel (wchan) stands in for it.
#include "rig/launch.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <algorithm>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace rig::detail {

namespace {

bool read_small(const std::string &path, std::string &out)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buf[4096];
    out.clear();
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        out.append(buf, static_cast<size_t>(n));
        if (out.size() > 65536)
            break;
    }
    close(fd);
    return true;
}

bool fd_is_tty(pid_t pid, unsigned long fd, const std::string &tty)
{
    char link[256];
    std::string path = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
    ssize_t n = readlink(path.c_str(), link, sizeof link - 1);
    if (n <= 0)
        return false;
    link[n] = '\0';
    return tty == link || strcmp(link, "/dev/tty") == 0;
}

// `n` bytes at `addr` in the memory of process `pid`.
bool read_mem(pid_t pid, unsigned long addr, void *buf, size_t n)
{
    std::string path = "/proc/" + std::to_string(pid) + "/mem";
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ssize_t got = pread(fd, buf, n, static_cast<off_t>(addr));
    close(fd);
    return got == static_cast<ssize_t>(n);
}

enum class Wait { none, tty, other };

// poll/ppoll on the array at `fds`: on the terminal, or on other things.
Wait polled(pid_t pid, unsigned long fds, unsigned long nfds, const std::string &tty)
{
    std::vector<pollfd> set(std::min(nfds, 4096UL));
    if (set.empty() || !read_mem(pid, fds, set.data(), set.size() * sizeof(pollfd)))
        return set.empty() ? Wait::other : Wait::tty;
    for (const pollfd &p : set)
        if (p.fd >= 0 && (p.events & POLLIN) && fd_is_tty(pid, static_cast<unsigned long>(p.fd), tty))
            return Wait::tty;
    return Wait::other;
}

// select/pselect6 with the read set at `readfds`.
Wait selected(pid_t pid, unsigned long nfds, unsigned long readfds, const std::string &tty)
{
    std::vector<unsigned char> bits((std::min(nfds, 65536UL) + 7) / 8);
    if (readfds == 0 || bits.empty())
        return Wait::other;
    if (!read_mem(pid, readfds, bits.data(), bits.size()))
        return Wait::tty;
    for (unsigned long fd = 0; fd < bits.size() * 8; fd++)
        if ((bits[fd / 8] >> (fd % 8) & 1) && fd_is_tty(pid, fd, tty))
            return Wait::tty;
    return Wait::other;
}

// What the system call `nr` with arguments `a` waits for. A wait with a
// time limit ends by itself: not a wait for a key.
Wait waits_for(pid_t pid, long nr, const unsigned long a[6], const std::string &tty)
{
    switch (nr) {
    case SYS_read:
    case SYS_readv:
        return fd_is_tty(pid, a[0], tty) ? Wait::tty : Wait::other;
#ifdef SYS_poll
    case SYS_poll:
        return static_cast<int>(a[2]) >= 0 ? Wait::other : polled(pid, a[0], a[1], tty);
#endif
    case SYS_ppoll:
        return a[2] != 0 ? Wait::other : polled(pid, a[0], a[1], tty);
#ifdef SYS_select
    case SYS_select:
#endif
    case SYS_pselect6:
        return a[4] != 0 ? Wait::other : selected(pid, a[0], a[1], tty);
#ifdef SYS_epoll_wait
    case SYS_epoll_wait:
#endif
#ifdef SYS_epoll_pwait2
    case SYS_epoll_pwait2:
#endif
    case SYS_epoll_pwait:
        return Wait::tty;
    default:
        return Wait::none;
    }
}

std::string field(const std::string &status, const char *name)
{
    size_t at = status.find(name);
    if (at == std::string::npos)
        return "?";
    if (status[at] == '\n')
        at++;
    size_t end = status.find('\n', at);
    return status.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// Children of `pid` by scanning /proc, where the kernel keeps no list.
void children_by_scan(pid_t pid, std::vector<pid_t> &todo)
{
    DIR *d = opendir("/proc");
    if (!d)
        return;
    while (dirent *e = readdir(d)) {
        char *end;
        long p = strtol(e->d_name, &end, 10);
        if (*end || p <= 0)
            continue;
        std::string stat;
        if (!read_small("/proc/" + std::string(e->d_name) + "/stat", stat))
            continue;
        size_t rp = stat.rfind(')');
        int ppid = 0;
        char st;
        if (rp != std::string::npos && sscanf(stat.c_str() + rp + 1, " %c %d", &st, &ppid) == 2 && ppid == pid)
            todo.push_back(static_cast<pid_t>(p));
    }
    closedir(d);
}

}  // namespace

Look look_at(pid_t root, const std::string &tty)
{
    Look look;
    look.ok = true;
    look.asleep = true;
    std::vector<pid_t> todo{root};
    bool root_seen = false;
    while (!todo.empty()) {
        pid_t pid = todo.back();
        todo.pop_back();
        std::string pdir = "/proc/" + std::to_string(pid) + "/task";
        DIR *d = opendir(pdir.c_str());
        if (!d)
            continue;   // ended meanwhile
        bool listed_children = false;
        while (dirent *e = readdir(d)) {
            if (e->d_name[0] == '.')
                continue;
            std::string tdir = pdir + "/" + e->d_name;
            std::string stat, sys, status, kids;
            if (!read_small(tdir + "/stat", stat))
                continue;
            size_t rp = stat.rfind(')');
            char state = rp != std::string::npos && rp + 2 < stat.size() ? stat[rp + 2] : '?';
            if (state == 'Z' || state == 'X')
                continue;
            if (pid == root)
                root_seen = true;
            if (state != 'S')
                look.asleep = false;
            if (read_small(tdir + "/syscall", sys)) {
                long nr = -1;
                unsigned long a[6] = {};
                if (sscanf(sys.c_str(), "%ld %lx %lx %lx %lx %lx %lx", &nr, &a[0], &a[1], &a[2], &a[3], &a[4],
                           &a[5]) == 7 &&
                    waits_for(pid, nr, a, tty) == Wait::tty)
                    look.reading = true;
            } else if (read_small(tdir + "/wchan", sys)) {
                for (const char *w : {"n_tty_read", "wait_woken", "poll", "select", "ep_poll"})
                    if (sys.find(w) != std::string::npos)
                        look.reading = true;
            }
            read_small(tdir + "/status", status);
            if (read_small(tdir + "/children", kids)) {
                listed_children = true;
                for (char *p = kids.data(), *end; *p; p = end) {
                    long c = strtol(p, &end, 10);
                    if (end == p)
                        break;
                    todo.push_back(static_cast<pid_t>(c));
                }
            }
            look.detail += std::string(e->d_name) + " " + state + " " + sys + " " +
                           field(status, "\nvoluntary_ctxt_switches") + " " +
                           field(status, "\nnonvoluntary_ctxt_switches") + "\n";
        }
        closedir(d);
        if (!listed_children)
            children_by_scan(pid, todo);
    }
    if (!root_seen)
        look.ok = false;
    return look;
}

}  // namespace rig::detail
