// SPDX-License-Identifier: MIT
// vbench - puts vorn beside ncform (the same entry form on ncurses' form
// library, built here with the same flags) and `dialog --form`, in one run,
// in the C locale and in C.UTF-8 (LANG and LC_ALL), and prints what
// start-up, the first paint and each key cost, as figures, as ratios to
// ncform and beside vorn's targets; then how the forms library's cost grows
// with the size of a form and of a directory list (the form_bench driver).
//
// Every program runs on the rig's 80x24 pseudo-terminal with TERM=xterm and
// is fed one fixed script, one key at a time: the next key is typed only
// once the program has read the previous one and is blocked again waiting
// for input (the rig's idle probe), so no program gets the chance to batch
// keys.
//
//   strace    every system call of the program, attributed to the key
//             being handled (the start and first paint before the first
//             read, then each key from the read that takes its first byte
//             to the read that takes the next key's); the bytes written to
//             the terminal (descriptor 1); the arrow keys in a second run;
//   callgrind instructions: the whole script minus a run with only the
//             leaving key, divided by the keys; dumps requested with
//             callgrind_control while the program is blocked give the
//             paint and the split between typed characters and moves; the
//             paint's dump, by inclusive cost, says where start-up goes
//             (loader, setlocale, terminal entry, the rest); the calls of
//             malloc, calloc and realloc count the allocations;
//   plain     peak resident memory (VmHWM before the leaving key, the
//             mean of the runs), the shared objects mapped, and the wall
//             time from start to the first wait for a key.
//
// What vorn wrote during the script is kept in the output directory
// (session-vorn-LOCALE.bytes) and compared with what the last run there
// wrote.
//
// It reports; it never fails on a figure. The exit status is non-zero only
// when a figure could not be measured.
#include "rig/launch.h"
#include "rig/rig.h"
#include "support/workdir.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

// ------------------------------------------------------------ options

struct Config {
    std::string out = "bench-out";   // logs and callgrind files
    int runs = 11;                   // plain runs for wall time
    // Plain runs for memory: the peak varies from run to run by a tenth
    // with where the address space puts the libraries (how many of their
    // pages a fault maps in), so it is the mean of many.
    int mem_runs = 41;
    bool dialog = true;
    bool growth = true;
    int timeout_ms = 60000;          // one wait under valgrind
};
Config cfg;

std::string which(const std::string &name)
{
    const char *path = getenv("PATH");
    std::stringstream ss(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(ss, dir, ':')) {
        std::string p = dir + "/" + name;
        if (access(p.c_str(), X_OK) == 0)
            return p;
    }
    return {};
}

// ------------------------------------------------------------ /proc

// The deepest descendant along first children: the program itself under
// strace (which forks it), the process itself otherwise.
pid_t leaf_of(pid_t pid)
{
    for (int depth = 0; depth < 8; depth++) {
        std::string kids = support::read_file("/proc/" + std::to_string(pid) + "/task/" +
                                 std::to_string(pid) + "/children");
        long child = 0;
        if (sscanf(kids.c_str(), "%ld", &child) != 1 || child <= 0)
            break;
        pid = static_cast<pid_t>(child);
    }
    return pid;
}

struct Probe {
    bool alive = false;
    char state = '?';
    long long syscr = -1;      // read calls completed so far
    long long wchar = -1;      // bytes written so far
    long hwm_kb = -1;          // peak resident set
};

Probe probe(pid_t pid)
{
    Probe p;
    const std::string dir = "/proc/" + std::to_string(pid);
    const std::string stat = support::read_file(dir + "/stat");
    const size_t paren = stat.rfind(')');
    if (paren == std::string::npos || paren + 2 >= stat.size())
        return p;
    p.state = stat[paren + 2];
    p.alive = p.state != 'Z' && p.state != 'X';   // a zombie has ended
    const std::string io = support::read_file(dir + "/io");
    const size_t at = io.find("syscr:");
    if (at != std::string::npos)
        p.syscr = atoll(io.c_str() + at + 6);
    const size_t w = io.find("wchar:");
    if (w != std::string::npos)
        p.wchar = atoll(io.c_str() + w + 6);
    const std::string st = support::read_file(dir + "/status");
    const size_t hwm = st.find("VmHWM:");
    if (hwm != std::string::npos)
        p.hwm_kb = atol(st.c_str() + hwm + 6);
    return p;
}

// The rig's idle probe: every thread of the program asleep, one of them
// waiting for input on the terminal.
bool waits_for_input(pid_t pid, const std::string &tty)
{
    const rig::detail::Look l = rig::detail::look_at(pid, tty);
    return l.ok && l.asleep && l.reading;
}

// Bytes typed but not yet read by the program (the slave side's queue).
int pending_input(int ttyfd)
{
    int n = 0;
    if (ttyfd < 0 || ioctl(ttyfd, FIONREAD, &n) != 0)
        return 0;
    return n;
}

int run_quiet(const std::vector<std::string> &argv)
{
    std::vector<char *> av;
    for (const auto &a : argv)
        av.push_back(const_cast<char *>(a.c_str()));
    av.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int rc = posix_spawn(&pid, av[0], &fa, nullptr, av.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0)
        return -1;
    int st = 0;
    while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// The rig's wait_for() looks again at least every 50 ms; a benchmark that
// waits for every key wants finer steps, so it asks in slices of 2 ms.
bool poll_until(rig::Pty &pty, const std::function<bool()> &pred, int timeout_ms)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!pty.wait_for(pred, 2))
        if (Clock::now() >= deadline || pty.wait_exit(0) >= 0)
            return pred();
    return true;
}

// Waits until the terminal has passed on everything the program wrote
// (it writes nowhere else), so what was read back is all of it.
void drain(rig::Pty &pty, pid_t pid)
{
    poll_until(pty, [&] {
        const long long written = probe(pid).wchar;
        return written < 0 || static_cast<long long>(pty.raw().size()) >= written;
    }, cfg.timeout_ms);
}

// ------------------------------------------------------------ scripts

enum Kind { MOVE, CHAR, ARROW, LEAVE };
struct Key {
    std::string bytes;
    Kind kind;
    bool phase_end = false;    // a callgrind dump is taken after this key
};
using Script = std::vector<Key>;

const char TYPED[] = "abcdefghijklmnopqrstuvwxyz0123456789.txt";   // 40 characters

// Move to File Name, type 40 characters, move through the other ten
// fields (back to Phone Number), leave.
Script entry_script(const std::string &move, const std::string &leave, bool keys)
{
    Script s;
    if (keys) {
        s.push_back({move, MOVE, true});
        for (const char *c = TYPED; *c; c++)
            s.push_back({std::string(1, *c), CHAR, c[1] == '\0'});
        for (int i = 0; i < 10; i++)
            s.push_back({move, MOVE, i == 9});
    }
    s.push_back({leave, LEAVE});
    return s;
}

// The cursor keys as xterm sends them: ESC O x once the program has asked
// for the application mode (DECCKM, part of ncurses' keypad string), ESC [ x
// otherwise. `paint` is what the program wrote before its first wait.
std::string arrow(const std::string &paint, char x)
{
    const bool application = paint.find("\x1b[?1h") != std::string::npos;
    return std::string("\x1b") + (application ? 'O' : '[') + x;
}

// The arrow keys' script: the down arrow to File Name, the same 40
// characters, ten left and ten right arrows in the field, nine down arrows
// to the last field and ten up arrows back, then leave.
Script arrow_script(const std::string &paint, const std::string &leave)
{
    Script s;
    s.push_back({arrow(paint, 'B'), ARROW});
    for (const char *c = TYPED; *c; c++)
        s.push_back({std::string(1, *c), CHAR});
    for (const auto &[x, n] : {std::pair{'D', 10}, {'C', 10}, {'B', 9}, {'A', 10}})
        for (int i = 0; i < n; i++)
            s.push_back({arrow(paint, x), ARROW});
    s.push_back({leave, LEAVE});
    return s;
}

struct Program {
    std::string name;
    std::string tag;             // names its files: name, and the locale if set
    std::vector<std::string> argv;
    std::map<std::string, std::string> env;
    std::string move, leave;     // the keys of the script
    std::string ready;           // text on the screen once the form is painted
    int status = 0;              // exit status after the script: anything else
                                 // means the run did not go as planned
};

// ------------------------------------------------------------ one run

struct RunResult {
    bool ok = false;
    std::string error;
    double ready_ms = 0;         // start to the first wait for a key
    long hwm_kb = -1;            // before the leaving key
    int status = -1;
    std::string screen;          // before the leaving key
    std::string paint;           // every byte of the first paint
    std::vector<std::string> objects;   // shared objects mapped once painted
    std::string session;         // every byte before the leaving key
};

// The shared objects a process has mapped (the loader among them), by name.
std::vector<std::string> mapped_objects(pid_t pid)
{
    std::vector<std::string> names;
    std::istringstream maps(support::read_file("/proc/" + std::to_string(pid) + "/maps"));
    std::string line;
    while (std::getline(maps, line)) {
        const size_t slash = line.rfind('/');
        if (slash == std::string::npos || line.find(".so", slash) == std::string::npos)
            continue;
        const std::string name = line.substr(slash + 1);
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    }
    return names;
}

// Runs prefix + program on the pty and feeds the script one key at a time.
// `phase` is called once the form is painted (0) and after each key that
// ends a phase (1, 2, ...), with the program blocked waiting for input.
// What the program wrote is read back whole before the paint and the
// session are taken, unless a tool in its process (valgrind) writes files
// too.
RunResult run_script(const Program &prog, const std::vector<std::string> &prefix,
                     const Script &script,
                     const std::function<bool(int, pid_t)> &phase = nullptr,
                     bool tool_writes = false)
{
    RunResult r;
    rig::Options opt;
    opt.argv = prefix;
    opt.argv.insert(opt.argv.end(), prog.argv.begin(), prog.argv.end());
    opt.term = "xterm";
    opt.env = prog.env;
    const auto t0 = Clock::now();
    rig::Pty pty(opt);

    pid_t target = pty.pid();
    if (script.empty()) {
        // A program that paints and ends by itself: keep reading its
        // output until it has ended.
        const bool ended = poll_until(pty, [&] { return !probe(pty.pid()).alive; }, cfg.timeout_ms);
        r.status = pty.wait_exit(ended ? 10000 : 1000);
        r.ok = ended && r.status == prog.status;
        if (!r.ok)
            r.error = r.status < 0 ? "did not end in the time allowed"
                                   : "ended with status " + std::to_string(r.status);
        return r;
    }
    size_t seen = 0;
    auto last_output = t0;
    const bool painted = poll_until(pty, [&] {
        if (pty.raw().size() != seen) {
            seen = pty.raw().size();
            last_output = Clock::now();
        }
        // Under strace the leaf may for a moment be one of the short-lived
        // children strace starts to test the kernel: only the end of the
        // process the rig started counts as an end.
        if (!probe(pty.pid()).alive)
            return true;
        target = leaf_of(pty.pid());
        return waits_for_input(target, pty.tty_name()) &&
               (prog.ready.empty() || pty.screen().find(prog.ready) != std::string::npos);
    }, cfg.timeout_ms);
    // The paint is complete when its last byte came in (the program was then
    // found waiting), not when the wait was noticed.
    r.ready_ms = std::chrono::duration<double, std::milli>(last_output - t0).count();
    if (!painted || !probe(pty.pid()).alive || !probe(target).alive) {
        r.status = pty.wait_exit(2000);
        r.error = painted ? "ended before waiting for a key (status " + std::to_string(r.status) + ")"
                          : "no first paint within the time allowed";
        r.screen = pty.screen();
        const size_t text = r.screen.find_first_not_of(" \n");
        if (text != std::string::npos)
            r.error += ": " + r.screen.substr(text, r.screen.find('\n', text) - text);
        return r;
    }

    if (!tool_writes)
        drain(pty, target);
    r.paint = pty.raw();
    r.objects = mapped_objects(target);
    const std::string tty = "/proc/" + std::to_string(target) + "/fd/0";
    const int ttyfd = open(tty.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    int nphase = 0;
    if (phase && !phase(nphase++, target)) {
        r.error = "callgrind dump failed";
    }
    for (const Key &k : script) {
        if (k.kind == LEAVE) {
            if (!tool_writes)
                drain(pty, target);
            r.hwm_kb = probe(target).hwm_kb;
            r.screen = pty.screen();
            r.session = pty.raw();
            pty.type(k.bytes);
            r.status = pty.wait_exit(cfg.timeout_ms);
            break;
        }
        const long long before = probe(target).syscr;
        pty.type(k.bytes);
        const bool idle = poll_until(pty, [&] {
            const Probe p = probe(target);
            return !p.alive || (p.syscr > before && pending_input(ttyfd) == 0 &&
                                waits_for_input(target, pty.tty_name()));
        }, cfg.timeout_ms);
        if (!idle || !probe(target).alive) {
            r.error = idle ? "ended in the middle of the script" : "a key was not taken in time";
            r.screen = pty.screen();
            if (ttyfd >= 0)
                close(ttyfd);
            r.status = pty.wait_exit(2000);
            return r;
        }
        if (k.phase_end && phase && !phase(nphase++, target) && r.error.empty())
            r.error = "callgrind dump failed";
    }
    if (ttyfd >= 0)
        close(ttyfd);
    r.ok = r.status == prog.status && (r.error.empty() || r.error == "callgrind dump failed");
    if (r.status < 0)
        r.error = "did not end after the leaving key";
    else if (r.status != prog.status)
        r.error = "ended with status " + std::to_string(r.status);
    return r;
}

// ------------------------------------------------------------ strace

struct Segment {
    long writes = 0, bytes = 0, reads = 0;
    long calls = 0;                  // every system call, of any kind
    std::vector<long> sizes;         // of each write
    std::vector<std::string> names;  // of each system call, in order
};

struct Calls {
    bool ok = false;
    std::string error;
    long reads = 0, input_bytes = 0;
    Segment paint;
    std::vector<Segment> keys;   // one per key of the script
    std::string paint_bytes;     // what the first paint wrote
};

// One event per completed system call, in log order; reads of fd 0 and
// writes to fd 1 are marked, with what they returned.
struct Event {
    std::string name;
    bool is_read = false, is_write = false;
    long ret = -1;
};

// The call a line of the log shows, once complete: an unfinished call is
// kept per process until its resumption comes.
std::optional<std::string> complete_call(const std::string &line,
                                         std::map<long, std::string> &pending)
{
    char *end = nullptr;
    const long pid = strtol(line.c_str(), &end, 10);
    std::string rest = (end && *end == ' ') ? std::string(end + 1) : line;
    rest.erase(0, rest.find_first_not_of(' '));
    const size_t unf = rest.find(" <unfinished ...>");
    if (unf != std::string::npos) {
        pending[pid] = rest.substr(0, unf);
        return std::nullopt;
    }
    if (rest.compare(0, 5, "<... ") == 0) {
        const size_t res = rest.find(" resumed>");
        if (res == std::string::npos || !pending.count(pid))
            return std::nullopt;
        rest = pending[pid] + rest.substr(res + 9);
        pending.erase(pid);
    }
    // Signals ("--- SIG...") and ends ("+++ exited") are no calls.
    if (rest.empty() || !islower(static_cast<unsigned char>(rest[0])))
        return std::nullopt;
    return rest;
}

std::vector<Event> parse_strace(const std::string &path)
{
    std::vector<Event> ev;
    std::ifstream f(path);
    std::string line;
    std::map<long, std::string> pending;   // pid -> unfinished call's start
    while (std::getline(f, line)) {
        const std::optional<std::string> call = complete_call(line, pending);
        const size_t paren = call ? call->find('(') : std::string::npos;
        if (paren == std::string::npos)
            continue;
        Event e;
        e.name = call->substr(0, paren);
        const size_t eq = call->rfind(" = ");
        if (eq != std::string::npos)
            e.ret = atol(call->c_str() + eq + 3);
        int fd = -1;
        const char *args = call->c_str() + paren + 1;
        if (sscanf(args, "%d,", &fd) == 1) {
            e.is_read = e.name == "read" && fd == 0;
            e.is_write = (e.name == "write" || e.name == "writev") && fd == 1;
        }
        ev.push_back(e);
    }
    return ev;
}

// Every system call of the run, each key's from the read that takes its
// first byte to the read that takes the next key's: in a steady loop that
// is one turn of it (the wait for the next key included).
Calls count_calls(const Program &prog, const Script &script, const std::string &strace,
                  const std::string &tag)
{
    Calls c;
    const std::string log = cfg.out + "/strace-" + tag + ".log";
    unlink(log.c_str());
    const RunResult r = run_script(prog, {strace, "-f", "-qq", "-s", "0", "-o", log}, script);
    if (!r.ok) {
        c.error = r.error;
        return c;
    }
    c.paint_bytes = r.paint;
    std::vector<long> ends;   // cumulative end of each key's bytes
    long total = 0;
    for (const Key &k : script)
        ends.push_back(total += static_cast<long>(k.bytes.size()));
    c.input_bytes = total;
    c.keys.assign(script.size(), Segment{});
    long consumed = 0;
    int cur = -1;   // -1: the first paint
    for (const Event &e : parse_strace(log)) {
        if (e.is_read && e.ret > 0) {
            consumed += e.ret;
            while (cur + 1 < static_cast<int>(ends.size()) && (cur < 0 || consumed > ends[cur]))
                cur++;
        }
        Segment &seg = cur < 0 ? c.paint : c.keys[cur];
        seg.calls++;
        seg.names.push_back(e.name);
        if (e.is_read) {
            c.reads++;
            seg.reads++;
        } else if (e.is_write) {
            seg.writes++;
            seg.sizes.push_back(e.ret);
            if (e.ret > 0)
                seg.bytes += e.ret;
        }
    }
    c.ok = true;
    return c;
}

// ------------------------------------------------------------ callgrind

long long cg_total(const std::string &file)
{
    std::ifstream f(file);
    std::string line;
    long long summary = -1;
    while (std::getline(f, line)) {
        if (line.compare(0, 7, "totals:") == 0)
            return atoll(line.c_str() + 7);
        if (line.compare(0, 8, "summary:") == 0)
            summary = atoll(line.c_str() + 8);
    }
    return summary;
}

// What the calls to each function cost in one callgrind file, summed over
// its callers: the inclusive instructions and the number of calls, by
// function name and by "name [object]" (the object's file name).
struct Profile {
    bool ok = false;
    std::map<std::string, long long> incl, calls;
    long long in(const std::string &fn) const
    {
        const auto it = incl.find(fn);
        return it == incl.end() ? 0 : it->second;
    }
    long long count(const std::string &fn) const
    {
        const auto it = calls.find(fn);
        return it == calls.end() ? 0 : it->second;
    }
};

// The name a "key=(id) name" or "key=(id)" line gives, through the table
// of its kind (names are written once, then referred to by id).
std::string cg_name(const std::string &value, std::map<std::string, std::string> &table)
{
    if (value.empty() || value[0] != '(')
        return value;
    const size_t close = value.find(')');
    const std::string id = value.substr(0, close + 1);
    if (close + 1 < value.size())
        table[id] = value.substr(close + 2);
    return table[id];
}

Profile cg_profile(const std::string &file)
{
    Profile p;
    std::ifstream f(file);
    if (!f)
        return p;
    std::map<std::string, std::string> objects, functions;
    std::string line, ob, cob, cfn;
    int positions = 1;
    long long pending_calls = -1;   // a calls= line waits for its cost line
    auto base = [](const std::string &path) { return path.substr(path.rfind('/') + 1); };
    while (std::getline(f, line)) {
        const size_t eq = line.find('=');
        const std::string key = eq == std::string::npos ? "" : line.substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : line.substr(eq + 1);
        if (line.compare(0, 10, "positions:") == 0) {
            positions = 0;
            std::istringstream words(line.substr(10));
            for (std::string w; words >> w;)
                positions++;
        } else if (pending_calls >= 0) {
            std::istringstream cost(line);
            std::string tok;
            for (int i = 0; i < positions; i++)
                cost >> tok;
            long long ir = 0;
            cost >> ir;
            const std::string obj = base(cob.empty() ? ob : cob);
            for (const std::string &k : {cfn, cfn + " [" + obj + "]"}) {
                p.incl[k] += ir;
                p.calls[k] += pending_calls;
            }
            pending_calls = -1;
            cob.clear();
        } else if (key == "ob") {
            ob = cg_name(value, objects);
        } else if (key == "cob") {
            cob = cg_name(value, objects);
        } else if (key == "fn") {
            cg_name(value, functions);
        } else if (key == "cfn") {
            cfn = cg_name(value, functions);
        } else if (key == "calls") {
            pending_calls = atoll(value.c_str());
        }
    }
    p.ok = true;
    return p;
}

// Where the instructions to the first paint go, from the paint's dump.
struct Startup {
    long long loader = -1;        // loading and relocation (_dl_start)
    long long init = -1;          // the libraries' initialisers (_dl_init)
    long long main = -1;          // from main() on
    long long setlocale = -1;
    long long entry = -1;         // the terminal entry: tgetent, or ncurses' setupterm
    long long caps = -1;          // capability look-ups: tgetstr, tgetnum, tgetflag
    long long ncaps = -1;         // how many
};

Startup startup_of(const std::string &file)
{
    Startup s;
    const Profile p = cg_profile(file);
    if (!p.ok)
        return s;
    s.loader = p.in("_dl_start");
    s.init = p.in("_dl_init");
    // A stripped program has no main: libc's caller of it stands in.
    s.main = p.in("main") ? p.in("main") : p.in("(below main) [libc.so.6]");
    s.setlocale = p.in("setlocale");
    s.entry = p.in("tgetent") ? p.in("tgetent") : p.in("_nc_setupterm");
    s.caps = s.ncaps = 0;
    for (const char *fn : {"tgetstr", "tgetnum", "tgetflag"}) {
        s.caps += p.in(fn);
        s.ncaps += p.count(fn);
    }
    return s;
}

// Calls that allocate memory, in the whole run a callgrind file shows.
long long allocations(const Profile &p)
{
    return p.count("malloc") + p.count("calloc") + p.count("realloc");
}

struct Instr {
    bool ok = false;
    std::string error;
    long long total = -1;               // whole run
    std::vector<long long> phases;      // paint, then each phase, then the rest
    long long allocs = 0;               // malloc, calloc and realloc calls, whole run
    RunResult run;
};

Instr count_instructions(const Program &prog, const Script &script, const std::string &tag,
                         bool dumps)
{
    Instr in;
    const std::string valgrind = which("valgrind");
    const std::string control = which("callgrind_control");
    const std::string base = cfg.out + "/cg-" + tag;
    const std::string vgdb = cfg.out + "/vgdb-" + tag;
    for (int i = 0; i < 16; i++)
        unlink((base + (i ? "." + std::to_string(i) : std::string())).c_str());
    int ndumps = 0;
    auto dump = [&](int, pid_t pid) {
        if (!dumps || control.empty())
            return true;
        ++ndumps;
        if (run_quiet({control, "--vgdb-prefix=" + vgdb, "--dump=phase" + std::to_string(ndumps),
                       std::to_string(pid)}) != 0)
            return false;
        struct stat st;
        return stat((base + "." + std::to_string(ndumps)).c_str(), &st) == 0;
    };
    in.run = run_script(prog, {valgrind, "--tool=callgrind", "--callgrind-out-file=" + base,
                               "--vgdb-prefix=" + vgdb, "--log-file=" + base + ".log"},
                        script, dump, true);
    if (!in.run.ok) {
        in.error = in.run.error;
        return in;
    }
    in.total = 0;
    for (int i = 1; i <= ndumps; i++) {
        const long long t = cg_total(base + "." + std::to_string(i));
        in.phases.push_back(t);
        in.total += t < 0 ? 0 : t;
        in.allocs += allocations(cg_profile(base + "." + std::to_string(i)));
    }
    in.allocs += allocations(cg_profile(base));
    const long long rest = cg_total(base);
    if (rest < 0) {
        in.error = "no callgrind output";
        return in;
    }
    in.phases.push_back(rest);
    in.total += rest;
    in.ok = in.run.error.empty();
    if (!in.ok)
        in.error = in.run.error;
    return in;
}

// ------------------------------------------------------------ figures

// Mean and most of one figure over the keys of one kind.
struct PerKey {
    double mean = -1;
    long most = -1;
    std::string example;   // one key's system calls, by name
};

struct Figures {
    std::string name;
    std::string error;
    Calls calls;
    double reads_per_byte = -1;
    long writes_max = -1;
    double writes_mean = -1;
    double writes_per_char = -1, writes_per_move = -1;
    double bytes_per_char = -1, bytes_per_move = -1, bytes_per_arrow = -1;
    PerKey calls_char, calls_move, calls_arrow;   // system calls of every kind
    long paint_calls = -1;              // start to the first wait for a key
    long paint_bytes = -1, paint_writes = -1;
    std::vector<long> paint_sizes;
    Segment leave;
    double instr_per_key = -1, instr_per_char = -1, instr_per_move = -1;
    long long instr_paint = -1;
    Startup startup;                    // where instr_paint goes
    long long instr_no_keys = -1;       // start to exit, only the leaving key
    std::vector<std::string> objects;
    std::string session;                // what the script's run wrote
    std::string session_was;            // the same, saved by the last run
    long long repeat_diff = -1;         // paint dump of the two callgrind runs
    long hwm_kb = -1;
    long hwm_low = -1, hwm_high = -1;   // the spread of the runs
    double ready_ms = -1;
    bool script_seen = false;           // the typed text showed on the screen
};

double median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The mean of one count of each key of one kind (its writes, its bytes).
double mean_of(const Calls &c, const Script &script, Kind kind, long Segment::*count)
{
    long sum = 0, n = 0;
    for (size_t i = 0; i < script.size(); i++)
        if (script[i].kind == kind) {
            sum += c.keys[i].*count;
            n++;
        }
    return n ? double(sum) / double(n) : -1;
}

double mean(const std::vector<double> &v)
{
    double sum = 0;
    for (double x : v)
        sum += x;
    return v.empty() ? -1 : sum / double(v.size());
}

PerKey per_key(const Calls &c, const Script &script, Kind kind)
{
    PerKey k;
    k.mean = mean_of(c, script, kind, &Segment::calls);
    for (size_t i = 0; i < script.size(); i++) {
        if (script[i].kind != kind)
            continue;
        const Segment &s = c.keys[i];
        k.most = std::max(k.most, s.calls);
        k.example.clear();
        for (const std::string &name : s.names)
            k.example += (k.example.empty() ? "" : " ") + name;
    }
    return k;
}

void note_error(Figures &f, const std::string &what)
{
    if (f.error.empty())
        f.error = what;
}

void measure_calls(Figures &f, const Program &prog, const Script &full)
{
    fprintf(stderr, "  %s: system calls (strace)\n", prog.tag.c_str());
    const std::string strace = which("strace");
    if (strace.empty())
        return note_error(f, "strace not installed");
    f.calls = count_calls(prog, full, strace, prog.tag);
    if (!f.calls.ok)
        return note_error(f, "strace run: " + f.calls.error);
    const Calls &c = f.calls;
    f.reads_per_byte = c.input_bytes ? double(c.reads) / c.input_bytes : -1;
    long wsum = 0, nkeys = 0;
    f.writes_max = 0;
    for (size_t i = 0; i < full.size(); i++) {
        const Segment &s = c.keys[i];
        if (full[i].kind == LEAVE) {
            f.leave = s;
            continue;
        }
        f.writes_max = std::max(f.writes_max, s.writes);
        wsum += s.writes;
        nkeys++;
    }
    f.writes_mean = double(wsum) / nkeys;
    f.writes_per_char = mean_of(c, full, CHAR, &Segment::writes);
    f.writes_per_move = mean_of(c, full, MOVE, &Segment::writes);
    f.bytes_per_char = mean_of(c, full, CHAR, &Segment::bytes);
    f.bytes_per_move = mean_of(c, full, MOVE, &Segment::bytes);
    f.calls_char = per_key(c, full, CHAR);
    f.calls_move = per_key(c, full, MOVE);
    f.paint_sizes = c.paint.sizes;
    f.paint_bytes = c.paint.bytes;
    f.paint_writes = c.paint.writes;
    f.paint_calls = c.paint.calls;

    // The arrow keys in a run of their own, in the keypad mode the paint set.
    const Script arrows = arrow_script(c.paint_bytes, prog.leave);
    const Calls a = count_calls(prog, arrows, strace, prog.tag + "-arrows");
    if (!a.ok)
        return note_error(f, "strace run, arrow keys: " + a.error);
    f.calls_arrow = per_key(a, arrows, ARROW);
    f.bytes_per_arrow = mean_of(a, arrows, ARROW, &Segment::bytes);
}

void measure_instructions(Figures &f, const Program &prog, const Script &full, const Script &none,
                          size_t nchar, size_t nmove)
{
    fprintf(stderr, "  %s: instructions (callgrind)\n", prog.tag.c_str());
    if (which("valgrind").empty())
        return note_error(f, "valgrind not installed");
    const Instr a = count_instructions(prog, full, prog.tag + "-script", true);
    const Instr b = count_instructions(prog, none, prog.tag + "-leave", true);
    if (a.total < 0 || b.total < 0 || !a.run.ok || !b.run.ok)
        return note_error(f, "callgrind run: " + (a.run.ok ? b.error : a.error));
    f.instr_per_key = double(a.total - b.total) / double(nchar + nmove);
    f.instr_no_keys = b.total;
    // Dumps: paint, after the first move, after the characters, after the
    // other moves, then the leaving key and the exit.
    if (a.phases.size() == 5) {
        f.instr_paint = a.phases[0];
        f.startup = startup_of(cfg.out + "/cg-" + prog.tag + "-script.1");
        f.instr_per_char = double(a.phases[2]) / double(nchar);
        f.instr_per_move = double(a.phases[1] + a.phases[3]) / double(nmove);
    } else {
        note_error(f, "callgrind: the script's dumps are missing");
    }
    if (b.phases.size() == 2 && a.phases.size() == 5)
        f.repeat_diff = std::llabs(a.phases[0] - b.phases[0]);
    if (!a.ok)
        note_error(f, "callgrind: " + a.error);
}

void measure_plain(Figures &f, const Program &prog, const Script &full, const Script &none)
{
    fprintf(stderr, "  %s: memory and wall time\n", prog.tag.c_str());
    const RunResult plain = run_script(prog, {}, full);
    std::ofstream(cfg.out + "/screen-" + prog.tag + ".txt") << plain.screen;
    std::vector<double> ms, hwm;
    if (plain.ok) {
        hwm.push_back(double(plain.hwm_kb));
        f.script_seen = plain.screen.find(TYPED) != std::string::npos;
        f.objects = plain.objects;
        f.session = plain.session;
    } else {
        note_error(f, "plain run: " + plain.error);
    }
    // Memory after the whole script; the timed runs leave at once.
    for (int i = 1; i < cfg.mem_runs; i++) {
        const RunResult q = run_script(prog, {}, full);
        if (q.ok)
            hwm.push_back(double(q.hwm_kb));
    }
    for (int i = 0; i < cfg.runs; i++) {
        const RunResult q = run_script(prog, {}, none);
        if (q.ok)
            ms.push_back(q.ready_ms);
    }
    f.hwm_kb = hwm.empty() ? -1 : static_cast<long>(mean(hwm) + 0.5);
    if (!hwm.empty()) {
        f.hwm_low = static_cast<long>(*std::min_element(hwm.begin(), hwm.end()));
        f.hwm_high = static_cast<long>(*std::max_element(hwm.begin(), hwm.end()));
    }
    f.ready_ms = median(ms);
}

Figures measure(const Program &prog)
{
    Figures f;
    f.name = prog.name;
    const Script full = entry_script(prog.move, prog.leave, true);
    const Script none = entry_script(prog.move, prog.leave, false);
    size_t nchar = 0, nmove = 0;
    for (const Key &k : full) {
        nchar += k.kind == CHAR;
        nmove += k.kind == MOVE;
    }
    measure_calls(f, prog, full);
    measure_instructions(f, prog, full, none, nchar, nmove);
    measure_plain(f, prog, full, none);
    return f;
}

// ------------------------------------------------------------ growth

struct Growth {
    std::string label;
    long long instr = -1;        // per key, or to paint
    double per_kb = -1;
    long long alone = -1;        // per-key forms: start to exit with no key
    long long allocs = -1;       // the same run's allocations
    std::string note, error;
};

Program form_bench(const std::string &what, const std::string &arg, const std::string &name)
{
    Program p;
    p.name = p.tag = "form_bench-" + what + "-" + name;
    p.argv = {rig::bin_dir() + "/form_bench", what, arg};
    p.move = "\t";
    p.leave = "\x05";
    return p;
}

Program form_bench(const std::string &what, int n)
{
    return form_bench(what, std::to_string(n), std::to_string(n));
}

// Fills a work directory with n empty files "n000000" on.
bool make_names(const support::WorkDir &dir, int n)
{
    for (int i = 0; i < n; i++) {
        char name[16];
        snprintf(name, sizeof name, "n%06d", i);
        const int fd = open((dir / name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        close(fd);
    }
    return true;
}

Growth per_key_growth(const std::string &label, const Program &prog, const Script &keys)
{
    Growth g;
    g.label = label;
    Script with = keys;
    with.push_back({prog.leave, LEAVE});
    const Script without = {{prog.leave, LEAVE}};
    const Instr a = count_instructions(prog, with, prog.name + "-keys", false);
    const Instr b = count_instructions(prog, without, prog.name + "-none", false);
    if (a.ok && b.ok) {
        g.instr = (a.total - b.total) / static_cast<long long>(keys.size());
        g.alone = b.total;
        g.allocs = b.allocs;
    } else {
        g.error = a.ok ? b.error : a.error;
    }
    return g;
}

Growth paint_growth(int kb, long long empty)
{
    Growth g;
    g.label = "paint, template of " + std::to_string(kb) + " KB";
    const Program prog = form_bench("paint", kb);
    const Instr a = count_instructions(prog, {}, prog.name, false);
    if (a.ok && empty >= 0) {
        g.instr = a.total - empty;
        g.per_kb = double(g.instr) / kb;
    } else {
        g.error = a.ok ? "no empty-template run" : a.error;
    }
    return g;
}

// A paint-only program ends by itself: run it with no key at all.
Instr paint_run(const Program &prog)
{
    return count_instructions(prog, {}, prog.name, false);
}

// The directory lists: the same steps in a small and in a large one.
constexpr int LIST_SMALL = 10, LIST_LARGE = 100000;

std::string list_label(int n)
{
    return "per key, directory list of " + std::to_string(n) + " names";
}

std::vector<Growth> measure_growth()
{
    std::vector<Growth> g;
    Script typing;
    for (int i = 0; i < 10; i++)
        typing.push_back({std::string(1, char('a' + i)), CHAR});
    for (int i = 0; i < 10; i++)
        typing.push_back({"\t", MOVE});
    for (int n : {11, 100, 1000}) {
        fprintf(stderr, "  growth: %d fields\n", n);
        g.push_back(per_key_growth("per key, form of " + std::to_string(n) + " fields",
                                   form_bench("fields", n), typing));
        g.back().note = "10 characters, 10 TABs";
    }
    fprintf(stderr, "  growth: choice list\n");
    Script spaces(20, Key{" ", CHAR});
    g.push_back(per_key_growth("per key, choice list of 1000 items", form_bench("choice", 1000),
                               spaces));
    g.back().note = "20 spaces (next item)";
    for (int n : {LIST_SMALL, LIST_LARGE}) {
        fprintf(stderr, "  growth: directory list of %d names\n", n);
        const support::WorkDir dir("vbench-names");
        if (!make_names(dir, n)) {
            g.emplace_back();
            g.back().label = list_label(n);
            g.back().error = "cannot make the names in " + dir.str();
            continue;
        }
        g.push_back(per_key_growth(list_label(n), form_bench("dir", dir.str(), std::to_string(n)),
                                   spaces));
        g.back().note = "20 spaces (next item)";
    }
    const Instr empty = paint_run(form_bench("paint", 0));
    for (int kb : {1, 10, 100}) {
        fprintf(stderr, "  growth: paint %d KB\n", kb);
        g.push_back(paint_growth(kb, empty.ok ? empty.total : -1));
    }
    return g;
}

// ------------------------------------------------------------ printing

std::string num(double v, int prec = 0)
{
    if (v < 0)
        return "n/a";
    char b[64];
    if (prec == 0 && v >= 10000) {
        // thousands separated by blanks for the large counts
        std::string s = std::to_string(static_cast<long long>(v + 0.5));
        for (int i = static_cast<int>(s.size()) - 3; i > 0; i -= 3)
            s.insert(static_cast<size_t>(i), " ");
        return s;
    }
    snprintf(b, sizeof b, "%.*f", prec, v);
    return b;
}

std::string ratio(double a, double b)
{
    if (a < 0 || b <= 0)
        return "";
    char buf[32];
    snprintf(buf, sizeof buf, "%.3f", a / b);
    return buf;
}

void row(const std::string &figure, const std::string &v, const std::string &n,
         const std::string &d, const std::string &r, const std::string &target = "",
         const char *verdict = "")
{
    printf("  %-44s %12s %12s %12s %7s  %-18s %s\n", figure.c_str(), v.c_str(), n.c_str(),
           d.c_str(), r.c_str(), target.c_str(), verdict);
}

// Every line with a target says whether vorn's figure meets it.
const char *verdict(bool known, bool ok) { return !known ? "unknown" : ok ? "pass" : "FAIL"; }

// The targets: vorn's figure at most a bound, or at most a share of ncform's.
constexpr double CALLS_PER_CHAR = 3, CALLS_PER_ARROW = 7, BYTES_PER_CHAR = 2;
constexpr double MOVE_SHARE = 1, PAINT_SHARE = 1, STARTUP_SHARE = 0.35, RSS_SHARE = 0.95,
                 KEY_SHARE = 0.1;

bool within(double v, double most) { return v >= 0 && v <= most; }
bool within_share(double v, double n, double share) { return n > 0 && within(v, share * n); }

// A ratio of vorn's figure to ncform's, with its target: at most `most`.
void ratio_row(const std::string &figure, double v, double n, double d, double most,
               const std::string &target, int prec = 0)
{
    row(figure, num(v, prec), num(n, prec), num(d, prec), ratio(v, n), target,
        verdict(v >= 0 && n > 0, within_share(v, n, most)));
}

// A figure of vorn's with a fixed bound: at most `most`.
void bound_row(const std::string &figure, double v, double n, double d, double most,
               const std::string &target, int prec)
{
    row(figure, num(v, prec), num(n, prec), num(d, prec), ratio(v, n), target,
        verdict(v >= 0, within(v, most)));
}

// A figure shown without a target, with its ratio.
void plain_row(const std::string &figure, double v, double n, double d, int prec = 0)
{
    row(figure, num(v, prec), num(n, prec), num(d, prec), ratio(v, n));
}

std::string mean_most(const PerKey &k)
{
    return k.most < 0 ? std::string("n/a") : num(k.mean, 2) + " (" + std::to_string(k.most) + ")";
}

// Start-up instructions that are the program's own: from main() on, less
// the locale, the terminal entry and the capability look-ups.
long long rest_of_main(const Startup &s)
{
    if (s.main < 0)
        return -1;
    return s.main - s.setlocale - s.entry - s.caps;
}

// Before main() and outside the loader: the C library's own start.
long long other_startup(const Figures &f)
{
    const Startup &s = f.startup;
    if (f.instr_paint < 0 || s.main < 0)
        return -1;
    return f.instr_paint - s.loader - s.init - s.main;
}

void print_calls(const Figures &v, const Figures &N, const Figures &D)
{
    row("system calls per typed character, mean (most)", mean_most(v.calls_char),
        mean_most(N.calls_char), mean_most(D.calls_char), ratio(v.calls_char.mean, N.calls_char.mean),
        "<= 3 (mean)", verdict(v.calls_char.mean >= 0, within(v.calls_char.mean, CALLS_PER_CHAR)));
    row("system calls per arrow key, mean (most)", mean_most(v.calls_arrow),
        mean_most(N.calls_arrow), mean_most(D.calls_arrow),
        ratio(v.calls_arrow.mean, N.calls_arrow.mean), "<= 7 (mean)",
        verdict(v.calls_arrow.mean >= 0, within(v.calls_arrow.mean, CALLS_PER_ARROW)));
    row("system calls per field move, mean (most)", mean_most(v.calls_move),
        mean_most(N.calls_move), mean_most(D.calls_move),
        ratio(v.calls_move.mean, N.calls_move.mean));
    plain_row("system calls, start to first wait", double(v.paint_calls), double(N.paint_calls),
              double(D.paint_calls));
    row("read calls per input byte", num(v.reads_per_byte, 2), num(N.reads_per_byte, 2),
        num(D.reads_per_byte, 2), ratio(v.reads_per_byte, N.reads_per_byte), "exactly 1",
        verdict(v.reads_per_byte >= 0, v.reads_per_byte == 1.0));
    auto wr = [](const Figures &f) {
        return f.writes_max < 0 ? std::string("n/a")
                                : std::to_string(f.writes_max) + " (" + num(f.writes_mean, 2) + ")";
    };
    row("write calls per key, most (mean)", wr(v), wr(N), wr(D), ratio(v.writes_mean, N.writes_mean),
        "at most 1", verdict(v.writes_max >= 0, v.writes_max >= 0 && v.writes_max <= 1));
    plain_row("  per typed character (mean)", v.writes_per_char, N.writes_per_char,
              D.writes_per_char, 2);
    plain_row("  per field move (mean)", v.writes_per_move, N.writes_per_move, D.writes_per_move, 2);
}

void print_bytes(const Figures &v, const Figures &N, const Figures &D)
{
    bound_row("bytes written per typed character (mean)", v.bytes_per_char, N.bytes_per_char,
              D.bytes_per_char, BYTES_PER_CHAR, "<= 2", 1);
    ratio_row("bytes written per field move (mean)", v.bytes_per_move, N.bytes_per_move,
              D.bytes_per_move, MOVE_SHARE, "<= ncform", 1);
    plain_row("bytes written per arrow key (mean)", v.bytes_per_arrow, N.bytes_per_arrow,
              D.bytes_per_arrow, 1);
    ratio_row("first paint: bytes", double(v.paint_bytes), double(N.paint_bytes),
              double(D.paint_bytes), PAINT_SHARE, "<= ncform");
    row("first paint: write calls", num(double(v.paint_writes)), num(double(N.paint_writes)),
        num(double(D.paint_writes)), ratio(double(v.paint_writes), double(N.paint_writes)), "1",
        verdict(v.paint_writes >= 0, v.paint_writes == 1));
    // The bytes themselves are the byte-exact tests' business; here the run
    // is compared with the last one in the same directory, so a change to
    // the output path shows beside its figures.
    const char *same = v.session.empty() ? "unknown"
                       : v.session_was.empty() ? "first run"
                       : v.session == v.session_was ? "same" : "changed";
    row("vorn's output, bytes (whole script)", num(double(v.session.size())), "", "", "",
        "(beside last run)", same);
}

void print_instructions(const Figures &v, const Figures &N, const Figures &D)
{
    ratio_row("instructions per key", v.instr_per_key, N.instr_per_key, D.instr_per_key, KEY_SHARE,
              "<= 0.1 x ncform");
    plain_row("  per typed character", v.instr_per_char, N.instr_per_char, D.instr_per_char);
    plain_row("  per field move", v.instr_per_move, N.instr_per_move, D.instr_per_move);
    ratio_row("instructions to first paint", double(v.instr_paint), double(N.instr_paint),
              double(D.instr_paint), STARTUP_SHARE, "<= 0.35 x ncform");
    const Startup &a = v.startup, &b = N.startup, &c = D.startup;
    plain_row("  loader: loading, relocation (_dl_start)", double(a.loader), double(b.loader),
              double(c.loader));
    plain_row("  loader: initialisers (_dl_init)", double(a.init), double(b.init), double(c.init));
    plain_row("  C library start before main()", double(other_startup(v)), double(other_startup(N)),
              double(other_startup(D)));
    plain_row("  from main() on", double(a.main), double(b.main), double(c.main));
    plain_row("    setlocale", double(a.setlocale), double(b.setlocale), double(c.setlocale));
    plain_row("    terminal entry (tgetent; setupterm)", double(a.entry), double(b.entry),
              double(c.entry));
    plain_row("    tgetstr, tgetnum, tgetflag", double(a.caps), double(b.caps), double(c.caps));
    plain_row("      calls of them", double(a.ncaps), double(b.ncaps), double(c.ncaps));
    plain_row("    the rest of main()", double(rest_of_main(a)), double(rest_of_main(b)),
              double(rest_of_main(c)));
    plain_row("instructions, start to exit, no keys", double(v.instr_no_keys),
              double(N.instr_no_keys), double(D.instr_no_keys));
}

void print_details(const Figures &v, const Figures &N, const Figures *d)
{
    auto list = [](const Figures &f) {
        std::string s;
        for (const std::string &o : f.objects)
            s += (s.empty() ? "" : " ") + o;
        return s.empty() ? std::string("n/a") : s;
    };
    printf("\n  shared objects: vorn %s\n                  ncform %s\n", list(v).c_str(), list(N).c_str());
    for (const Figures *f : {&v, &N})
        printf("  system calls of one typed character, %s: %s\n"
               "                     of one arrow key, %s: %s\n",
               f->name.c_str(), f->calls_char.example.c_str(), f->name.c_str(),
               f->calls_arrow.example.c_str());
    auto sizes = [](const Figures &f) {
        std::string s;
        for (long n : f.paint_sizes)
            s += (s.empty() ? "" : " + ") + std::to_string(n);
        return s.empty() ? std::string("n/a") : s;
    };
    printf("  first paint, bytes of each write: vorn %s\n", sizes(v).c_str());
    printf("  peak resident KiB, lowest to highest run: vorn %ld to %ld, ncform %ld to %ld\n",
           v.hwm_low, v.hwm_high, N.hwm_low, N.hwm_high);
    // Where a paint is split, say whether the stream broke it at a newline
    // (line buffering) or elsewhere (a full buffer).
    long at = 0;
    for (size_t i = 0; i + 1 < v.paint_sizes.size(); i++) {
        at += v.paint_sizes[i];
        const std::string &p = v.calls.paint_bytes;
        if (at > 0 && static_cast<size_t>(at) <= p.size())
            printf("    write %zu of the paint ends %s\n", i + 1,
                   p[static_cast<size_t>(at) - 1] == '\n' ? "with a newline byte (a line-buffered stream)"
                                                          : "inside the text (the stream's buffer was full)");
    }
    printf("  leaving key (the exit path, not counted as a key): vorn %ld writes, %ld bytes; "
           "ncform %ld writes, %ld bytes",
           v.leave.writes, v.leave.bytes, N.leave.writes, N.leave.bytes);
    if (d)
        printf("; dialog %ld writes, %ld bytes", d->leave.writes, d->leave.bytes);
    printf("\n");
    printf("  typed text on the screen before leaving: vorn %s, ncform %s, dialog %s\n",
           v.script_seen ? "yes" : "no", N.script_seen ? "yes" : "no",
           d ? (d->script_seen ? "yes" : "no") : "not run");
    printf("  callgrind repeatability (paint of two runs differs by): vorn %s, ncform %s, dialog %s "
           "instructions\n",
           num(double(v.repeat_diff)).c_str(), num(double(N.repeat_diff)).c_str(),
           num(d ? double(d->repeat_diff) : -1).c_str());
}

// The figures of one locale.
struct Side {
    std::string locale;
    Figures vorn, ncform;
    long long floor = -1;   // the floor program's instructions, start to exit
    std::optional<Figures> dialog;
};

void print_header()
{
    printf("\nvorn beside ncform (ncurses' form library) and dialog --form: the entry form\n");
    printf("(11 fields), TERM=xterm, 80x24 pty; ratios are vorn's figure over ncform's;\n");
    printf("each target is vorn's, and `pass` or `FAIL` says whether vorn meets it\n");
    printf("script: move to File Name, type 40 characters, 10 more moves, leave\n");
    printf("        (vorn, ncform: TAB moves, ^E leaves; dialog: ^N moves, ESC leaves)\n");
    printf("arrow keys, a run of their own: the down arrow to File Name, the same 40\n");
    printf("        characters, 10 left, 10 right, 9 down and 10 up arrows, leave (ESC O x\n");
    printf("        where the program set the cursor keys' application mode, else ESC [ x)\n");
    printf("system calls: every call of the program (strace -f); a key's calls run from\n");
    printf("        the read that takes its first byte to the read that takes the next key's\n");
    if (const char *flags = getenv("VBENCH_FLAGS"))
        printf("built with: %s\n", flags);
}

// The symbols a program imports from its shared objects: under BIND_NOW the
// loader looks each one up before main(). -1 when nm is missing.
long imported_symbols(const std::string &path)
{
    const std::string nm = which("nm");
    if (nm.empty())
        return -1;
    FILE *p = popen((nm + " -D --undefined-only '" + path + "' 2>/dev/null").c_str(), "r");
    if (!p)
        return -1;
    long n = 0;
    for (int c; (c = fgetc(p)) != EOF;)
        n += c == '\n';
    return pclose(p) == 0 ? n : -1;
}

// What start-up costs any termcap program linked as vorn is (bench/floor.c),
// and what the start-up target leaves above it for vorn's own work: its
// form, its imported symbols, the rest of its strings.
void print_floor(long long floor, const Figures &v, const Figures &N)
{
    if (floor < 0 || N.instr_paint <= 0) {
        row("  floor (locale, entry, me, modes, a write)", "n/a", "", "", "");
        return;
    }
    row("  floor (locale, entry, me, modes, a write)", num(double(floor)), "", "",
        ratio(double(floor), double(N.instr_paint)),
        "imports " + num(double(imported_symbols(rig::bin_dir() + "/floor"))));
    plain_row("  imported symbols (of the program's own file)", double(imported_symbols(rig::bin_dir() + "/vorn")),
              double(imported_symbols(rig::bin_dir() + "/ncform")), -1);
    plain_row("  vorn above the floor", double(v.instr_paint - floor), -1, -1);
    plain_row("  room above it under 0.35 x ncform", STARTUP_SHARE * double(N.instr_paint) - double(floor),
              -1, -1);
}

void print_side(const Side &side)
{
    const Figures none;
    const Figures &v = side.vorn, &N = side.ncform, &D = side.dialog ? *side.dialog : none;
    printf("\nlocale %s (LANG and LC_ALL)\n", side.locale.c_str());
    for (const Figures *f : {&v, &N, &D})
        if (!f->error.empty())
            printf("%s: %s\n", f->name.c_str(), f->error.c_str());
    printf("\n");
    row("figure", "vorn", "ncform", "dialog", "ratio", "target");
    print_calls(v, N, D);
    print_bytes(v, N, D);
    print_instructions(v, N, D);
    print_floor(side.floor, v, N);
    char rss[64];
    snprintf(rss, sizeof rss, "peak resident KiB (mean of %d)", cfg.mem_runs);
    ratio_row(rss, double(v.hwm_kb), double(N.hwm_kb), double(D.hwm_kb), RSS_SHARE, "<= 0.95 x ncform");
    plain_row("shared objects mapped", double(v.objects.size()), double(N.objects.size()),
              double(D.objects.size()));
    char wall[64];
    snprintf(wall, sizeof wall, "start to first paint, ms (median of %d)", cfg.runs);
    row(wall, num(v.ready_ms, 1), num(N.ready_ms, 1), num(D.ready_ms, 1), ratio(v.ready_ms, N.ready_ms),
        "(shown only)");
    print_details(v, N, side.dialog ? &*side.dialog : nullptr);
}

const Growth *find_growth(const std::vector<Growth> &growth, const std::string &label)
{
    for (const Growth &g : growth)
        if (g.label == label)
            return &g;
    return nullptr;
}

// "Flat": the large case costs at most 1.25 times the small one.
void flat_line(const char *what, const Growth *small, const Growth *large)
{
    const bool known = small && large && small->instr > 0 && large->instr >= 0;
    printf("  %-44s %-8s target: flat (at most 1.25)   %s\n", what,
           known ? ratio(double(large->instr), double(small->instr)).c_str() : "n/a",
           verdict(known, known && double(large->instr) <= 1.25 * double(small->instr)));
}

void print_lists(const std::vector<Growth> &growth)
{
    const Growth *s = find_growth(growth, list_label(LIST_SMALL));
    const Growth *l = find_growth(growth, list_label(LIST_LARGE));
    flat_line(("space, directory list of " + std::to_string(LIST_LARGE) + " / of " +
               std::to_string(LIST_SMALL) + ":").c_str(), s, l);
    const bool known = s && l && s->alone >= 0 && l->alone >= 0;
    const double entries = LIST_LARGE - LIST_SMALL;
    const double allocs = known ? double(l->allocs - s->allocs) / entries : -1;
    const double instr = known ? double(l->alone - s->alone) / entries : -1;
    printf("  (start to exit without a key, %d names less %d; allocations are the calls of\n"
           "  malloc, calloc and realloc)\n", LIST_LARGE, LIST_SMALL);
    printf("  %-44s %-8s target: at most 1            %s\n", "allocations per directory entry:",
           num(allocs, 2).c_str(), verdict(known, within(allocs, 1)));
    printf("  %-44s %-8s\n", "instructions per directory entry:", num(instr).c_str());
}

void print_growth(const std::vector<Growth> &growth)
{
    printf("\ngrowth (vorn's forms library, form_bench driver, callgrind, locale C)\n\n");
    printf("  %-44s %14s %14s  %s\n", "form", "instructions", "per KB", "");
    for (const Growth &g : growth)
        printf("  %-44s %14s %14s  %s%s\n", g.label.c_str(), num(double(g.instr)).c_str(),
               g.per_kb < 0 ? "" : num(g.per_kb).c_str(), g.note.c_str(),
               g.error.empty() ? "" : (" " + g.error).c_str());
    printf("\n");
    flat_line("per key, 1000 fields / 11 fields:", find_growth(growth, "per key, form of 11 fields"),
              find_growth(growth, "per key, form of 1000 fields"));
    const Growth *k1 = find_growth(growth, "paint, template of 1 KB");
    const Growth *k100 = find_growth(growth, "paint, template of 100 KB");
    const double kb1 = k1 ? k1->per_kb : -1, kb100 = k100 ? k100->per_kb : -1;
    printf("  %-44s %-8s target: linear (0.8 to 1.25)  %s\n", "paint per KB, 100 KB / 1 KB:",
           ratio(kb100, kb1).c_str(),
           verdict(kb1 > 0 && kb100 > 0, kb100 >= 0.8 * kb1 && kb100 <= 1.25 * kb1));
    print_lists(growth);
}

// Each target of both locales on one line, as the tables have them.
void print_summary(const std::vector<Side> &sides)
{
    printf("\ntargets, vorn, by locale\n\n");
    printf("  %-44s", "target");
    for (const Side &s : sides)
        printf(" %-24s", s.locale.c_str());
    printf("\n");
    struct T {
        const char *what;
        std::function<std::pair<double, bool>(const Figures &, const Figures &)> judge;
    };
    auto most = [](double v, double bound) { return std::pair{v, within(v, bound)}; };
    auto share = [](double v, double n, double bound) {
        return std::pair{n > 0 && v >= 0 ? v / n : -1, within_share(v, n, bound)};
    };
    const T targets[] = {
        {"system calls per typed character <= 3",
         [&](auto &v, auto &) { return most(v.calls_char.mean, CALLS_PER_CHAR); }},
        {"system calls per arrow key <= 7",
         [&](auto &v, auto &) { return most(v.calls_arrow.mean, CALLS_PER_ARROW); }},
        {"bytes per typed character <= 2",
         [&](auto &v, auto &) { return most(v.bytes_per_char, BYTES_PER_CHAR); }},
        {"bytes per field move <= ncform (ratio)",
         [&](auto &v, auto &n) { return share(v.bytes_per_move, n.bytes_per_move, MOVE_SHARE); }},
        {"first paint bytes <= ncform (ratio)",
         [&](auto &v, auto &n) {
             return share(double(v.paint_bytes), double(n.paint_bytes), PAINT_SHARE);
         }},
        {"start-up instructions <= 0.35 x ncform",
         [&](auto &v, auto &n) {
             return share(double(v.instr_paint), double(n.instr_paint), STARTUP_SHARE);
         }},
        {"peak resident <= 0.95 x ncform",
         [&](auto &v, auto &n) { return share(double(v.hwm_kb), double(n.hwm_kb), RSS_SHARE); }},
        {"instructions per key <= 0.1 x ncform",
         [&](auto &v, auto &n) { return share(v.instr_per_key, n.instr_per_key, KEY_SHARE); }},
    };
    for (const T &t : targets) {
        printf("  %-44s", t.what);
        for (const Side &s : sides) {
            const auto [value, ok] = t.judge(s.vorn, s.ncform);
            printf(" %-8s %-15s", num(value, 2).c_str(), verdict(value >= 0, ok));
        }
        printf("\n");
    }
}

// vorn, or its yardstick ncform: the same form, keys and leaving key.
Program entry_form_program(const std::string &name)
{
    Program p;
    p.name = name;
    p.argv = {rig::bin_dir() + "/" + name};
    p.move = "\t";
    p.leave = "\x05";
    p.ready = "CR-Accept";
    return p;
}

// A program run with LANG and LC_ALL set to the locale; its files are
// named after both.
Program in_locale(Program p, const std::string &locale)
{
    p.env["LANG"] = p.env["LC_ALL"] = locale;
    p.tag = p.name + "-" + locale;
    return p;
}

// The same eleven labels and widths as the entry form, at the same places
// relative to the first field; dialog has no choice field, so Notify is a
// text field of the list's width holding its first item.
Program dialog_program(const std::string &path)
{
    Program p;
    p.name = "dialog";
    p.argv = {path, "--form", "Transmit Telefax", "0", "0", "0"};
    struct F { const char *label; int y, x, fx, w; const char *value; };
    const F fields[] = {
        {"Phone Number", 1, 1, 15, 29, ""},
        {"File Name", 3, 1, 15, 50, ""},
        {"To:", 5, 1, 15, 39, ""},
        {"Company:", 7, 1, 15, 39, ""},
        {"Subject:", 9, 1, 15, 39, ""},
        {"Time to Send:", 11, 1, 15, 5, ""},
        {"Notify after each attempt:", 11, 29, 56, 3, "NO"},
        {"Comments:", 12, 1, 14, 55, ""},
        {"   (use)", 13, 1, 14, 55, ""},
        {"  (tab for)", 14, 1, 14, 55, ""},
        {" (next line)", 15, 1, 14, 55, ""},
    };
    for (const F &f : fields) {
        for (const std::string &s :
             {std::string(f.label), std::to_string(f.y), std::to_string(f.x), std::string(f.value),
              std::to_string(f.y), std::to_string(f.fx), std::to_string(f.w), std::to_string(f.w)})
            p.argv.push_back(s);
    }
    p.env["ESCDELAY"] = "25";
    p.move = "\x0e";   // ^N: next field (TAB goes to the buttons)
    p.leave = "\x1b";
    p.ready = "Transmit Telefax";
    p.status = 255;    // ESC cancels the form
    return p;
}

[[noreturn]] void usage()
{
    fputs("usage: vbench [--out DIR] [--runs N] [--mem-runs N] [--no-dialog] [--no-growth]\n",
          stderr);
    exit(2);
}

}  // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        if (a == "--out" && i + 1 < argc)
            cfg.out = argv[++i];
        else if (a == "--runs" && i + 1 < argc)
            cfg.runs = std::max(1, atoi(argv[++i]));
        else if (a == "--mem-runs" && i + 1 < argc)
            cfg.mem_runs = std::max(1, atoi(argv[++i]));
        else if (a == "--no-dialog")
            cfg.dialog = false;
        else if (a == "--no-growth")
            cfg.growth = false;
        else
            usage();
    }
    mkdir(cfg.out.c_str(), 0755);
    // The programs run in a directory of their own: every path given to
    // them must be absolute.
    if (char *abs = realpath(cfg.out.c_str(), nullptr)) {
        cfg.out = abs;
        free(abs);
    }
    setvbuf(stdout, nullptr, _IOLBF, 0);

    fprintf(stderr, "vbench: measuring (files in %s)\n", cfg.out.c_str());
    const std::string dialog = which("dialog");
    std::vector<Side> sides;
    bool measured = true;
    for (const char *locale : {"C", "C.UTF-8"}) {
        Side side;
        side.locale = locale;
        side.vorn = measure(in_locale(entry_form_program("vorn"), locale));
        const std::string saved = cfg.out + "/session-vorn-" + locale + ".bytes";
        side.vorn.session_was = support::read_file(saved);
        if (!side.vorn.session.empty())
            std::ofstream(saved, std::ios::binary) << side.vorn.session;
        side.ncform = measure(in_locale(entry_form_program("ncform"), locale));
        Program floor = in_locale(entry_form_program("floor"), locale);
        floor.ready.clear();
        fprintf(stderr, "  %s: instructions (callgrind)\n", floor.tag.c_str());
        const Instr fi = count_instructions(floor, {}, floor.tag, false);
        side.floor = fi.ok ? fi.total : -1;
        measured = measured && fi.ok;
        if (cfg.dialog && !dialog.empty())
            side.dialog = measure(in_locale(dialog_program(dialog), locale));
        measured = measured && side.vorn.error.empty() && side.ncform.error.empty() &&
                   (!side.dialog || side.dialog->error.empty());
        sides.push_back(side);
    }
    std::vector<Growth> growth;
    if (cfg.growth)
        growth = measure_growth();
    for (const Growth &g : growth)
        measured = measured && g.error.empty();

    print_header();
    for (const Side &side : sides)
        print_side(side);
    if (!growth.empty())
        print_growth(growth);
    print_summary(sides);
    if (!measured) {
        fputs("vbench: some figures could not be measured (see above)\n", stderr);
        return 1;
    }
    return 0;
}
