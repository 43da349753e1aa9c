// SPDX-License-Identifier: MIT
// getKchar - reads the keyboard and decodes the terminal's special keys.
//
// The key strings are the ones initform loaded into `fm`, and for the
// cursor keys, home and end also their twins in the other keypad mode (ESC O x
// for ESC [ x and the other way round): a terminal sends one form or the
// other depending on a mode the program never sets. They are tried in a
// fixed order against the same input, reading ahead as far as each needs;
// a byte that no key string begins with is a key of its own at once.
// Bytes read ahead that do not complete a key string go back onto a
// last-in, first-out push-back stack, so later calls deliver them in their
// order of arrival. There is no timeout: a byte that begins some key string
// waits for as many further bytes as are needed to decide.
//
// An escape sequence that is no key is read to its end as ECMA-48 fixes it
// (ESC [, parameter and intermediate bytes, one final byte; ESC O and one
// byte; ESC, intermediate bytes, one final byte) and discarded with a bell,
// so no part of it is ever typed. An ESC followed by a byte that cannot
// continue a sequence is delivered as itself, and that byte after it.
//
// Bracketed paste (where the entry has all four strings): between the
// start and end strings every byte is text. Line ends and tabs come as
// K_DOWN (the next field, never an accept), other control bytes are
// dropped, and no key string is decoded.
//
// Input is read one byte per read() on descriptor 0, once ppoll() says a
// byte is there. That wait is the one place where SIGINT, SIGTERM,
// SIGTSTP, SIGCONT and SIGWINCH get through. A suspend, a continue or a
// new window size is acted on before the next key is read (never in the
// middle of one); the screen is then to be painted again, which getKchar
// reports as K_REPAINT. While the window is smaller than the form one line
// says so and every key is discarded.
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
constexpr int ESC = 0x1b;
constexpr int EVENT = -1;            // from nextchar: a signal was noted
constexpr int NONE = -2;             // from a decoding step: nothing to deliver
constexpr int PASTE = -3;            // the paste start string

int ungetbuff[UNGET_MAX];
int ungetcnt;

bool in_paste;          // between the paste start and end strings
bool pasted;            // the last key delivered came from a paste
bool paste_cr;          // the last pasted byte was CR (CR LF is one line end)
bool too_small;         // the window cannot hold the form

struct key_entry {
    char *fm_t::*slot;
    int code;
    bool twin;          // the slot's string in the other keypad mode
};

// Trying order: the first key string that matches decides. The entry's own
// strings come before any twin.
constexpr key_entry keys[] = {
    {&fm_t::kd, K_DOWN, false}, {&fm_t::ku, K_UP, false},
    {&fm_t::kl, K_LEFT, false}, {&fm_t::kr, K_RIGHT, false},
    {&fm_t::k1, K_F1, false}, {&fm_t::k2, K_F2, false},
    {&fm_t::k3, K_F3, false}, {&fm_t::k4, K_F4, false},
    {&fm_t::kh, K_HOME, false}, {&fm_t::kC, K_CLEAR, false},
    {&fm_t::kN, K_PGDN, false}, {&fm_t::kP, K_PGUP, false},
    {&fm_t::khlp, K_HELP, false},
    {&fm_t::kD, K_DELETE, false}, {&fm_t::kB, K_BTAB, false}, {&fm_t::kend, K_END, false},
    {&fm_t::PS, PASTE, false},
    {&fm_t::kd, K_DOWN, true}, {&fm_t::ku, K_UP, true},
    {&fm_t::kl, K_LEFT, true}, {&fm_t::kr, K_RIGHT, true},
    {&fm_t::kh, K_HOME, true}, {&fm_t::kend, K_END, true},
};

// The slots of the table's own strings (the twins' are among them).
constexpr char *fm_t::*own_slots[] = {
    &fm_t::kd, &fm_t::ku, &fm_t::kl, &fm_t::kr, &fm_t::k1, &fm_t::k2,
    &fm_t::k3, &fm_t::k4, &fm_t::kh, &fm_t::kC, &fm_t::kN, &fm_t::kP,
    &fm_t::khlp, &fm_t::kD, &fm_t::kB, &fm_t::kend, &fm_t::PS,
};

constexpr bool own_slots_cover_keys()
{
    for (const key_entry &k : keys) {
        bool found = false;
        for (char *fm_t::*slot : own_slots)
            found = found || slot == k.slot;
        if (!found)
            return false;
    }
    return true;
}
static_assert(own_slots_cover_keys(), "every key string's slot is looked at for its first byte");

// Does some key string begin with the byte c? The strings are looked at
// as they are now: a program may load them itself.
bool begins_key(int c)
{
    for (char *fm_t::*slot : own_slots) {
        const char *s = fm.*slot;
        if (s && static_cast<unsigned char>(s[0]) == c)
            return true;
    }
    return false;
}

// ESC [ x <-> ESC O x; "" for a string of any other form.
const char *twin_of(const char *s, char out[4])
{
    out[0] = '\0';
    if (s && s[0] == ESC && (s[1] == '[' || s[1] == 'O') && s[2] >= 0x40 && s[2] <= 0x7e &&
        s[3] == '\0') {
        out[0] = s[0];
        out[1] = s[1] == '[' ? 'O' : '[';
        out[2] = s[2];
        out[3] = '\0';
    }
    return out;
}

[[noreturn]] void input_failed(int err)
{
    if (err == 0)
        fputs("getKchar: end of input on the terminal\n", stderr);
    else
        fprintf(stderr, "getKchar: read error on the terminal: %s\n", strerror(err));
    exit(-1);
}

// The mask of the waits: the program's own with the five signals let
// through. Read for every byte, except in a form's key loop (held), which
// changes no mask: there it is read once.
bool hold_mask;
bool mask_read;
sigset_t open_mask;

const sigset_t &wait_mask()
{
    if (mask_read)
        return open_mask;
    sigprocmask(SIG_BLOCK, nullptr, &open_mask);
    static const int waited_for[] = {SIGINT, SIGTERM, SIGTSTP, SIGCONT, SIGWINCH};
    for (int sig : waited_for)
        sigdelset(&open_mask, sig);
    mask_read = hold_mask;
    return open_mask;
}

// The next byte: from the push-back stack, else from the terminal. With
// `events`, a noted signal is reported (EVENT) instead of waiting.
int nextchar(bool events)
{
    if (ungetcnt > 0)
        return ungetbuff[--ungetcnt];
    const sigset_t &open = wait_mask();
    for (;;) {
        // The signals are blocked here, so one noted after this test
        // interrupts the ppoll below: none is missed.
        if (events && form_events_pending())
            return EVENT;
        // SIGINT or SIGTERM, pending or coming while it waits, ends the
        // program from inside ppoll: never from inside stdio.
        pollfd p{STDIN_FILENO, POLLIN, 0};
        if (ppoll(&p, 1, nullptr, &open) < 0) {
            if (errno != EINTR)
                input_failed(errno);
            continue;
        }
        // The read is let through too: an interrupt typed now throws the
        // byte the ppoll saw away, and the read then waits.
        sigset_t work;
        sigprocmask(SIG_SETMASK, &open, &work);
        unsigned char b;
        ssize_t n = read(STDIN_FILENO, &b, 1);
        int err = errno;
        sigprocmask(SIG_SETMASK, &work, nullptr);
        if (n == 1)
            return b;
        if (n == 0)
            input_failed(0);
        // EAGAIN: someone left the descriptor non-blocking; wait again.
        if (err != EAGAIN && err != EINTR)
            input_failed(err);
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
        int b = nextchar(false);
        attempt[n++] = b;
        if (b != static_cast<unsigned char>(s[i])) {
            while (n > 0)
                ungetKchar(attempt[--n]);
            return 0;
        }
    }
    return 1;
}

// Reads the rest of an escape sequence that is no key, after its ESC.
// NONE when a sequence was discarded; ESC when the next byte cannot
// continue one (it is then the next to be delivered).
int skip_escape()
{
    int b = nextchar(false);
    int lo, hi;                     // the bytes that may end the sequence
    if (b == '[') {
        do
            b = nextchar(false);
        while (b >= 0x20 && b <= 0x3f);
        lo = 0x40;
        hi = 0x7e;
    } else if (b == 'O') {
        b = nextchar(false);
        lo = 0x20;
        hi = 0x7e;
    } else if (b >= 0x20 && b <= 0x7e) {
        while (b >= 0x20 && b <= 0x2f)
            b = nextchar(false);
        lo = 0x30;
        hi = 0x7e;
    } else {
        ungetKchar(b);
        return ESC;
    }
    // A byte that can neither continue nor end it breaks it off and is
    // delivered on its own.
    if (b < lo || b > hi)
        ungetKchar(b);
    putchar('\a');
    return NONE;
}

// One key from the byte c: a key code, NONE for a discarded sequence, or
// PASTE.
int decode(int c)
{
    // Most keys are plain bytes that begin no key string: they are
    // returned without an attempt at each. A twin begins with the ESC of
    // its slot's string, and ESC always takes the full path.
    if (c != ESC && !begins_key(c))
        return c;
    char twin[4];
    for (const key_entry &k : keys) {
        const char *s = fm.*k.slot;
        if (k.twin)
            s = twin_of(s, twin);
        if (k.code == PASTE && !form_paste_able())
            continue;
        if (testscan(c, s))
            return k.code;
    }
    return c == ESC ? skip_escape() : c;
}

// One byte of a pasted text: what it is typed as, or NONE.
int paste_byte(int c)
{
    bool after_cr = paste_cr;
    paste_cr = c == '\r';
    if (testscan(c, fm.PE)) {
        in_paste = false;
        return NONE;
    }
    if (c == '\n' && after_cr)
        return NONE;
    if (c == '\n' || c == '\r' || c == '\t')
        return K_DOWN;
    if (c < 0x20 || c == 0x7f)
        return NONE;
    return c;
}

// After a suspend, a continue or a new size: K_REPAINT, or NONE while the
// window is too small (one line then says so).
int size_changed()
{
    int rows, cols;
    too_small = !form_size_ok(&rows, &cols);
    if (too_small) {
        form_show_small(rows, cols);
        return NONE;
    }
    return K_REPAINT;
}

}  // namespace

void ungetKchar(int c)
{
    if (ungetcnt < UNGET_MAX)
        ungetbuff[ungetcnt++] = c;
}

void getKchar_hold(bool hold)
{
    hold_mask = hold;
    mask_read = false;
}

int getKchar_cnt()
{
    return ungetcnt;
}

bool getKchar_pasted()
{
    return pasted;
}

// getKchar, and with `flush` false the rest of a key whose first byte it
// gave: nothing new is on its way to the screen then, and a character of
// several bytes still costs one write.
static int next_key(bool flush)
{
    for (;;) {
        if (flush)
            fflush(stdout);
        int c = nextchar(true);
        int k;
        if (c == EVENT) {
            k = form_take_events() ? size_changed() : NONE;
        } else if (in_paste) {
            k = paste_byte(c);
            pasted = true;
        } else {
            k = decode(c);
            pasted = false;
            if (k == PASTE) {
                in_paste = true;
                paste_cr = false;
                k = NONE;
            }
        }
        if (k == NONE || (too_small && k != K_REPAINT))
            continue;
        return k;
    }
}

int getKchar()
{
    form_need_init("getKchar");
    return next_key(true);
}

int getKchar_more()
{
    return next_key(false);
}
