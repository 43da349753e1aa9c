// SPDX-License-Identifier: MIT
// getKchar - reads the keyboard and decodes the terminal's special keys.
//
// The key strings are the ones initform loaded into `fm`, and for the
// cursor keys, home and end also their twins in the other keypad mode (ESC O x
// for ESC [ x and the other way round): a terminal sends one form or the
// other depending on its keypad mode. Where the entry has no Shift-Tab,
// ESC [ Z is taken as one (what terminals send for it outside keypad
// mode). They are tried in a fixed order against the same input, reading
// ahead as far as each needs; a byte that no key string begins with is a
// key of its own at once. Bytes read ahead that do not complete a key
// string go back onto a last-in, first-out push-back stack, so later calls
// deliver them in their order of arrival.
//
// There is no timer. A terminal writes all the bytes of one key at once,
// and a person cannot type two keys in the same instant, so what decides
// is whether more input is already waiting when a byte has been read:
// - ESC with nothing waiting is the Escape key. It is refused with a bell
//   and never combines with a key typed later. ESC with bytes waiting
//   begins a key string or an escape sequence, whose further bytes are
//   then waited for as long as they are needed to decide.
// - CR or LF with nothing waiting is Return (it accepts the form). With
//   more waiting it is a paste or type-ahead, not a decision: it comes as
//   K_DOWN (the next field), and the LF of a CR LF is dropped.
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
// Input is read one byte per read() on descriptor 0. Form mode sets
// VMIN=0/VTIME=0, so a read never waits: it returns 0 when nothing is
// there, which is how "more waiting" is asked (one read, the byte found
// going onto the push-back stack), and the rest of a key, or of a
// character (getKchar_more), is read without a wait. Only the first byte of
// a key is waited for, in ppoll(), the one place where SIGINT, SIGTERM,
// SIGQUIT, SIGTSTP, SIGCONT and SIGWINCH get through; they stay blocked
// everywhere else, so one arriving at any moment is taken at the next wait,
// and a byte an interrupt flushed after ppoll saw it
// makes the read return 0 (back to the wait) instead of blocking. A typed
// character thus costs ppoll, read and the write of its echo. A suspend, a
// continue or a new window size is acted on before the next key is read
// (never in the middle of one); the screen is then to be painted again,
// which getKchar reports as K_REPAINT. While the window is smaller than the
// form one line says so and every key is discarded.
// On a descriptor whose reads may wait (not in form mode, not a terminal)
// every read follows a ppoll that found input, and a read of 0 bytes is the
// end of input. End of input, a hang-up or a read error ends the program
// with status -1 through the exit path, which restores the terminal.
#include "form/form_priv.h"

#include <poll.h>
#include <termios.h>

#include <cerrno>
#include <cstdint>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace vornform {

namespace {

// The control bytes the decoder gives a meaning of its own.
constexpr int KEY_TAB = '\t', KEY_LF = '\n', KEY_CR = '\r', KEY_ESC = 0x1b, KEY_DEL = 0x7f;
constexpr int BELL = '\a';

// Results of the steps below that are no key.
constexpr int EVENT = -1;     // from next_byte: a signal was noted
constexpr int NONE = -2;      // from a decoding step: nothing to deliver
constexpr int PASTE = -3;     // the paste start string
constexpr int NOTHING = -4;   // from read_now: no byte waiting

constexpr int UNGET_MAX = 80;
constexpr size_t ATTEMPT_MAX = 40;   // bytes of a key string after its first

// What the waits ask the system for: looked up for every byte, except in a
// form's key loop (held), which changes neither.
struct wait_setup_t {
    sigset_t open;          // the program's mask with the five signals let through
    bool reads_return;      // a read returns at once (VMIN=0, VTIME=0)
};

struct decoder_t {
    int unget[UNGET_MAX];   // ints: the stack can hold key codes above 255
    int ungetcnt;
    bool in_paste;          // between the paste start and end strings
    bool pasted;            // the last key delivered came from a paste
    bool after_cr;          // the last byte was a CR that moved on (CR LF is one line end)
    bool too_small;         // the window cannot hold the form
    bool hold;              // a form's key loop: the wait setup stays
    bool setup_read;        // `setup` is valid for the rest of the hold
    wait_setup_t setup;
    bool firsts_read;       // `firsts` is valid for the rest of the hold
    uint64_t firsts[4];     // the bytes some key string begins with, as bits
};

decoder_t dec;

// Which string of a slot a table entry tries.
enum key_form {
    OWN,        // the entry's string
    TWIN,       // its twin in the other keypad mode
    ABSENT,     // `fallback`, where the entry has no string
};

struct key_entry {
    char *fm_t::*slot;
    int code;
    key_form form;
    const char *fallback;
};

// Trying order: the first key string that matches decides. The entry's own
// strings come before any twin or fallback.
constexpr key_entry keys[] = {
    {&fm_t::kd, K_DOWN, OWN, nullptr}, {&fm_t::ku, K_UP, OWN, nullptr},
    {&fm_t::kl, K_LEFT, OWN, nullptr}, {&fm_t::kr, K_RIGHT, OWN, nullptr},
    {&fm_t::k1, K_F1, OWN, nullptr}, {&fm_t::k2, K_F2, OWN, nullptr},
    {&fm_t::k3, K_F3, OWN, nullptr}, {&fm_t::k4, K_F4, OWN, nullptr},
    {&fm_t::kh, K_HOME, OWN, nullptr}, {&fm_t::kC, K_CLEAR, OWN, nullptr},
    {&fm_t::kN, K_PGDN, OWN, nullptr}, {&fm_t::kP, K_PGUP, OWN, nullptr},
    {&fm_t::khlp, K_HELP, OWN, nullptr},
    {&fm_t::kD, K_DELETE, OWN, nullptr}, {&fm_t::kB, K_BTAB, OWN, nullptr},
    {&fm_t::kend, K_END, OWN, nullptr}, {&fm_t::kI, K_INSERT, OWN, nullptr},
    {&fm_t::PS, PASTE, OWN, nullptr},
    {&fm_t::kd, K_DOWN, TWIN, nullptr}, {&fm_t::ku, K_UP, TWIN, nullptr},
    {&fm_t::kl, K_LEFT, TWIN, nullptr}, {&fm_t::kr, K_RIGHT, TWIN, nullptr},
    {&fm_t::kh, K_HOME, TWIN, nullptr}, {&fm_t::kend, K_END, TWIN, nullptr},
    {&fm_t::kB, K_BTAB, ABSENT, "\x1b[Z"},
};

// The slots of the table's own strings (the twins' are among them).
constexpr char *fm_t::*own_slots[] = {
    &fm_t::kd, &fm_t::ku, &fm_t::kl, &fm_t::kr, &fm_t::k1, &fm_t::k2,
    &fm_t::k3, &fm_t::k4, &fm_t::kh, &fm_t::kC, &fm_t::kN, &fm_t::kP,
    &fm_t::khlp, &fm_t::kD, &fm_t::kB, &fm_t::kend, &fm_t::kI, &fm_t::PS,
};

constexpr bool own_slots_cover_keys()
{
    for (const key_entry &k : keys) {
        bool found = false;
        for (char *fm_t::*slot : own_slots)
            found = found || slot == k.slot;
        if (!found || (k.form == ABSENT && (!k.fallback || k.fallback[0] != KEY_ESC)))
            return false;
    }
    return true;
}
static_assert(own_slots_cover_keys(),
              "every key string's slot is looked at for its first byte; a fallback begins with ESC");

// The bytes the key strings begin with. The strings are looked at as they
// are now, for every byte (a program may load them itself), except in a
// form's key loop (held), which loads none.
const uint64_t *key_firsts()
{
    if (dec.firsts_read)
        return dec.firsts;
    memset(dec.firsts, 0, sizeof dec.firsts);
    for (char *fm_t::*slot : own_slots) {
        const char *s = fm.*slot;
        if (s) {
            const unsigned char b = static_cast<unsigned char>(s[0]);
            dec.firsts[b / 64] |= uint64_t{1} << (b % 64);
        }
    }
    dec.firsts_read = dec.hold;
    return dec.firsts;
}

// Does some key string begin with the byte c? Twins and fallbacks begin
// with ESC, which always takes the full path.
bool begins_key(int c)
{
    return c >= 0 && c <= 0xFF && (key_firsts()[c / 64] >> (c % 64) & 1);
}

// ESC [ x <-> ESC O x; "" for a string of any other form.
const char *twin_of(const char *s, char out[4])
{
    out[0] = '\0';
    if (s && s[0] == KEY_ESC && (s[1] == '[' || s[1] == 'O') && s[2] >= 0x40 && s[2] <= 0x7e &&
        s[3] == '\0') {
        out[0] = s[0];
        out[1] = s[1] == '[' ? 'O' : '[';
        out[2] = s[2];
        out[3] = '\0';
    }
    return out;
}

// The string a table entry tries now; null or "" for none.
const char *key_string(const key_entry &k, char twin[4])
{
    const char *s = fm.*k.slot;
    switch (k.form) {
    case TWIN:
        return twin_of(s, twin);
    case ABSENT:
        return s && *s ? nullptr : k.fallback;
    case OWN:
        break;
    }
    if (k.code == PASTE && !form_paste_able())
        return nullptr;
    return s;
}

[[noreturn]] void input_failed(int err)
{
    if (err == 0)
        fputs("getKchar: end of input on the terminal\n", stderr);
    else
        fprintf(stderr, "getKchar: read error on the terminal: %s\n", strerror(err));
    exit(-1);
}

const wait_setup_t &wait_setup()
{
    if (dec.setup_read)
        return dec.setup;
    sigprocmask(SIG_BLOCK, nullptr, &dec.setup.open);
    static const int waited_for[] = {SIGINT, SIGTERM, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH};
    for (int sig : waited_for)
        sigdelset(&dec.setup.open, sig);
    termios t;
    dec.setup.reads_return =
        tcgetattr(STDIN_FILENO, &t) == 0 && t.c_cc[VMIN] == 0 && t.c_cc[VTIME] == 0;
    dec.setup_read = dec.hold;
    return dec.setup;
}

// One byte if one is there, else NOTHING; only where reads never wait.
// A failure is left to the wait, which sees it again.
int read_now()
{
    unsigned char b;
    return read(STDIN_FILENO, &b, 1) == 1 ? b : NOTHING;
}

// Waits for a byte of the terminal. With `events`, a noted signal is
// reported (EVENT) instead of waiting.
int wait_byte(bool events)
{
    const wait_setup_t &w = wait_setup();
    for (;;) {
        // The signals are blocked here, so one noted after this test
        // interrupts the ppoll below: none is missed.
        if (events && form_events_pending())
            return EVENT;
        // SIGINT or SIGTERM, pending or coming while it waits, ends the
        // program from inside ppoll: never from inside stdio.
        pollfd p{STDIN_FILENO, POLLIN, 0};
        if (ppoll(&p, 1, nullptr, &w.open) < 0) {
            if (errno != EINTR)
                input_failed(errno);
            continue;
        }
        unsigned char b;
        ssize_t n = read(STDIN_FILENO, &b, 1);
        if (n == 1)
            return b;
        // Where reads return at once, 0 bytes after a ppoll that found
        // input is input an interrupt flushed meanwhile; without the
        // hang-up it goes back to the wait.
        if (n == 0 && (!w.reads_return || (p.revents & POLLHUP)))
            input_failed(0);
        // EAGAIN: someone left the descriptor non-blocking; wait again.
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            input_failed(errno);
    }
}

// The next byte: from the push-back stack, else from the terminal. What
// is already there (the rest of a key or of a character) is read without
// a wait where reads return at once (`read_first`); otherwise it waits,
// and with `events` a noted signal is reported instead.
int next_byte(bool read_first, bool events)
{
    if (dec.ungetcnt > 0)
        return dec.unget[--dec.ungetcnt];
    if (read_first && wait_setup().reads_return) {
        int b = read_now();
        if (b != NOTHING)
            return b;
    }
    return wait_byte(events);
}

// The rest of a key string or an escape sequence.
int key_byte()
{
    return next_byte(true, false);
}

// Whether a further byte is already waiting: on the push-back stack or on
// the terminal (read, and pushed back). Where reads may wait, a poll that
// does not wait asks first.
bool more_waiting()
{
    if (dec.ungetcnt > 0)
        return true;
    if (!wait_setup().reads_return) {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        const timespec now{0, 0};
        if (ppoll(&p, 1, &now, nullptr) != 1 || !(p.revents & POLLIN))
            return false;
    }
    int b = read_now();
    if (b == NOTHING)
        return false;
    ungetKchar(b);
    return true;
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
    int attempt[ATTEMPT_MAX];
    size_t n = 0;
    for (size_t i = 1; i < len; i++) {
        int b = key_byte();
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
    int b = key_byte();
    int lo, hi;                     // the bytes that may end the sequence
    if (b == '[') {
        do
            b = key_byte();
        while (b >= 0x20 && b <= 0x3f);
        lo = 0x40;
        hi = 0x7e;
    } else if (b == 'O') {
        b = key_byte();
        lo = 0x20;
        hi = 0x7e;
    } else if (b >= 0x20 && b <= 0x7e) {
        while (b >= 0x20 && b <= 0x2f)
            b = key_byte();
        lo = 0x30;
        hi = 0x7e;
    } else {
        ungetKchar(b);
        return KEY_ESC;
    }
    // A byte that can neither continue nor end it breaks it off and is
    // delivered on its own.
    if (b < lo || b > hi)
        ungetKchar(b);
    putchar_unlocked(BELL);
    return NONE;
}

// CR or LF, inside a paste or not: K_DOWN when the line end moves on (in
// a paste, or with more input waiting), else the key itself. The LF of a
// CR LF that moved on is dropped.
int line_end(int c, bool after_cr, bool in_paste)
{
    if (c == KEY_LF && after_cr)
        return NONE;
    if (!in_paste && !more_waiting())
        return c;
    dec.after_cr = c == KEY_CR;
    return K_DOWN;
}

// A byte that begins no key string.
int plain_byte(int c, bool after_cr)
{
    return c == KEY_CR || c == KEY_LF ? line_end(c, after_cr, false) : c;
}

// One key from the byte c: a key code, NONE for a discarded sequence or a
// refused Escape, or PASTE.
int decode(int c, bool after_cr)
{
    // Most keys are plain bytes that begin no key string: they are
    // returned without an attempt at each.
    if (c != KEY_ESC && !begins_key(c))
        return plain_byte(c, after_cr);
    if (c == KEY_ESC && !more_waiting()) {
        putchar_unlocked(BELL);
        return NONE;
    }
    char twin[4];
    for (const key_entry &k : keys)
        if (testscan(c, key_string(k, twin)))
            return k.code;
    return c == KEY_ESC ? skip_escape() : plain_byte(c, after_cr);
}

// One byte of a pasted text: what it is typed as, or NONE.
int paste_byte(int c, bool after_cr)
{
    if (testscan(c, fm.PE)) {
        dec.in_paste = false;
        return NONE;
    }
    if (c == KEY_LF || c == KEY_CR)
        return line_end(c, after_cr, true);
    if (c == KEY_TAB)
        return K_DOWN;
    if (c < 0x20 || c == KEY_DEL)
        return NONE;
    return c;
}

// After a suspend, a continue or a new size: K_REPAINT, or NONE while the
// window is too small (one line then says so).
int size_changed()
{
    int rows, cols;
    dec.too_small = !form_size_ok(&rows, &cols);
    if (dec.too_small) {
        form_show_small(rows, cols);
        return NONE;
    }
    return K_REPAINT;
}

// The key a byte read begins.
int key_of(int c)
{
    const bool after_cr = dec.after_cr;
    dec.after_cr = false;
    if (dec.in_paste) {
        dec.pasted = true;
        return paste_byte(c, after_cr);
    }
    dec.pasted = false;
    int k = decode(c, after_cr);
    if (k == PASTE) {
        dec.in_paste = true;
        k = NONE;
    }
    return k;
}

}  // namespace

extern "C" void ungetKchar(int c)
{
    if (dec.ungetcnt < UNGET_MAX)
        dec.unget[dec.ungetcnt++] = c;
}

void getKchar_hold(bool hold)
{
    dec.hold = hold;
    dec.setup_read = false;
    dec.firsts_read = false;
}

int getKchar_cnt()
{
    return dec.ungetcnt;
}

bool getKchar_pasted()
{
    return dec.pasted;
}

// getKchar, and with `flush` false the rest of a key whose first byte it
// gave: nothing new is on its way to the screen then, and a character of
// several bytes still costs one write.
static int next_key(bool flush)
{
    for (;;) {
        if (flush)
            fflush(stdout);
        int c = next_byte(!flush, true);
        int k = c == EVENT ? (form_take_events() ? size_changed() : NONE) : key_of(c);
        if (k == NONE || (dec.too_small && k != K_REPAINT))
            continue;
        return k;
    }
}

extern "C" int getKchar()
{
    form_need_init("getKchar");
    return next_key(true);
}

int getKchar_more()
{
    return next_key(false);
}

}  // namespace vornform
