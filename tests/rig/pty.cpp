// SPDX-License-Identifier: MIT
// pty.cpp - runs a program on a pseudo-terminal and keeps the screen it draws
// in a libvterm emulator (UTF-8, alternate screen enabled, answers to the
// program's queries discarded).
//
// The slave starts in one fixed cooked state and the rig keeps a descriptor
// on it, so that the settings can be read back after the program has ended
// and so that the program's last output stays readable on the master (a
// master read waits for the kernel's pending transfer, so a drain after the
// exit sees every byte). Both standard output and standard error of the
// program go to the terminal.
//
// wait_idle(): the program is idle when every thread of it and of its
// descendants sleeps, one of them is blocked reading the terminal (see
// idle.cpp), two looks at least kIdleQuiet apart found nothing changed (no
// thread ran: same system calls, same context-switch counts), no output came
// in that time, and the terminal holds no input the program could read.
#include "rig/launch.h"
#include "rig/rig.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vterm.h>

namespace rig {

using namespace detail;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

// Quiet time and polling step of wait_idle(). A steady program is looked at about every 5 ms, so
// roughly six matching looks follow the first before the 30 ms are over.
constexpr auto kIdleQuiet = milliseconds(30);
constexpr auto kIdleStep = milliseconds(5);
constexpr size_t kRawCap = size_t(64) << 20;   // a runaway program's output is cut here

// Milliseconds until the deadline, as an int fit for poll(). A remainder under 1 ms is cut to 0,
// which callers take as expired; very long waits are capped at 1 << 30.
int ms_left(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

// Appends one code point as UTF-8, six bits to each continuation byte. 0x20ac takes the three-byte
// branch: 0xe0 | 2, 0x80 | 0x02, 0x80 | 0x2c, which gives e2 82 ac.
void put_utf8(std::string &s, uint32_t c)
{
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xc0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xe0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        s += static_cast<char>(0x80 | (c & 0x3f));
    } else {
        s += static_cast<char>(0xf0 | ((c >> 18) & 0x07));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        s += static_cast<char>(0x80 | (c & 0x3f));
    }
}

// The one state every program starts from: what `stty sane` gives at
// 38400 baud, with the usual control characters.
termios cooked()
{
    termios t;
    memset(&t, 0, sizeof t);
    t.c_iflag = ICRNL | IXON;
    t.c_oflag = OPOST | ONLCR;
    t.c_cflag = CS8 | CREAD;
    t.c_lflag = ICANON | ECHO | ECHOE | ECHOK | ISIG | IEXTEN;
    t.c_cc[VINTR] = 0x03;
    t.c_cc[VQUIT] = 0x1c;
    t.c_cc[VERASE] = 0x7f;
    t.c_cc[VKILL] = 0x15;
    t.c_cc[VEOF] = 0x04;
    // With VMIN 1 and VTIME 0, a program that only switches ICANON off gets a read that blocks
    // until at least one byte is there.
    t.c_cc[VTIME] = 0;
    t.c_cc[VMIN] = 1;
    t.c_cc[VSTART] = 0x11;
    t.c_cc[VSTOP] = 0x13;
    t.c_cc[VSUSP] = 0x1a;
    t.c_cc[VREPRINT] = 0x12;
    t.c_cc[VDISCARD] = 0x0f;
    t.c_cc[VWERASE] = 0x17;
    t.c_cc[VLNEXT] = 0x16;
    cfsetispeed(&t, B38400);
    cfsetospeed(&t, B38400);
    return t;
}

}  // namespace

// State of one run. A descriptor of -1 means not open, and the methods test for that before using
// one; `reaped` means the exit was collected and `status` is valid.
struct Pty::Impl {
    // Only the directories are made here. The steps that can fail halfway are in start(), because
    // a destructor does not run for an object whose constructor threw.
    explicit Impl(const Options &o) : opt(o), sandbox(o) {}
    ~Impl();
    void start();
    void feed(const char *p, size_t n);
    void drain();                       // read what the master has now
    void reap();                        // collect the exit without waiting
    void pump(int ms);                  // wait up to ms for output or the exit
    bool slave_readable() const;

    Options opt;
    // Members are destroyed after the body of ~Impl(), so the child has been killed and collected
    // before its directories are removed.
    Sandbox sandbox;
    int master = -1, slave = -1, pidfd = -1;
    std::string slave_name;
    pid_t pid = -1;
    bool reaped = false;
    int status = -1;
    termios before{};
    std::string raw;
    bool raw_cut = false;
    VTerm *vt = nullptr;
    VTermScreen *screen = nullptr;
    VTermState *state = nullptr;
    Clock::time_point last_output = Clock::now();
};

void Pty::Impl::start()
{
    if (opt.rows < 1 || opt.cols < 1)
        throw std::invalid_argument("rig: bad terminal size");
    Launch launch(opt, sandbox);

    // O_NOCTTY here and on the slave keeps the terminal from becoming the rig's own controlling
    // terminal; the child is to get it.
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0)
        throw std::runtime_error(std::string("rig: posix_openpt: ") + strerror(errno));
    char name[128];
    if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0)
        throw std::runtime_error(std::string("rig: pty set-up: ") + strerror(errno));
    slave_name = name;
    slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0)
        throw std::runtime_error("rig: cannot open " + slave_name + ": " + strerror(errno));
    termios t = cooked();
    winsize ws{};
    // 0 counts as a reported size, only a negative value falls back to the screen's. With rows 24
    // and reported_rows 0 the program is told 0 while the emulator still has 24. It is set before
    // fork(), so the program finds it at its first query.
    ws.ws_row = static_cast<unsigned short>(opt.reported_rows >= 0 ? opt.reported_rows : opt.rows);
    ws.ws_col = static_cast<unsigned short>(opt.reported_cols >= 0 ? opt.reported_cols : opt.cols);
    // `before` is read back from the terminal, not copied from `t`, so that later comparisons set
    // the kernel's own form of the settings against the same form.
    if (tcsetattr(slave, TCSANOW, &t) != 0 || tcgetattr(slave, &before) != 0 ||
        ioctl(master, TIOCSWINSZ, &ws) != 0)
        throw std::runtime_error("rig: cannot set up " + slave_name + ": " + strerror(errno));
    // drain() relies on this: its read loop ends with EAGAIN once the master is empty, where a
    // blocking read would hang. type() likewise gets EAGAIN when the terminal takes no more input.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

    vt = vterm_new(opt.rows, opt.cols);
    if (!vt)
        throw std::runtime_error("rig: vterm_new failed");
    vterm_set_utf8(vt, 1);
    screen = vterm_obtain_screen(vt);
    vterm_screen_enable_altscreen(screen, 1);
    vterm_screen_reset(screen, 1);
    state = vterm_obtain_state(vt);

    pid = fork();
    if (pid == 0)
        exec_child(launch, slave, slave, slave, true);
    if (pid < 0)
        throw std::runtime_error(std::string("rig: fork: ") + strerror(errno));
    pidfd = pidfd_for(pid);
    last_output = Clock::now();
}

Pty::Impl::~Impl()
{
    if (pid > 0 && !reaped) {
        // The child leads a session of its own, so its process group has its pid and the first
        // kill reaches the whole group. The second covers a child that has not yet got as far as
        // creating the session.
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
        int ws;
        // Collects the killed child so that no zombie stays behind; a signal that interrupts the
        // wait only repeats it.
        while (waitpid(pid, &ws, 0) < 0 && errno == EINTR) {
        }
    }
    for (int fd : {master, slave, pidfd})
        if (fd >= 0)
            close(fd);
    if (vt)
        vterm_free(vt);
    if (!opt.argv.empty())
        report_sanitizer(opt.argv[0], raw);
}

// Takes one chunk of output into both records: raw bytes and the emulated screen. The emulator
// gets the chunk even when raw() is full, so the screen stays current.
void Pty::Impl::feed(const char *p, size_t n)
{
    if (raw.size() + n <= kRawCap) {
        raw.append(p, n);
    } else if (!raw_cut) {
        raw_cut = true;
        fprintf(stderr, "rig: more than %zu bytes of output; raw() keeps only those\n", kRawCap);
    }
    vterm_input_write(vt, p, n);
    char sink[4096];
    // Answers to queries are taken out and dropped, so they do not pile up in the emulator or
    // reach the program as typed input.
    while (vterm_output_read(vt, sink, sizeof sink) > 0) {
    }
    // Also set when the cap keeps raw from growing; wait_idle() could not see such output from the
    // size of raw alone.
    last_output = Clock::now();
}

void Pty::Impl::drain()
{
    char buf[65536];
    while (master >= 0) {
        ssize_t n = read(master, buf, sizeof buf);
        if (n > 0)
            feed(buf, static_cast<size_t>(n));
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break;   // EAGAIN: nothing more now; EIO cannot happen while we hold the slave
    }
}

// WNOHANG makes waitpid() return 0 while the child runs, so this can be called at every turn of a
// wait. After success the pid is no longer ours, hence the check of `reaped` first.
void Pty::Impl::reap()
{
    if (reaped || pid <= 0)
        return;
    int ws;
    pid_t w = waitpid(pid, &ws, WNOHANG);
    if (w != pid)
        return;
    reaped = true;
    status = decode_status(ws);
    // The descriptor of an ended process stays readable, so keeping it would make each later poll
    // in pump() return at once.
    if (pidfd >= 0) {
        close(pidfd);
        pidfd = -1;
    }
    // Output written between the caller's last drain and the exit is fetched here, before a caller
    // acts on `reaped`.
    drain();
}

void Pty::Impl::pump(int ms)
{
    pollfd p[2];
    nfds_t n = 0;
    if (master >= 0)
        p[n++] = {master, POLLIN, 0};
    if (pidfd >= 0)
        p[n++] = {pidfd, POLLIN, 0};
    // Without a process descriptor the exit is noticed by looking often.
    if (pidfd < 0 && !reaped)
        ms = std::min(ms, 5);
    // Which descriptor woke the poll does not matter, since drain() and reap() both return at once
    // when there is nothing to do. With no descriptor left, poll() is a plain sleep of ms.
    if (ms > 0)
        poll(p, n, ms);
    drain();
    reap();
}

// Asks the slave side, so the terminal's mode counts: under ICANON a typed "ab" is not readable
// until the line is ended, while in raw mode it is at once.
bool Pty::Impl::slave_readable() const
{
    if (slave < 0)
        return false;
    pollfd p{slave, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

Pty::Pty(const Options &opt) : impl_(new Impl(opt))
{
    try {
        impl_->start();
    } catch (...) {
        // ~Pty() does not run when the constructor throws, so the half-started Impl is freed here.
        // Its destructor copes with any stage, as unset descriptors and pid are -1 and vt is null.
        delete impl_;
        throw;
    }
}

Pty::~Pty() { delete impl_; }

// A write may take only part of the bytes: if 3 of 5 go in, off becomes 3 and the next write
// starts there. One deadline covers the whole call, and after hangup() the loop is not entered.
void Pty::type(std::string_view bytes)
{
    auto deadline = Clock::now() + milliseconds(kWaitMs);
    size_t off = 0;
    while (off < bytes.size() && impl_->master >= 0) {
        ssize_t n = write(impl_->master, bytes.data() + off, bytes.size() - off);
        if (n > 0) {
            off += static_cast<size_t>(n);
        } else if (n < 0 && errno == EAGAIN) {
            // The program is not reading: keep taking its output meanwhile,
            // so neither side blocks the other.
            if (Clock::now() >= deadline) {
                fprintf(stderr, "rig: the program took no input for %d s; %zu bytes not typed\n",
                        kWaitMs / 1000, bytes.size() - off);
                return;
            }
            // POLLIN is included so that new output also ends the wait; a program stuck writing to
            // a full terminal would otherwise not get round to reading.
            pollfd p{impl_->master, POLLOUT | POLLIN, 0};
            poll(&p, 1, 10);
            impl_->drain();
        } else if (!(n < 0 && errno == EINTR)) {
            return;
        }
    }
}

void Pty::signal(int sig)
{
    // A collected pid may be reused by the kernel, so the exit is looked for first. An ended but
    // uncollected child still holds its number, which keeps the kill below from hitting a
    // stranger.
    impl_->reap();
    if (impl_->pid > 0 && !impl_->reaped)
        kill(impl_->pid, sig);
}

void Pty::resize(int rows, int cols)
{
    if (rows < 1 || cols < 1)
        throw std::invalid_argument("rig: bad terminal size");
    // Output already waiting was drawn for the old size and must reach the emulator before its
    // screen changes.
    impl_->drain();
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    if (impl_->master >= 0 && ioctl(impl_->master, TIOCSWINSZ, &ws) != 0)
        throw std::runtime_error("rig: TIOCSWINSZ failed");
    vterm_set_size(impl_->vt, rows, cols);
    // row(), screen() and cell() take their bounds from opt, so it has to follow the emulator's
    // size.
    impl_->opt.rows = rows;
    impl_->opt.cols = cols;
}

void Pty::hangup()
{
    // Once the master is closed, unread output is lost, so it is taken in first. Setting both
    // descriptors to -1 turns later typing, draining and settings queries into harmless no-ops.
    impl_->drain();
    for (int *fd : {&impl_->master, &impl_->slave})
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
}

bool Pty::wait_for(const std::function<bool()> &pred, int timeout_ms)
{
    auto deadline = Clock::now() + milliseconds(timeout_ms);
    for (;;) {
        impl_->drain();
        impl_->reap();
        // Tested after reap() and before the checks for exit and deadline, so the last output of
        // an ended program still counts and a timeout of 0 gives one test.
        if (pred())
            return true;
        // The program has ended and all it wrote is in: nothing will change.
        if (impl_->reaped)
            return false;
        int left = ms_left(deadline);
        if (left == 0)
            return false;
        // Waits in slices of at most 50 ms, so a pred that depends on something other than output,
        // such as a file, is also tested again.
        impl_->pump(std::min(left, 50));
    }
}

bool Pty::wait_text(std::string_view text, int timeout_ms)
{
    return wait_for([&] { return screen().find(text) != std::string::npos; }, timeout_ms);
}

bool Pty::wait_row(int r, std::string_view text, int timeout_ms)
{
    return wait_for([&] { return row(r).find(text) != std::string::npos; }, timeout_ms);
}

bool Pty::wait_raw(std::string_view bytes, size_t mark, int timeout_ms)
{
    // The search restarts at mark each time, so a sequence split over two reads is found once its
    // second part is in.
    return wait_for([&] { return mark <= impl_->raw.size() && impl_->raw.find(bytes, mark) != std::string::npos; },
                    timeout_ms);
}

// Keeps one look as baseline with its time and raw size. An awake or non-reading program discards
// the baseline, a changed look or new output replaces it and restarts the quiet time, and only a
// match old enough can succeed.
bool Pty::wait_idle(int timeout_ms)
{
    auto deadline = Clock::now() + milliseconds(timeout_ms);
    Look base;
    bool have = false;
    Clock::time_point since;
    size_t base_raw = 0;
    for (;;) {
        impl_->drain();
        impl_->reap();
        if (impl_->reaped || impl_->master < 0)
            return false;
        auto now = Clock::now();
        Look cur = look_at(impl_->pid, impl_->slave_name);
        if (!cur.ok || !cur.asleep || !cur.reading) {
            have = false;
        } else if (!have || !cur.same_as(base) || impl_->raw.size() != base_raw) {
            base = cur;
            since = now;
            base_raw = impl_->raw.size();
            // A key typed but not yet read means the program is about to run, however still it
            // looks, so readable input holds back success.
            have = true;
        } else if (now - since >= kIdleQuiet && now - impl_->last_output >= kIdleQuiet &&
                   !impl_->slave_readable()) {
            return true;
        }
        int left = ms_left(deadline);
        if (left == 0)
            return false;
        impl_->pump(std::min<int>(left, static_cast<int>(kIdleStep.count())));
    }
}

// Shows the screen as of the last drain and reads no new output itself. A wide character fills two
// cells but is added once, so an offset in the string need not be a column.
std::string Pty::row(int r) const
{
    std::string s;
    if (r < 0 || r >= impl_->opt.rows)
        return s;
    for (int c = 0; c < impl_->opt.cols; c++) {
        VTermScreenCell cell;
        if (!vterm_screen_get_cell(impl_->screen, VTermPos{r, c}, &cell))
            continue;
        if (cell.chars[0] == 0xffffffffu)
            continue;   // right half of a wide character
        // An empty cell gives a blank to keep later text in place; the loop below then adds
        // nothing, as its first entry is 0. Otherwise the loop adds the character and any
        // combining marks in the cell.
        if (cell.chars[0] == 0)
            s += ' ';
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i]; i++)
            put_utf8(s, cell.chars[i]);
    }
    // For a blank row find_last_not_of() gives npos, and npos + 1 wraps to 0, so the whole string
    // is erased. "ab  " gives 1 + 1 and keeps two bytes.
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

std::string Pty::screen() const
{
    std::string s;
    for (int r = 0; r < impl_->opt.rows; r++)
        s += row(r) + "\n";
    return s;
}

Cell Pty::cell(int r, int c) const
{
    Cell out;
    VTermScreenCell vc;
    if (r < 0 || r >= impl_->opt.rows || c < 0 || c >= impl_->opt.cols ||
        !vterm_screen_get_cell(impl_->screen, VTermPos{r, c}, &vc)) {
        // A position off the screen reads as a blank cell without attributes, not as an error.
        out.ch = " ";
        return out;
    }
    if (vc.chars[0] == 0)
        out.ch = " ";
    else if (vc.chars[0] != 0xffffffffu)
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && vc.chars[i]; i++)
            put_utf8(out.ch, vc.chars[i]);
    out.bold = vc.attrs.bold;
    out.underline = vc.attrs.underline != 0;
    out.blink = vc.attrs.blink;
    out.reverse = vc.attrs.reverse;
    return out;
}

int Pty::cursor_row() const
{
    VTermPos p;
    vterm_state_get_cursorpos(impl_->state, &p);
    return p.row;
}

int Pty::cursor_col() const
{
    VTermPos p;
    vterm_state_get_cursorpos(impl_->state, &p);
    return p.col;
}

// A reference to the live buffer: it grows with later waits, so copy it to keep a snapshot.
const std::string &Pty::raw() const { return impl_->raw; }

// A timeout returns -1 and leaves the program running, so the call can be repeated; once the exit
// is collected, each call returns the same status.
int Pty::wait_exit(int timeout_ms)
{
    auto deadline = Clock::now() + milliseconds(timeout_ms);
    for (;;) {
        impl_->drain();
        impl_->reap();
        if (impl_->reaped)
            return impl_->status;
        int left = ms_left(deadline);
        if (left == 0)
            return -1;
        impl_->pump(std::min(left, 100));
    }
}

// The number stays set after the exit was collected, when it may no longer name this program.
pid_t Pty::pid() const { return impl_->pid; }

const termios &Pty::settings_before() const { return impl_->before; }

termios Pty::settings_now() const
{
    termios t;
    memset(&t, 0, sizeof t);
    if (impl_->slave < 0 || tcgetattr(impl_->slave, &t) != 0)
        memset(&t, 0, sizeof t);
    return t;
}

bool Pty::settings_restored() const { return settings_diff().empty(); }

// Compares the four flag words and every control character. If a program leaves ECHO off, the
// usual Linux flag values give "c_lflag 0100073 now 0100063; ". After hangup() the current side is
// all zero, so the result is not empty.
std::string Pty::settings_diff() const
{
    const termios &a = impl_->before;
    termios b = settings_now();
    std::string d;
    char line[96];
    auto flag = [&](const char *name, tcflag_t x, tcflag_t y) {
        if (x != y) {
            snprintf(line, sizeof line, "%s 0%o now 0%o; ", name, unsigned(x), unsigned(y));
            d += line;
        }
    };
    flag("c_iflag", a.c_iflag, b.c_iflag);
    flag("c_oflag", a.c_oflag, b.c_oflag);
    flag("c_cflag", a.c_cflag, b.c_cflag);
    flag("c_lflag", a.c_lflag, b.c_lflag);
    for (int i = 0; i < NCCS; i++)
        if (a.c_cc[i] != b.c_cc[i]) {
            snprintf(line, sizeof line, "c_cc[%d] %d now %d; ", i, a.c_cc[i], b.c_cc[i]);
            d += line;
        }
    return d;
}

std::string Pty::tty_name() const { return impl_->slave_name; }
std::string Pty::home() const { return impl_->sandbox.home; }
std::string Pty::tmpdir() const { return impl_->sandbox.tmp; }
std::string Pty::cwd() const { return impl_->sandbox.cwd; }

}  // namespace rig
