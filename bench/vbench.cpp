// SPDX-License-Identifier: MIT
// vbench - puts vorn beside ncform (the same entry form on ncurses' form
// library, built here with the same flags) and `dialog --form`, in one run,
// and prints what start-up, the first paint and each key cost, as figures
// and as ratios to ncform; then how the forms library's cost grows with the
// size of a form (the form_bench driver).
//
// Every program runs on the rig's 80x24 pseudo-terminal with TERM=xterm and
// is fed one fixed script, one key at a time: the next key is typed only
// once the program has read the previous one and is blocked again waiting
// for input (the rig's idle probe), so no program gets the chance to batch
// keys.
//
//   strace    read calls on descriptor 0 and write calls on descriptor 1,
//             attributed to the key being handled (the paint before the
//             first read, then each key until the next key's first read);
//   callgrind instructions: the whole script minus a run with only the
//             leaving key, divided by the keys; dumps requested with
//             callgrind_control while the program is blocked give the
//             paint and the split between typed characters and moves;
//   plain     peak resident memory (VmHWM before the leaving key, the
//             median of the runs), the shared objects mapped, and the wall
//             time from start to the first wait for a key.
//
// What vorn wrote during the script is kept in the output directory
// (session-vorn.bytes) and compared with what the last run there wrote.
//
// It reports; it never fails on a figure. The exit status is non-zero only
// when the benchmark itself could not run.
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
    int runs = 11;                   // plain runs for memory and wall time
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

// ------------------------------------------------------------ scripts

enum Kind { MOVE, CHAR, LEAVE };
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

struct Program {
    std::string name;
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
RunResult run_script(const Program &prog, const std::vector<std::string> &prefix,
                     const Script &script,
                     const std::function<bool(int, pid_t)> &phase = nullptr)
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
    std::vector<long> sizes;   // of each write
};

struct Calls {
    bool ok = false;
    std::string error;
    long reads = 0, input_bytes = 0;
    Segment paint;
    std::vector<Segment> keys;   // one per key of the script
    std::string paint_bytes;     // what the first paint wrote
};

// One event per completed read of fd 0 or write of fd 1, in log order.
struct Event {
    bool is_read;
    long ret;
};

std::vector<Event> parse_strace(const std::string &path)
{
    std::vector<Event> ev;
    std::ifstream f(path);
    std::string line;
    std::map<long, std::string> pending;   // pid -> unfinished call's start
    while (std::getline(f, line)) {
        char *end = nullptr;
        const long pid = strtol(line.c_str(), &end, 10);
        std::string rest = (end && *end == ' ') ? std::string(end + 1) : line;
        rest.erase(0, rest.find_first_not_of(' '));
        const size_t unf = rest.find(" <unfinished ...>");
        if (unf != std::string::npos) {
            pending[pid] = rest.substr(0, unf);
            continue;
        }
        if (rest.compare(0, 5, "<... ") == 0) {
            const size_t res = rest.find(" resumed>");
            if (res == std::string::npos || !pending.count(pid))
                continue;
            rest = pending[pid] + rest.substr(res + 9);
            pending.erase(pid);
        }
        bool is_read;
        int fd;
        if (sscanf(rest.c_str(), "read(%d,", &fd) == 1 && fd == 0)
            is_read = true;
        else if ((sscanf(rest.c_str(), "write(%d,", &fd) == 1 ||
                  sscanf(rest.c_str(), "writev(%d,", &fd) == 1) && fd == 1)
            is_read = false;
        else
            continue;
        const size_t eq = rest.rfind(" = ");
        if (eq == std::string::npos)
            continue;
        ev.push_back({is_read, atol(rest.c_str() + eq + 3)});
    }
    return ev;
}

Calls count_calls(const Program &prog, const Script &script, const std::string &strace)
{
    Calls c;
    const std::string log = cfg.out + "/strace-" + prog.name + ".log";
    unlink(log.c_str());
    const RunResult r = run_script(prog, {strace, "-f", "-qq", "-s", "0", "-o", log, "-e",
                                          "trace=read,write,writev,ppoll,pselect6,poll,select"},
                                   script);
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
        Segment &seg = cur < 0 ? c.paint : c.keys[cur];
        if (e.is_read) {
            c.reads++;
            seg.reads++;
            if (e.ret > 0) {
                consumed += e.ret;
                while (cur + 1 < static_cast<int>(ends.size()) &&
                       (cur < 0 || consumed > ends[cur]))
                    cur++;
            }
        } else {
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

struct Instr {
    bool ok = false;
    std::string error;
    long long total = -1;               // whole run
    std::vector<long long> phases;      // paint, then each phase, then the rest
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
                        script, dump);
    if (!in.run.ok) {
        in.error = in.run.error;
        return in;
    }
    in.total = 0;
    for (int i = 1; i <= ndumps; i++) {
        const long long t = cg_total(base + "." + std::to_string(i));
        in.phases.push_back(t);
        in.total += t < 0 ? 0 : t;
    }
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

// Inclusive cost of the C library's call of main() in one callgrind file,
// from callgrind_annotate: the program's own work, without the dynamic
// loader's (works for a stripped program too).
long long cg_from_main(const std::string &file)
{
    const std::string annotate = which("callgrind_annotate");
    if (annotate.empty())
        return -1;
    const std::string out = file + ".inclusive";
    const std::string cmd = annotate + " --inclusive=yes '" + file + "' > '" + out + "' 2>/dev/null";
    if (system(cmd.c_str()) != 0)
        return -1;
    std::ifstream f(out);
    std::string line;
    while (std::getline(f, line)) {
        if (line.find("libc_start_call_main") == std::string::npos ||
            line.find("(below main)") == std::string::npos)
            continue;
        std::string digits;
        for (char ch : line) {
            if (isdigit(static_cast<unsigned char>(ch)))
                digits += ch;
            else if (ch != ',' && !digits.empty())
                break;
        }
        return digits.empty() ? -1 : atoll(digits.c_str());
    }
    return -1;
}

// ------------------------------------------------------------ figures

struct Figures {
    std::string name;
    std::string error;
    Calls calls;
    double reads_per_byte = -1;
    long writes_max = -1;
    double writes_mean = -1;
    double writes_per_char = -1, writes_per_move = -1;
    double bytes_per_char = -1, bytes_per_move = -1;
    long paint_bytes = -1, paint_writes = -1;
    std::vector<long> paint_sizes;
    Segment leave;
    double instr_per_key = -1, instr_per_char = -1, instr_per_move = -1;
    long long instr_paint = -1;
    long long instr_paint_main = -1;    // of which from main() on
    long long instr_no_keys = -1;       // start to exit, only the leaving key
    std::vector<std::string> objects;
    std::string session;                // what the script's run wrote
    std::string session_was;            // the same, saved by the last run
    long long repeat_diff = -1;         // paint dump of the two callgrind runs
    long hwm_kb = -1;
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
    const size_t nkeys = nchar + nmove;

    fprintf(stderr, "  %s: system calls (strace)\n", prog.name.c_str());
    const std::string strace = which("strace");
    if (strace.empty()) {
        f.error = "strace not installed";
    } else {
        f.calls = count_calls(prog, full, strace);
        if (!f.calls.ok) {
            f.error = "strace run: " + f.calls.error;
        } else {
            const Calls &c = f.calls;
            f.reads_per_byte = c.input_bytes ? double(c.reads) / c.input_bytes : -1;
            long wsum = 0, cbytes = 0, mbytes = 0, cwrites = 0, mwrites = 0;
            f.writes_max = 0;
            for (size_t i = 0; i < full.size(); i++) {
                const Segment &s = c.keys[i];
                if (full[i].kind == LEAVE) {
                    f.leave = s;
                    continue;
                }
                f.writes_max = std::max(f.writes_max, s.writes);
                wsum += s.writes;
                (full[i].kind == CHAR ? cbytes : mbytes) += s.bytes;
                (full[i].kind == CHAR ? cwrites : mwrites) += s.writes;
            }
            f.writes_per_char = double(cwrites) / nchar;
            f.writes_per_move = double(mwrites) / nmove;
            f.paint_sizes = c.paint.sizes;
            f.writes_mean = double(wsum) / nkeys;
            f.bytes_per_char = double(cbytes) / nchar;
            f.bytes_per_move = double(mbytes) / nmove;
            f.paint_bytes = c.paint.bytes;
            f.paint_writes = c.paint.writes;
        }
    }

    fprintf(stderr, "  %s: instructions (callgrind)\n", prog.name.c_str());
    if (which("valgrind").empty()) {
        if (f.error.empty())
            f.error = "valgrind not installed";
    } else {
        const Instr a = count_instructions(prog, full, prog.name + "-script", true);
        const Instr b = count_instructions(prog, none, prog.name + "-leave", true);
        if (a.total >= 0 && b.total >= 0 && a.run.ok && b.run.ok) {
            f.instr_per_key = double(a.total - b.total) / nkeys;
            f.instr_no_keys = b.total;
            // Dumps: paint, after the first move, after the characters,
            // after the other moves, then the leaving key and the exit.
            if (a.phases.size() == 5) {
                f.instr_paint = a.phases[0];
                f.instr_paint_main = cg_from_main(cfg.out + "/cg-" + prog.name + "-script.1");
                f.instr_per_char = double(a.phases[2]) / nchar;
                f.instr_per_move = double(a.phases[1] + a.phases[3]) / nmove;
            }
            if (b.phases.size() == 2 && a.phases.size() == 5)
                f.repeat_diff = std::llabs(a.phases[0] - b.phases[0]);
            if (!a.ok && f.error.empty())
                f.error = "callgrind: " + a.error;
        } else if (f.error.empty()) {
            f.error = "callgrind run: " + (a.run.ok ? b.error : a.error);
        }
    }

    fprintf(stderr, "  %s: memory and wall time\n", prog.name.c_str());
    const RunResult plain = run_script(prog, {}, full);
    std::ofstream(cfg.out + "/screen-" + prog.name + ".txt") << plain.screen;
    std::vector<double> ms, hwm;
    if (plain.ok) {
        hwm.push_back(double(plain.hwm_kb));
        f.script_seen = plain.screen.find(TYPED) != std::string::npos;
        f.objects = plain.objects;
        f.session = plain.session;
    } else if (f.error.empty()) {
        f.error = "plain run: " + plain.error;
    }
    // Memory after the whole script, in as many runs as there are timed
    // ones; the timed runs leave at once.
    for (int i = 1; i < cfg.runs; i++) {
        const RunResult q = run_script(prog, {}, full);
        if (q.ok)
            hwm.push_back(double(q.hwm_kb));
    }
    for (int i = 0; i < cfg.runs; i++) {
        const RunResult q = run_script(prog, {}, none);
        if (q.ok)
            ms.push_back(q.ready_ms);
    }
    f.hwm_kb = hwm.empty() ? -1 : static_cast<long>(median(hwm));
    f.ready_ms = median(ms);
    return f;
}

// ------------------------------------------------------------ growth

struct Growth {
    std::string label;
    long long instr = -1;        // per key, or to paint
    double per_kb = -1;
    std::string note, error;
};

Program form_bench(const std::string &what, int n)
{
    Program p;
    p.name = "form_bench-" + what + "-" + std::to_string(n);
    p.argv = {rig::bin_dir() + "/form_bench", what, std::to_string(n)};
    p.move = "\t";
    p.leave = "\x05";
    return p;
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
    if (a.ok && b.ok)
        g.instr = (a.total - b.total) / static_cast<long long>(keys.size());
    else
        g.error = a.ok ? b.error : a.error;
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

void row(const char *figure, const std::string &v, const std::string &n, const std::string &d,
         const std::string &r, const char *target = "", const char *met = "")
{
    printf("  %-38s %12s %12s %12s %7s  %-16s %s\n", figure, v.c_str(), n.c_str(), d.c_str(),
           r.c_str(), target, met);
}

const char *met(bool known, bool ok) { return !known ? "unknown" : ok ? "met" : "NOT MET"; }

// A ratio of vorn's figure to ncform's, with its target: at most `most`.
void ratio_row(const char *figure, double v, double n, double d, double most, const char *target,
               int prec = 0)
{
    row(figure, num(v, prec), num(n, prec), num(d, prec), ratio(v, n), target,
        met(v >= 0 && n > 0, v <= most * n));
}

void print_report(const Figures &v, const Figures &N, const Figures *d,
                  const std::vector<Growth> &growth)
{
    const Figures none;
    const Figures &D = d ? *d : none;
    printf("\nvorn beside ncform (ncurses' form library) and dialog --form: the entry form\n");
    printf("(11 fields), TERM=xterm, 80x24 pty; ratios are vorn's figure over ncform's\n");
    printf("script: move to File Name, type 40 characters, 10 more moves, leave\n");
    printf("        (vorn, ncform: TAB moves, ^E leaves; dialog: ^N moves, ESC leaves)\n");
    if (const char *flags = getenv("VBENCH_FLAGS"))
        printf("built with: %s\n", flags);
    for (const Figures *f : {&v, &N, &D})
        if (!f->error.empty())
            printf("%s: %s\n", f->name.c_str(), f->error.c_str());
    printf("\n  %-38s %12s %12s %12s %7s  %-16s %s\n", "figure", "vorn", "ncform", "dialog", "ratio",
           "target", "");
    auto wr = [](const Figures &f) {
        return f.writes_max < 0 ? std::string("n/a")
                                : std::to_string(f.writes_max) + " (" + num(f.writes_mean, 2) + ")";
    };
    row("read calls per input byte", num(v.reads_per_byte, 2), num(N.reads_per_byte, 2),
        num(D.reads_per_byte, 2), ratio(v.reads_per_byte, N.reads_per_byte), "exactly 1",
        met(v.reads_per_byte >= 0, v.reads_per_byte == 1.0));
    row("write calls per key, most (mean)", wr(v), wr(N), wr(D), ratio(v.writes_mean, N.writes_mean),
        "at most 1", met(v.writes_max >= 0, v.writes_max >= 0 && v.writes_max <= 1));
    row("  per typed character (mean)", num(v.writes_per_char, 2), num(N.writes_per_char, 2),
        num(D.writes_per_char, 2), ratio(v.writes_per_char, N.writes_per_char));
    row("  per field move (mean)", num(v.writes_per_move, 2), num(N.writes_per_move, 2),
        num(D.writes_per_move, 2), ratio(v.writes_per_move, N.writes_per_move));
    row("bytes written per typed character", num(v.bytes_per_char, 1), num(N.bytes_per_char, 1),
        num(D.bytes_per_char, 1), ratio(v.bytes_per_char, N.bytes_per_char));
    row("bytes written per field move", num(v.bytes_per_move, 1), num(N.bytes_per_move, 1),
        num(D.bytes_per_move, 1), ratio(v.bytes_per_move, N.bytes_per_move));
    row("first paint: bytes", num(double(v.paint_bytes)), num(double(N.paint_bytes)),
        num(double(D.paint_bytes)), ratio(double(v.paint_bytes), double(N.paint_bytes)));
    row("first paint: write calls", num(double(v.paint_writes)), num(double(N.paint_writes)),
        num(double(D.paint_writes)), ratio(double(v.paint_writes), double(N.paint_writes)), "1",
        met(v.paint_writes >= 0, v.paint_writes == 1));
    // The bytes themselves are the byte-exact tests' business; here the run
    // is compared with the last one in the same directory, so a change to
    // the output path shows beside its figures.
    const char *same = v.session.empty() ? "unknown"
                       : v.session_was.empty() ? "first run"
                       : v.session == v.session_was ? "met" : "NOT MET";
    row("vorn's output, bytes (whole script)", num(double(v.session.size())), "", "", "",
        "as the last run", same);
    ratio_row("instructions per key", v.instr_per_key, N.instr_per_key, D.instr_per_key, 0.1,
              "<= 0.1 x ncform");
    row("  per typed character", num(v.instr_per_char), num(N.instr_per_char), num(D.instr_per_char),
        ratio(v.instr_per_char, N.instr_per_char));
    row("  per field move", num(v.instr_per_move), num(N.instr_per_move), num(D.instr_per_move),
        ratio(v.instr_per_move, N.instr_per_move));
    ratio_row("instructions to first paint", double(v.instr_paint), double(N.instr_paint),
              double(D.instr_paint), 0.4, "<= 0.4 x ncform");
    row("  of which from main() on", num(double(v.instr_paint_main)),
        num(double(N.instr_paint_main)), num(double(D.instr_paint_main)),
        ratio(double(v.instr_paint_main), double(N.instr_paint_main)));
    row("instructions, start to exit, no keys", num(double(v.instr_no_keys)),
        num(double(N.instr_no_keys)), num(double(D.instr_no_keys)),
        ratio(double(v.instr_no_keys), double(N.instr_no_keys)));
    char rss[64];
    snprintf(rss, sizeof rss, "peak resident KiB (median of %d)", cfg.runs);
    ratio_row(rss, double(v.hwm_kb), double(N.hwm_kb), double(D.hwm_kb), 1.0, "<= 1.0 x ncform");
    row("shared objects mapped", num(double(v.objects.size())), num(double(N.objects.size())),
        num(double(D.objects.size())), ratio(double(v.objects.size()), double(N.objects.size())));
    char wall[64];
    snprintf(wall, sizeof wall, "start to first paint, ms (median of %d)", cfg.runs);
    row(wall, num(v.ready_ms, 1), num(N.ready_ms, 1), num(D.ready_ms, 1), ratio(v.ready_ms, N.ready_ms),
        "(shown only)");
    auto list = [](const Figures &f) {
        std::string s;
        for (const std::string &o : f.objects)
            s += (s.empty() ? "" : " ") + o;
        return s.empty() ? std::string("n/a") : s;
    };
    printf("\n  shared objects: vorn %s\n                  ncform %s\n", list(v).c_str(), list(N).c_str());
    auto sizes = [](const Figures &f) {
        std::string s;
        for (long n : f.paint_sizes)
            s += (s.empty() ? "" : " + ") + std::to_string(n);
        return s.empty() ? std::string("n/a") : s;
    };
    printf("  first paint, bytes of each write: vorn %s\n", sizes(v).c_str());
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
        printf("; dialog %ld writes, %ld bytes", D.leave.writes, D.leave.bytes);
    printf("\n");
    printf("  typed text on the screen before leaving: vorn %s, ncform %s, dialog %s\n",
           v.script_seen ? "yes" : "no", N.script_seen ? "yes" : "no",
           d ? (D.script_seen ? "yes" : "no") : "not run");
    printf("  callgrind repeatability (paint of two runs differs by): vorn %s, ncform %s, dialog %s "
           "instructions\n",
           num(double(v.repeat_diff)).c_str(), num(double(N.repeat_diff)).c_str(),
           num(double(D.repeat_diff)).c_str());

    if (growth.empty())
        return;
    printf("\ngrowth (vorn's forms library, form_bench driver, callgrind)\n\n");
    printf("  %-40s %14s %14s  %s\n", "form", "instructions", "per KB", "");
    long long k11 = -1, k1000 = -1;
    double kb1 = -1, kb100 = -1;
    for (const Growth &g : growth) {
        printf("  %-40s %14s %14s  %s%s\n", g.label.c_str(), num(double(g.instr)).c_str(),
               g.per_kb < 0 ? "" : num(g.per_kb).c_str(), g.note.c_str(),
               g.error.empty() ? "" : (" " + g.error).c_str());
        if (g.label == "per key, form of 11 fields") k11 = g.instr;
        if (g.label == "per key, form of 1000 fields") k1000 = g.instr;
        if (g.label == "paint, template of 1 KB") kb1 = g.per_kb;
        if (g.label == "paint, template of 100 KB") kb100 = g.per_kb;
    }
    printf("\n  per key, 1000 fields / 11 fields: %-8s target: flat (at most 1.25)   %s\n",
           ratio(double(k1000), double(k11)).c_str(),
           met(k11 > 0 && k1000 >= 0, double(k1000) <= 1.25 * double(k11)));
    printf("  paint per KB, 100 KB / 1 KB:     %-8s target: linear (0.8 to 1.25)  %s\n",
           ratio(kb100, kb1).c_str(),
           met(kb1 > 0 && kb100 > 0, kb100 >= 0.8 * kb1 && kb100 <= 1.25 * kb1));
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
    fputs("usage: vbench [--out DIR] [--runs N] [--no-dialog] [--no-growth]\n", stderr);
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
    Figures v = measure(entry_form_program("vorn"));
    const std::string saved = cfg.out + "/session-vorn.bytes";
    v.session_was = support::read_file(saved);
    if (!v.session.empty())
        std::ofstream(saved, std::ios::binary) << v.session;
    const Figures n = measure(entry_form_program("ncform"));
    std::optional<Figures> d;
    const std::string dialog = which("dialog");
    if (cfg.dialog && !dialog.empty())
        d = measure(dialog_program(dialog));
    std::vector<Growth> growth;
    if (cfg.growth)
        growth = measure_growth();
    print_report(v, n, d ? &*d : nullptr, growth);
    return 0;
}
