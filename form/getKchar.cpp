// SPDX-License-Identifier: MIT
// getKchar - reads the keyboard and decodes the terminal's special keys.
//
// The key strings are the ones initform loaded into `fm`; they are tried in
// a fixed order against the same input, reading ahead as far as each needs.
// Bytes read ahead that do not complete a key string go back onto a
// last-in, first-out push-back stack, so later calls deliver them in their
// order of arrival. There is no timeout: a byte that begins some key string
// waits for as many further bytes as are needed to decide.
//
// Input is read one byte per read() on descriptor 0. That read is the one
// place where SIGINT and SIGTERM get through.
// End of input or a read error ends the program with status -1 through the
// exit path, which restores the terminal.
#include "form/form_priv.h"

#include <poll.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

constexpr int UNGET_MAX = 80;
constexpr size_t ATTEMPT_MAX = 40;   // bytes of a key string after its first

int ungetbuff[UNGET_MAX];
int ungetcnt;

struct key_entry {
    char *fm_t::*slot;
    int code;
};

// Trying order: the first key string that matches decides.
const key_entry keys[] = {
    {&fm_t::kd, K_DOWN}, {&fm_t::ku, K_UP}, {&fm_t::kl, K_LEFT}, {&fm_t::kr, K_RIGHT},
    {&fm_t::k1, K_F1}, {&fm_t::k2, K_F2}, {&fm_t::k3, K_F3}, {&fm_t::k4, K_F4},
    {&fm_t::kh, K_HOME}, {&fm_t::kC, K_CLEAR}, {&fm_t::kN, K_PGDN}, {&fm_t::kP, K_PGUP},
    {&fm_t::khlp, K_HELP},
};

int nextchar()
{
    if (ungetcnt > 0)
        return ungetbuff[--ungetcnt];
    const sigset_t two = form_signals();
    for (;;) {
        // The read is where SIGINT and SIGTERM get through: one already
        // pending is delivered as the mask opens (typed-ahead keys do not
        // put it off), one that comes while the read waits ends the program
        // from inside it. Either way never from inside stdio.
        sigset_t work;
        sigprocmask(SIG_UNBLOCK, &two, &work);
        unsigned char b;
        ssize_t n = read(STDIN_FILENO, &b, 1);
        int err = errno;
        sigprocmask(SIG_SETMASK, &work, nullptr);
        if (n == 1)
            return b;
        if (n == 0) {
            fputs("getKchar: end of input on the terminal\n", stderr);
            exit(-1);
        }
        if (err == EAGAIN) {
            // Someone left the descriptor non-blocking: wait for input, with
            // the signals let through there too, rather than spin.
            sigset_t open = work;
            sigdelset(&open, SIGINT);
            sigdelset(&open, SIGTERM);
            pollfd p{STDIN_FILENO, POLLIN, 0};
            ppoll(&p, 1, nullptr, &open);
        } else if (err != EINTR) {
            fprintf(stderr, "getKchar: read error on the terminal: %s\n", strerror(err));
            exit(-1);
        }
    }
}

// 1 when the input that began with c goes on with key string s; its bytes
// are then consumed. Otherwise the bytes read for the attempt are pushed
// back, last read first, and c stays with the caller.
int testscan(int c, const char *s)
{
    if (!s || !*s || static_cast<unsigned char>(s[0]) != c)
        return 0;
    size_t len = strlen(s);
    if (len == 1)
        return 1;
    // A key string longer than the attempt buffer never matches, and
    // nothing is read for it.
    if (len - 1 > ATTEMPT_MAX)
        return 0;
    // Entries are ints: the push-back stack can hold key codes above 255.
    int attempt[ATTEMPT_MAX];
    size_t n = 0;
    for (size_t i = 1; i < len; i++) {
        int b = nextchar();
        attempt[n++] = b;
        if (b != static_cast<unsigned char>(s[i])) {
            while (n > 0)
                ungetKchar(attempt[--n]);
            return 0;
        }
    }
    return 1;
}

}  // namespace

void ungetKchar(int c)
{
    if (ungetcnt < UNGET_MAX)
        ungetbuff[ungetcnt++] = c;
}

int getKchar_cnt()
{
    return ungetcnt;
}

int getKchar()
{
    fflush(stdout);
    int c = nextchar();
    for (const key_entry &k : keys)
        if (testscan(c, fm.*k.slot))
            return k.code;
    return c;
}
