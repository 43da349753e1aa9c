// SPDX-License-Identifier: MIT
// initform - form mode of the terminal and its capability table.
//
// initform() enters form mode (uiSetForm), loads the 31 capability strings
// of `fm` from the termcap entry named by TERM, registers uiSetNorm as the
// exit hook, installs the SIGINT/SIGTERM handler and sends `cl`.
// uiSetNorm() puts the saved settings back and sends `me`, `se`, `CS`.
//
// Signals: SIGINT and SIGTERM are blocked from the first line of initform
// on, and let through only while the program waits: in getKchar's wait for
// input, and between form_sig_window(true) and form_sig_window(false). The
// handler ends the process through exit(), whose hook and stdio flush thus
// never interrupt code that is itself inside stdio.
//
// A start-up failure after form mode was entered flushes its message in
// form mode (so its bytes are the ones written), puts the saved settings
// back and ends with status -1; the exit hook does not exist yet then, so
// nothing of `me`/`se`/`CS` is sent, even when some of them were loaded.
#include "form/form_priv.h"

#include <termcap.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <termios.h>
#include <unistd.h>

fm_t fm;

// The settings from before form mode was first entered.
static termios std_setup;
// 1 until form mode is entered; never set back.
static int fNorm = 1;

// Default page-key strings: previous and next page for "xterm", then the
// same pair for "vt200". Only used when the entry has none of its own.
static char termcap[4][5] = {"\x1b[5z", "\x1b[6z", "\x1b[5~", "\x1b[6~"};

// The one string every missing capability points to.
static char empty_cap[1] = "";

// Loading order; a required capability is tested right after its own load,
// so with several missing only the first is reported.
const fm_cap_t fm_caps[] = {
    {"cl", &fm_t::cl, "tty doesn't have cl function", false},
    {"ce", &fm_t::ce, "tty doesn't have ce function", false},
    {"cd", &fm_t::cd, "tty doesn't have cd function", false},
    {"cm", &fm_t::cm, "tty doesn't have cm function", false},
    {"kd", &fm_t::kd, "tty doesn't have kd function", true},
    {"kl", &fm_t::kl, "tty doesn't have kl function", true},
    {"kr", &fm_t::kr, "tty doesn't have kr function", true},
    {"ku", &fm_t::ku, "tty doesn't have ku function", true},
    {"k1", &fm_t::k1, "tty doesn't have k1 function", false},
    {"k2", &fm_t::k2, "tty doesn't have k2 function", false},
    {"k3", &fm_t::k3, "tty doesn't have k3 function", false},
    {"k4", &fm_t::k4, "tty doesn't have k4 function", false},
    {"kh", &fm_t::kh, "tty doesn't have home function", false},
    {"kC", &fm_t::kC, nullptr, false},
    {"mb", &fm_t::mb, nullptr, false},
    {"md", &fm_t::md, nullptr, false},
    {"mr", &fm_t::mr, nullptr, false},
    {"me", &fm_t::me, nullptr, false},
    {"nd", &fm_t::nd, "tty doesn't have nd function", false},
    {"WE", &fm_t::WE, nullptr, false},
    {"WS", &fm_t::WS, nullptr, false},
    {"ue", &fm_t::ue, nullptr, false},
    {"us", &fm_t::us, nullptr, false},
    {"so", &fm_t::so, nullptr, false},
    {"se", &fm_t::se, nullptr, false},
    {"dl", &fm_t::dl, nullptr, false},
    {"CE", &fm_t::CE, nullptr, false},
    {"CS", &fm_t::CS, nullptr, false},
    {"kN", &fm_t::kN, nullptr, false},
    {"kP", &fm_t::kP, nullptr, false},
    {"%1", &fm_t::khlp, nullptr, false},
};
const size_t fm_ncaps = sizeof fm_caps / sizeof fm_caps[0];

sigset_t form_signals()
{
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGINT);
    sigaddset(&s, SIGTERM);
    return s;
}

namespace {

// Ends a failed start-up: the message (already in the stream) goes out in
// form mode, then the terminal gets its settings back.
[[noreturn]] void startup_fail()
{
    fflush(stdout);
    if (!fNorm)
        tcsetattr(fileno(stdin), TCSANOW, &std_setup);
    exit(-1);
}

void send_if_loaded(const char *cap)
{
    if (cap)
        writeterm(cap);
}

}  // namespace

int uiSetForm(int mode)
{
    if (!fNorm)
        return 0;
    fNorm = 0;

    tcgetattr(fileno(stdin), &std_setup);
    termios t = std_setup;
    t.c_iflag = (std_setup.c_iflag & (IXON | IXANY | IXOFF)) | IGNBRK | ISTRIP;
    t.c_oflag = 0;
    t.c_cflag = (std_setup.c_cflag & (CBAUD | CRTSCTS | HUPCL | CLOCAL)) | CS8 | CREAD;
    cfsetispeed(&t, cfgetospeed(&t));
    t.c_lflag = (mode & FM_NOSIG) ? 0 : ISIG;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(fileno(stdin), TCSANOW, &t);

    if (mode & FM_REOPEN) {
        // No terminal name means nothing to re-open: a failure, not a
        // re-open of whatever standard output happens to be.
        const char *tty = ttyname(fileno(stdout));
        if (!tty || !freopen(tty, "w", stdout)) {
            perror("uiSetForm - Cannot reopen stdout");
            return -1;
        }
        if (setvbuf(stdout, nullptr, _IOFBF, 1024) != 0) {
            perror("Set buffered IO mode error");
            return -1;
        }
    }
    return 0;
}

void uiSetNorm()
{
    // Before form mode was entered there are no saved settings to apply.
    if (!fNorm)
        tcsetattr(fileno(stdin), TCSANOW, &std_setup);
    send_if_loaded(fm.me);
    send_if_loaded(fm.se);
    send_if_loaded(fm.CS);
}

void form_sig_handler(int)
{
    exit(0);
}

void form_sig_window(bool open)
{
    sigset_t s = form_signals();
    sigprocmask(open ? SIG_UNBLOCK : SIG_BLOCK, &s, nullptr);
}

void initform(int mode)
{
    // A signal during start-up waits for the first key wait.
    sigset_t sigs = form_signals();
    sigprocmask(SIG_BLOCK, &sigs, nullptr);

    if (uiSetForm(mode) < 0)
        startup_fail();
    // A terminal's stdout is line-buffered with a small buffer, so a newline
    // in a form, or a form over the buffer's size, would split the paint.
    // Full buffering keeps the contract: one write before each wait.
    if (!(mode & FM_REOPEN)) {
        static char outbuf[16384];
        setvbuf(stdout, outbuf, _IOFBF, sizeof outbuf);
    }

    const char *term = getenv("TERM");
    if (!term) {
        fputs("environment variable TERM undefined\n", stdout);
        startup_fail();
    }

    static char entry[1024];   // ncurses keeps the entry itself
    switch (tgetent(entry, term)) {
    case -1:
        perror("Cannot open TERMCAP file");
        startup_fail();
    case 0:
        printf("No termcap entry for %s\n", term);
        startup_fail();
    default:
        break;
    }

    char *area = fm.area;
    const char *area_end = fm.area + sizeof fm.area;
    for (const fm_cap_t &c : fm_caps) {
        const char *s = tgetstr(c.id, nullptr);
        char *&slot = fm.*c.slot;
        if (!s || s == reinterpret_cast<const char *>(-1) || !*s) {
            slot = empty_cap;
        } else {
            size_t n = strlen(s) + 1;
            if (n > static_cast<size_t>(area_end - area)) {
                printf("tty capabilities do not fit in %zu bytes\n", sizeof fm.area);
                startup_fail();
            }
            memcpy(area, s, n);
            slot = area;
            area += n;
        }
        if (c.missing && !*slot) {
            puts(c.missing);
            startup_fail();
        }
        if (c.arrow && strncmp(slot, "\x1b" "O", 2) == 0)
            slot[1] = '[';
    }

    const char *const pagekey_terms[] = {"xterm", "vt200"};
    for (int i = 0; i < 2; i++) {
        if (strcmp(term, pagekey_terms[i]) != 0)
            continue;
        if (!*fm.kP)
            fm.kP = termcap[2 * i];
        if (!*fm.kN)
            fm.kN = termcap[2 * i + 1];
    }

    atexit(uiSetNorm);

    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = form_sig_handler;
    sa.sa_mask = sigs;   // one exit at a time
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);

    writeterm(fm.cl);
}
