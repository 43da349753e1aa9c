// SPDX-License-Identifier: MIT
// rig.h - drives a program on an 80x24 pseudo-terminal and reads the screen
// back through libvterm, as a user at a real terminal would see it.
//
// The program starts in a session of its own with the terminal as its
// controlling terminal (standard input, output and error all on it), in a
// cooked state fixed by the rig, with a clean environment: PATH
// (/usr/local/bin:/usr/bin:/bin), HOME and TMPDIR (fresh directories, removed
// with the Pty), TERMINFO (terminfo_dir()), TERM (Options::term), LANG=C, and
// the test's own ASAN_OPTIONS, UBSAN_OPTIONS and LSAN_OPTIONS when set; then
// Options::env and Options::unset. argv[0] without a '/' is taken from
// guest_dir(), then bin_dir(), else from the PATH given to the program. A program that cannot be
// started ends with status 127 and says why on the terminal. The emulator
// speaks UTF-8 and discards its answers to the program's queries. A sanitizer
// report in a program's output is copied to the test's standard error.
// Every wait polls with a deadline; none sleeps a fixed time.
#ifndef TESTS_RIG_RIG_H
#define TESTS_RIG_RIG_H

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>
#include <termios.h>

namespace rig {

// Directories fixed at build time.
std::string bin_dir();        // where vorn and the test drivers are built
// The tests' own build of vorn, whose site alias file is the test's
// (VORN_TEST_SITE_ALIAS) and never the machine's; bin_dir()'s vorn is the
// real program.
std::string guest_dir();
std::string terminfo_dir();   // build-local TERMINFO with the test entries
std::string source_dir();     // the project's root

// A wait's deadline when the test names none: long enough that it only
// ends a wait that would never finish, also on a loaded machine, where a
// program under the sanitizers may take seconds to start.
constexpr int kWaitMs = 60000;

struct Options {
    std::vector<std::string> argv;            // argv[0] is a path, or a name in guest_dir() or bin_dir()
    std::string term = "marker";              // TERM; empty string: TERM unset
    std::map<std::string, std::string> env;   // added to (or replacing) the controlled base
    std::vector<std::string> unset;           // variables removed from the environment
    std::string cwd;                          // empty: a fresh temporary directory
    int rows = 24, cols = 80;
    // The size the terminal reports when it is not the screen's (0: a
    // dimension the terminal does not know); -1 reports the screen's.
    int reported_rows = -1, reported_cols = -1;
};

struct Cell {
    std::string ch;       // UTF-8 of the cell, " " when empty, "" right of a wide character
    bool bold = false, underline = false, blink = false, reverse = false;
};

class Pty {
public:
    explicit Pty(const Options &opt);
    ~Pty();                                   // kills the child if still running
    Pty(const Pty &) = delete;
    Pty &operator=(const Pty &) = delete;

    void type(std::string_view bytes);        // write to the terminal's keyboard side
    void signal(int sig);                     // to the child process
    // New window size: TIOCSWINSZ on the terminal (the kernel then sends
    // SIGWINCH to its foreground process group) and the emulator's screen.
    void resize(int rows, int cols);
    void hangup();                            // close the master side; typing is then ignored

    // Pump output until pred() holds or the deadline passes; false on timeout,
    // and false at once when the program has ended (all its output is in, so
    // nothing can change any more).
    bool wait_for(const std::function<bool()> &pred, int timeout_ms = kWaitMs);
    bool wait_text(std::string_view text, int timeout_ms = kWaitMs);   // anywhere on screen
    bool wait_row(int row, std::string_view text, int timeout_ms = kWaitMs);  // row contains text
    // Wait until the program is blocked reading the terminal and its output has
    // settled (it waits for a key); false on timeout, or at once when it ended.
    // Idle: every thread of the program and its descendants sleeps, one is in
    // read/readv on the terminal or in poll/select (from /proc/PID/task/*/syscall),
    // none ran (same system calls, same context-switch counts) and no output
    // came for 30 ms, and the terminal holds no input it could read.
    bool wait_idle(int timeout_ms = kWaitMs);
    // Wait until raw() from byte offset `mark` on contains `bytes`.
    bool wait_raw(std::string_view bytes, size_t mark = 0, int timeout_ms = kWaitMs);

    std::string row(int r) const;             // 0-based row, trailing blanks removed
    std::string screen() const;               // all rows, '\n' after each
    Cell cell(int r, int c) const;            // 0-based
    int cursor_row() const;                   // 0-based
    int cursor_col() const;
    const std::string &raw() const;           // every byte the program wrote
    size_t raw_mark() const { return raw().size(); }
    std::string raw_since(size_t mark) const { return raw().substr(mark); }

    // Wait for the child to end; returns its exit status, or 128 + signal
    // number when a signal ended it, or -1 on timeout (wait_exit(0): -1 while
    // it runs). Every byte it wrote is in raw() and on the screen by then.
    int wait_exit(int timeout_ms = kWaitMs);
    pid_t pid() const;

    // Terminal settings as the rig set them before the start (ICANON ECHO ECHOE
    // ECHOK ISIG IEXTEN, ICRNL IXON, OPOST ONLCR, CS8 CREAD, 38400 baud, the usual
    // control characters), and as they are now, also after the program ended
    // (the rig keeps the terminal open); after hangup() settings_now() is all zero.
    const termios &settings_before() const;
    termios settings_now() const;
    bool settings_restored() const;           // now equals before in every flag and cc
    std::string settings_diff() const;        // the differences, readable; "" when restored
    std::string tty_name() const;             // the terminal's device, e.g. /dev/pts/3
    std::string home() const;                 // HOME given to the child (a temp dir)
    std::string tmpdir() const;               // TMPDIR given to the child (a temp dir)
    std::string cwd() const;

private:
    struct Impl;
    Impl *impl_;
};

// Run a program without a terminal on standard input (pipes), for output
// checks that need no screen. Returns exit status as wait_exit does. The same
// environment rules as Pty; no controlling terminal; `input` is written to
// standard input, which is then closed (input the program leaves unread is no
// failure).
struct Result {
    int status;
    std::string out, err;
};
Result run_plain(const Options &opt, std::string_view input = {});
// The same with a deadline (the one above allows 60 s); on timeout the
// program is killed and the status is -1.
Result run_plain(const Options &opt, std::string_view input, int timeout_ms);

}  // namespace rig

#endif
