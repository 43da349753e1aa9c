// SPDX-License-Identifier: MIT
// initform - form mode of the terminal and its capability table.
//
// initform() enters form mode (uiSetForm), loads the capability strings of
// `fm` from the termcap entry named by TERM, refuses a terminal smaller
// than the form, registers uiSetNorm as the exit hook, installs the signal
// handlers, sends `cl` and turns bracketed paste on (`BE`) where the entry
// has all four paste strings.
// uiSetNorm() puts the saved settings back, discarding input not read yet
// (so nothing typed ahead or pasted reaches the shell), and sends `me`,
// `se`, `CS` and `BD`.
//
// Signals: SIGINT, SIGTERM, SIGQUIT, SIGTSTP, SIGCONT and SIGWINCH are
// blocked from the first line of initform on, and let through only while
// the program waits: in getKchar's wait for input; the first three also
// between form_sig_window(true) and form_sig_window(false). Their handler
// ends the process through exit() (with FM_SIGDFL: the exit hook's work,
// then the signal's default action), which thus never interrupts code that
// is itself inside stdio. The other three only
// note what happened; form_take_events() does the work when getKchar is
// about to wait: a suspend gives the terminal back (attributes off, paste
// off, cursor below the form, saved settings) before the process stops,
// and form mode returns once it is continued.
//
// A start-up failure puts the saved settings back before its message goes
// out (so each line ends where the shell's next one begins) and ends with
// status -1; the exit hook does not exist yet then, so nothing of
// `me`/`se`/`CS` is sent, even when some of them were loaded.
#include "form/form_priv.h"

#include <termcap.h>

#include <cerrno>
#include <cstdint>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
// After everything else: its capability macros have short, common names.
#include <term.h>

namespace vornform {

extern "C" {
fm_t fm;
}
form_term_t form_term;

// Default page-key strings: previous and next page for "xterm", then the
// same pair for "vt200". Only used when the entry has none of its own.
static char default_page_keys_text[4][5] = {"\x1b[5z", "\x1b[6z", "\x1b[5~", "\x1b[6~"};

// The one string every missing capability points to.
static char empty_cap[1] = "";

// term.h names each standard string by its place in the entry's table
// ("CUR Strings[5]"): read with CUR as a table whose every element is its
// own index, the name gives the place, so the tables below read each
// string there without a search by name. EXT: a name term.h does not have.
namespace {
struct place_of_t {
    struct index_t {
        constexpr int16_t operator[](int i) const { return static_cast<int16_t>(i); }
    } Strings;
};
constexpr int16_t EXT = -1;
}  // namespace
#pragma push_macro("CUR")
#undef CUR
#define CUR place_of_t{}.

// Loading order; a required capability is tested right after its own load,
// so with several missing only the first is reported.
const fm_cap_t fm_caps[] = {
    {"cl", &fm_t::cl, "tty doesn't have cl function", false, clear_screen},
    {"ce", &fm_t::ce, "tty doesn't have ce function", false, clr_eol},
    {"cd", &fm_t::cd, "tty doesn't have cd function", false, clr_eos},
    {"cm", &fm_t::cm, "tty doesn't have cm function", false, cursor_address},
    {"kd", &fm_t::kd, "tty doesn't have kd function", true, key_down},
    {"kl", &fm_t::kl, "tty doesn't have kl function", true, key_left},
    {"kr", &fm_t::kr, "tty doesn't have kr function", true, key_right},
    {"ku", &fm_t::ku, "tty doesn't have ku function", true, key_up},
    {"k1", &fm_t::k1, "tty doesn't have k1 function", false, key_f1},
    {"k2", &fm_t::k2, "tty doesn't have k2 function", false, key_f2},
    {"k3", &fm_t::k3, "tty doesn't have k3 function", false, key_f3},
    {"k4", &fm_t::k4, "tty doesn't have k4 function", false, key_f4},
    {"kh", &fm_t::kh, "tty doesn't have home function", false, key_home},
    {"kC", &fm_t::kC, nullptr, false, key_clear},
    {"mb", &fm_t::mb, nullptr, false, enter_blink_mode},
    {"md", &fm_t::md, nullptr, false, enter_bold_mode},
    {"mr", &fm_t::mr, nullptr, false, enter_reverse_mode},
    {"me", &fm_t::me, nullptr, false, exit_attribute_mode},
    {"nd", &fm_t::nd, "tty doesn't have nd function", false, cursor_right},
    {"WE", &fm_t::WE, nullptr, false, EXT},
    {"WS", &fm_t::WS, nullptr, false, EXT},
    {"ue", &fm_t::ue, nullptr, false, exit_underline_mode},
    {"us", &fm_t::us, nullptr, false, enter_underline_mode},
    {"so", &fm_t::so, nullptr, false, enter_standout_mode},
    {"se", &fm_t::se, nullptr, false, exit_standout_mode},
    {"dl", &fm_t::dl, nullptr, false, delete_line},
    {"CE", &fm_t::CE, nullptr, false, EXT},
    {"CS", &fm_t::CS, nullptr, false, EXT},
    {"kN", &fm_t::kN, nullptr, false, key_npage},
    {"kP", &fm_t::kP, nullptr, false, key_ppage},
    {"%1", &fm_t::khlp, nullptr, false, key_help},
    {"kD", &fm_t::kD, nullptr, false, key_dc},
    {"kB", &fm_t::kB, nullptr, false, key_btab},
    {"@7", &fm_t::kend, nullptr, false, key_end},
    {"kI", &fm_t::kI, nullptr, false, key_ic},
    {"BE", &fm_t::BE, nullptr, false, EXT},
    {"BD", &fm_t::BD, nullptr, false, EXT},
    {"PS", &fm_t::PS, nullptr, false, EXT},
    {"PE", &fm_t::PE, nullptr, false, EXT},
};
const size_t fm_ncaps = sizeof fm_caps / sizeof fm_caps[0];

// The strings only the layer itself sends, loaded in the same pass into
// form_term's own area (so fm's area holds what it always held).
const term_cap_t term_caps[] = {
    {"ti", &form_term_t::ti, enter_ca_mode}, {"te", &form_term_t::te, exit_ca_mode},
    {"ks", &form_term_t::ks, keypad_xmit}, {"ke", &form_term_t::ke, keypad_local},
    {"cr", &form_term_t::cr, carriage_return}, {"do", &form_term_t::down, cursor_down},
    {"up", &form_term_t::up, cursor_up}, {"le", &form_term_t::left, cursor_left},
    {"DO", &form_term_t::down_n, parm_down_cursor}, {"UP", &form_term_t::up_n, parm_up_cursor},
    {"RI", &form_term_t::right_n, parm_right_cursor}, {"LE", &form_term_t::left_n, parm_left_cursor},
    {"ec", &form_term_t::erase_n, erase_chars}, {"rp", &form_term_t::repeat, repeat_char},
    {"vs", &form_term_t::vs, cursor_visible}, {"ve", &form_term_t::ve, cursor_normal},
};
const size_t term_ncaps = sizeof term_caps / sizeof term_caps[0];

#pragma pop_macro("CUR")

// SIGINT, SIGTERM and SIGQUIT: the signals that end the program, let
// through only where it waits. Quit is an interrupt here: a core file of a
// form helps nobody, and the terminal must come back.
static const int end_signals[] = {SIGINT, SIGTERM, SIGQUIT};

static sigset_t form_signals()
{
    sigset_t s;
    sigemptyset(&s);
    for (int sig : end_signals)
        sigaddset(&s, sig);
    return s;
}

namespace {

// What perror prints, without importing it beside fprintf.
void say_error(const char *what)
{
    fprintf(stderr, "%s: %s\n", what, strerror(errno));
}

}  // namespace

namespace {

const int job_signals[] = {SIGTSTP, SIGCONT, SIGWINCH};

sigset_t all_signals()
{
    sigset_t s = form_signals();
    for (int sig : job_signals)
        sigaddset(&s, sig);
    return s;
}

void job_handler(int sig)
{
    if (sig == SIGTSTP)
        form_term.ev_tstp = 1;
    else if (sig == SIGCONT)
        form_term.ev_cont = 1;
    else
        form_term.ev_winch = 1;
}

// The settings from before form mode, where it was entered.
void settings_back()
{
    if (form_term.in_form)
        tcsetattr(fileno(stdin), TCSAFLUSH, &form_term.user_setup);
}

// Ends a failed start-up: the terminal gets its settings back, then the
// message (still in the stream's buffer) goes out.
[[noreturn]] void startup_fail()
{
    settings_back();
    fflush(stdout);
    exit(-1);
}

bool loaded(const char *cap)
{
    return cap && *cap;
}

void send_if_loaded(const char *cap)
{
    if (cap)
        writeterm(cap);
}

// The terminal as the user had it: attributes off, paste off. What the
// screen model knew of the cursor's place no longer holds.
void send_restore()
{
    send_if_loaded(fm.me);
    send_if_loaded(fm.se);
    send_if_loaded(fm.CS);
    if (form_paste_able())
        writeterm(fm.BD);
    if (loaded(fm.me))
        form_term.model.attr_sent = 0;
    term_unknown();
}

// The alternate screen (`ti`) and keypad transmit (`ks`) where the entry
// has them: the form's screen, and the keys as the entry describes them.
void screen_modes_on()
{
    if (loaded(form_term.ti) && !form_term.alt_screen) {
        writeterm(form_term.ti);
        form_term.alt_screen = true;
    }
    if (loaded(form_term.ks) && !form_term.keypad_on) {
        writeterm(form_term.ks);
        form_term.keypad_on = true;
    }
}

// Their ends, each sent once for each start: a second `te` (the exit
// hook's, after the program's messages) would put the cursor back where
// it was before the form.
void screen_modes_off()
{
    if (form_term.keypad_on) {
        writeterm(form_term.ke);
        form_term.keypad_on = false;
    }
    if (form_term.alt_screen) {
        writeterm(form_term.te);
        form_term.alt_screen = false;
    }
}

// ^Z: the terminal goes back before the process stops, and form mode
// returns once it is continued. A pending SIGCONT is then taken here, so
// one suspend paints the form once.
void suspend()
{
    send_restore();
    // The user's own screen comes back with its cursor; on the one screen
    // the shell goes on below the form.
    const bool own_screen = form_term.alt_screen;
    screen_modes_off();
    if (!own_screen) {
        term_move(24, 1);
        putchar_unlocked('\n');
        term_unknown();
    }
    fflush(stdout);
    tcsetattr(fileno(stdin), TCSAFLUSH, &form_term.user_setup);

    struct sigaction dfl, was;
    memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    sigaction(SIGTSTP, &dfl, &was);
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
    raise(SIGTSTP);     // an orphaned process group does not stop: it goes on at once
    sigprocmask(SIG_BLOCK, &tstp, nullptr);
    sigaction(SIGTSTP, &was, nullptr);

    sigset_t cont;
    sigemptyset(&cont);
    sigaddset(&cont, SIGCONT);
    const timespec now{0, 0};
    while (sigtimedwait(&cont, nullptr, &now) == SIGCONT) {
    }
    form_term.ev_cont = 1;
}

// A uiSetForm that failed: the settings from before, and form mode not
// entered.
void form_mode_undone()
{
    settings_back();
    form_term.in_form = false;
}

}  // namespace

extern "C" int uiSetForm(int mode)
{
    if (form_term.in_form)
        return 0;
    form_term.in_form = true;

    tcgetattr(fileno(stdin), &form_term.user_setup);
    termios t = form_term.user_setup;
    t.c_iflag = (form_term.user_setup.c_iflag & (IXON | IXANY | IXOFF)) | IGNBRK;
    t.c_oflag = 0;
    t.c_cflag = (form_term.user_setup.c_cflag & (CBAUD | CRTSCTS | HUPCL | CLOCAL)) | CS8 | CREAD;
    cfsetispeed(&t, cfgetospeed(&t));
    t.c_lflag = (mode & FM_NOSIG) ? 0 : ISIG;
    // A read never waits: it returns 0 when nothing is there. getKchar
    // waits in ppoll, and asks with a read whether more input is waiting.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    tcsetattr(fileno(stdin), TCSANOW, &t);
    form_term.form_setup = t;

    if (mode & FM_REOPEN) {
        // No terminal name means nothing to re-open: a failure, not a
        // re-open of whatever standard output happens to be.
        // A failure leaves the terminal as it was, then says so.
        const char *tty = ttyname(fileno(stdout));
        if (!tty || !freopen(tty, "w", stdout)) {
            form_mode_undone();
            say_error("uiSetForm - Cannot reopen stdout");
            return -1;
        }
        if (setvbuf(stdout, nullptr, _IOFBF, 1024) != 0) {
            form_mode_undone();
            say_error("Set buffered IO mode error");
            return -1;
        }
    }
    return 0;
}

extern "C" void uiSetNorm()
{
    // Before form mode was entered there are no saved settings to apply.
    if (form_term.in_form)
        tcsetattr(fileno(stdin), TCSAFLUSH, &form_term.user_setup);
    send_restore();
    screen_modes_off();
    // Suspend and resize are the form's business only while it is shown:
    // from here on (and in the commands run next) they act as by default.
    if (form_term.job_handlers) {
        form_term.job_handlers = false;
        struct sigaction dfl;
        memset(&dfl, 0, sizeof dfl);
        dfl.sa_handler = SIG_DFL;
        sigset_t s;
        sigemptyset(&s);
        for (int sig : job_signals) {
            sigaction(sig, &dfl, nullptr);
            sigaddset(&s, sig);
        }
        form_term.ev_tstp = 0;
        form_term.ev_cont = 0;
        form_term.ev_winch = 0;
        sigprocmask(SIG_UNBLOCK, &s, nullptr);
    }
}

// Kept apart from the call: a library message, never one of the program's.
static const char need_init_text[] = "%s: the terminal is not set up: initform() was not called\n";

void form_need_init(const char *who)
{
    // A table filled by hand (the tests, the fuzz harness) counts as set up.
    if (fm.cm)
        return;
    fflush(stdout);
    fprintf(stderr, need_init_text, who);
    exit(-1);
}

bool form_paste_able()
{
    return fm.BE && *fm.BE && fm.BD && *fm.BD && fm.PS && *fm.PS && fm.PE && *fm.PE;
}

bool form_size_ok(int *rows, int *cols)
{
    winsize ws{};
    if (ioctl(fileno(stdout), TIOCGWINSZ, &ws) != 0 && ioctl(fileno(stdin), TIOCGWINSZ, &ws) != 0)
        ws = winsize{};
    *rows = ws.ws_row;
    *cols = ws.ws_col;
    if (ws.ws_row == 0 || ws.ws_col == 0)
        return true;
    return ws.ws_row >= 24 && ws.ws_col >= 80;
}

void form_show_small(int rows, int cols)
{
    term_clear();
    term_attr(0);
    char line[80];
    const int n = snprintf(line, sizeof line, "terminal too small (%dx%d): the form needs 80x24", cols, rows);
    term_text(line, static_cast<size_t>(n), n);
}

bool form_events_pending()
{
    return form_term.ev_tstp || form_term.ev_cont || form_term.ev_winch;
}

bool form_take_events()
{
    bool paint = false;
    if (form_term.ev_tstp) {
        form_term.ev_tstp = 0;
        suspend();
    }
    if (form_term.ev_cont) {
        // Continued: whatever the shell did to the terminal meanwhile, form
        // mode (and paste) again.
        form_term.ev_cont = 0;
        tcsetattr(fileno(stdin), TCSANOW, &form_term.form_setup);
        screen_modes_on();
        if (form_paste_able())
            writeterm(fm.BE);
        paint = true;
    }
    if (form_term.ev_winch) {
        form_term.ev_winch = 0;
        paint = true;
    }
    return paint;
}

void form_sig_handler(int sig)
{
    if (!form_term.sig_default)
        exit(0);
    uiSetNorm();
    fflush(stdout);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigaction(sig, &dfl, nullptr);
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, sig);
    sigprocmask(SIG_UNBLOCK, &s, nullptr);
    raise(sig);
    _exit(128 + sig);   // a default action that did not end the process
}

extern "C" void form_sig_window(bool open)
{
    sigset_t s = form_signals();
    sigprocmask(open ? SIG_UNBLOCK : SIG_BLOCK, &s, nullptr);
}

namespace {

// Form mode; the output fully buffered where it was not re-opened.
void enter_form_mode(int mode)
{
    if (uiSetForm(mode) < 0)
        startup_fail();
    // A terminal's stdout is line-buffered with a small buffer, so a newline
    // in a form, or a form over the buffer's size, would split the paint.
    // Full buffering keeps the contract: one write before each wait.
    if (!(mode & FM_REOPEN)) {
        static char outbuf[16384];
        setvbuf(stdout, outbuf, _IOFBF, sizeof outbuf);
    }
}

// Finds the entry TERM names; returns the name.
const char *open_entry()
{
    const char *term = getenv("TERM");
    if (!term) {
        fputs("environment variable TERM undefined\n", stdout);
        startup_fail();
    }

    static char entry[1024];   // ncurses keeps the entry itself
    switch (tgetent(entry, term)) {
    case -1:
        settings_back();   // standard error is written at once
        say_error("Cannot open TERMCAP file");
        startup_fail();
    case 0:
        printf("No termcap entry for %s\n", term);
        startup_fail();
    default:
        break;
    }
    return term;
}

// The entry's strings are read where tgetstr would find them, without its
// search by name (whose first call builds libtinfo's whole name table, a
// cost only `me` pays: tgetstr trims it, and nothing else gives that): a
// standard one at its place, when the library names the place so (else
// tgetstr); an extended one among the entry's extended names, the first
// of exactly its two bytes (as tgetstr takes it), found in one pass.
// `found` false: tgetstr is asked.
struct entry_str {
    const char *s;
    bool found;
};
struct entry_strs_t {
    entry_str fm[sizeof fm_caps / sizeof fm_caps[0]];
    entry_str own[sizeof term_caps / sizeof term_caps[0]];
};

bool named(const char *code, const char *id)
{
    return code && code[0] == id[0] && code[1] == id[1] && code[2] == '\0';
}

entry_str standard_string(const TERMTYPE *tp, const char *id, int place)
{
    if (place < 0 || place >= STRCOUNT || place >= tp->num_Strings || !named(strcodes[place], id))
        return {nullptr, false};
    return {tp->Strings[place], true};
}

// Every extended name of fm_caps found (or known absent) in one pass over
// the entry's own; term_caps has none.
void read_extended(const TERMTYPE *tp, entry_strs_t &st)
{
    size_t want[sizeof fm_caps / sizeof fm_caps[0]];
    size_t nwant = 0;
    for (size_t k = 0; k < fm_ncaps; k++)
        if (fm_caps[k].place == EXT) {
            want[nwant++] = k;
            st.fm[k] = {nullptr, true};     // not among them: tgetstr has none either
        }
    const int first = tp->num_Strings - tp->ext_Strings;
    const char *const *names = tp->ext_Names ? tp->ext_Names + tp->ext_Booleans + tp->ext_Numbers : nullptr;
    // Backwards, so that the first of two names is the one kept.
    for (int j = names ? tp->ext_Strings : 0; j-- > 0;) {
        const char *n = names[j];
        if (!n || !n[0] || !n[1] || n[2])
            continue;
        for (size_t w = 0; w < nwant; w++)
            if (named(n, fm_caps[want[w]].id))
                st.fm[want[w]].s = tp->Strings[first + j];
    }
}

entry_strs_t read_entry()
{
    entry_strs_t st{};
    const TERMTYPE *tp = cur_term ? &cur_term->type : nullptr;
    if (!tp)
        return st;
    for (size_t k = 0; k < fm_ncaps; k++)
        if (fm_caps[k].slot != &fm_t::me)
            st.fm[k] = standard_string(tp, fm_caps[k].id, fm_caps[k].place);
    for (size_t k = 0; k < term_ncaps; k++)
        st.own[k] = standard_string(tp, term_caps[k].id, term_caps[k].place);
    read_extended(tp, st);
    return st;
}

// The entry's string for one capability (s, as read_entry found it, or
// else tgetstr's), copied into an area of `size` bytes; a missing or empty
// one is the empty string.
char *load_cap(const char *id, entry_str e, char *&area, const char *area_end, size_t size)
{
    const char *s = e.found ? e.s : tgetstr(id, nullptr);
    if (!s || s == reinterpret_cast<const char *>(-1) || !*s)
        return empty_cap;
    size_t n = strlen(s) + 1;
    if (n > static_cast<size_t>(area_end - area)) {
        printf("tty capabilities do not fit in %zu bytes\n", size);
        startup_fail();
    }
    char *at = area;
    memcpy(at, s, n);
    area += n;
    return at;
}

// Every capability in table order; a required one that is missing ends
// the start-up. Arrow keys sent in application mode ("\033O") are stored
// as their normal-mode twins ("\033["), which form mode receives.
void load_caps()
{
    const entry_strs_t st = read_entry();
    char *area = fm.area;
    const char *area_end = fm.area + sizeof fm.area;
    for (size_t k = 0; k < fm_ncaps; k++) {
        const fm_cap_t &c = fm_caps[k];
        char *slot = fm.*c.slot = load_cap(c.id, st.fm[k], area, area_end, sizeof fm.area);
        if (c.missing && !*slot) {
            puts(c.missing);
            startup_fail();
        }
        if (c.arrow && strncmp(slot, "\x1b" "O", 2) == 0)
            slot[1] = '[';
    }
    char *own = form_term.area;
    const char *own_end = form_term.area + sizeof form_term.area;
    for (size_t k = 0; k < term_ncaps; k++)
        form_term.*term_caps[k].slot =
            load_cap(term_caps[k].id, st.own[k], own, own_end, sizeof form_term.area);
    // After tgetstr's table is built, a look-up by name costs little (and
    // reading the flag's place would import another table of names).
    form_term.move_safe = tgetflag("ms") > 0;
    term_steps_reset();
}

// Page keys for "xterm" and "vt200" entries that have none of their own.
void default_page_keys(const char *term)
{
    const char *const pagekey_terms[] = {"xterm", "vt200"};
    for (int i = 0; i < 2; i++) {
        if (strcmp(term, pagekey_terms[i]) != 0)
            continue;
        if (!*fm.kP)
            fm.kP = default_page_keys_text[2 * i];
        if (!*fm.kN)
            fm.kN = default_page_keys_text[2 * i + 1];
    }
}

void check_size()
{
    int rows, cols;
    if (!form_size_ok(&rows, &cols)) {
        printf("terminal too small (%dx%d): the form needs 80x24\n", cols, rows);
        startup_fail();
    }
}

// Handlers for every signal in sigs, each run with all of them blocked.
void install_handlers(const sigset_t &sigs)
{
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = form_sig_handler;
    sa.sa_mask = sigs;   // one exit at a time
    for (int sig : end_signals)
        sigaction(sig, &sa, nullptr);
    // No SA_RESTART: the wait for a key returns to act on them.
    sa.sa_handler = job_handler;
    for (int sig : job_signals)
        sigaction(sig, &sa, nullptr);
    form_term.job_handlers = true;
}

}  // namespace

void form_load_entry()
{
    const char *term = open_entry();
    load_caps();
    default_page_keys(term);
}

extern "C" void initform(int mode)
{
    // A signal during start-up waits for the first key wait.
    sigset_t sigs = all_signals();
    sigprocmask(SIG_BLOCK, &sigs, nullptr);

    form_term.sig_default = (mode & FM_SIGDFL) != 0;
    enter_form_mode(mode);
    form_load_entry();
    check_size();

    atexit(uiSetNorm);
    install_handlers(sigs);

    screen_modes_on();
    term_clear();
    if (form_paste_able())
        writeterm(fm.BE);
}

}  // namespace vornform
