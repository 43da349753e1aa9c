// SPDX-License-Identifier: MIT
// rigecho.cpp - a key reader for the rig's own tests. It waits for keys the
// way the programs under test do (ppoll on standard input, then a read of
// one byte) in raw mode with output processing off, and writes each byte
// back as "[hh]". 'q' restores the terminal and ends with status 0; end of
// input (the terminal hung up; SIGHUP is ignored to see it) ends with 3, a
// read error with 4. A read that comes while the kernel is still hanging
// up the terminal after its master closed fails with EIO rather than
// returning 0: that is the hang-up too.
// `rigecho pipe` waits on a pipe nobody writes to instead of standard
// input, and `rigecho timed` on standard input for at most a minute: the
// waits of a program that waits for something other than a key.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <poll.h>
#include <termios.h>
#include <unistd.h>

static void say(const char *s)
{
    size_t n = strlen(s);
    while (n > 0) {
        ssize_t w = write(1, s, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return;
        s += w;
        n -= static_cast<size_t>(w);
    }
}

int main(int argc, char **argv)
{
    const char *mode = argc > 1 ? argv[1] : "";
    int pipefd[2] = {-1, -1};
    if (strcmp(mode, "pipe") == 0 && pipe(pipefd) != 0)
        return 2;
    const timespec minute{60, 0};
    signal(SIGHUP, SIG_IGN);
    termios saved, t;
    if (tcgetattr(0, &saved) != 0) {
        perror("rigecho: tcgetattr");
        return 2;
    }
    t = saved;
    t.c_iflag &= ~(ICRNL | IXON | INLCR | IGNCR);
    t.c_oflag &= ~OPOST;
    t.c_lflag &= ~(ICANON | ECHO | ISIG | IEXTEN);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(0, TCSADRAIN, &t);
    say("ready\r\n");
    for (;;) {
        pollfd p{pipefd[0] >= 0 ? pipefd[0] : 0, POLLIN, 0};
        if (ppoll(&p, 1, strcmp(mode, "timed") == 0 ? &minute : nullptr, nullptr) < 0 && errno != EINTR)
            return 4;
        unsigned char c;
        ssize_t n = read(0, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || (n < 0 && errno == EIO)) {
            fprintf(stderr, "rigecho: end of input\n");
            return 3;
        }
        if (n < 0)
            return 4;
        char buf[8];
        snprintf(buf, sizeof buf, "[%02x]", c);
        say(buf);
        if (c == 'q') {
            tcsetattr(0, TCSADRAIN, &saved);
            say("\r\nbye\r\n");
            return 0;
        }
    }
}
