// SPDX-License-Identifier: MIT
// test_form.h - what the form interaction tests share: starting formdrv on
// the pty, reading back what the caller's variables received, and the key
// strings of the two terminals the tests use.
#ifndef TESTS_TEST_FORM_H
#define TESTS_TEST_FORM_H

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "rig/rig.h"
#include "support/workdir.h"

namespace formtest {

// Keys as both "ansi-site" (xterm, arrows rewritten to ESC [) and "marker"
// decode them; home and the function keys differ and are given per terminal.
constexpr const char *UP = "\x1b[A";
constexpr const char *DOWN = "\x1b[B";
constexpr const char *RIGHT = "\x1b[C";
constexpr const char *LEFT = "\x1b[D";
constexpr const char *CTRL_E = "\x05";
constexpr const char *CTRL_U = "\x15";

struct TermKeys {
    const char *home, *f1, *f2, *f3, *f4, *pgup, *pgdn;
};
constexpr TermKeys XTERM_KEYS = {"\x1bOH", "\x1bOP", "\x1bOQ", "\x1bOR", "\x1bOS", "\x1b[5~", "\x1b[6~"};
constexpr TermKeys MARKER_KEYS = {"\x1b[H", "\x1bOP", "\x1bOQ", "\x1bOR", "\x1bOS", "\x1b[5~", "\x1b[6~"};
constexpr const char *MARKER_CLEAR = "\x1b[G";
constexpr const char *MARKER_HELP = "\x1b[28~";

// The banner texts as the user sees them.
constexpr const char *BANNER_ESC =
    "CR-Accept  ^E-Cancel  HOME  ^U-Clear  Arrows/TAB/BS|Cursor/Next/Prev";
constexpr const char *BANNER_NOESC = "CR-Accept  ^U-Clear  Arrows/TAB/BS|Cursor/Next/Prev";

inline rig::Options drv(std::vector<std::string> args, const std::string &term = "ansi-site",
                        std::map<std::string, std::string> env = {})
{
    rig::Options o;
    o.argv = {"formdrv"};
    o.argv.insert(o.argv.end(), args.begin(), args.end());
    o.term = term;
    o.env = std::move(env);
    return o;
}

// What the driver recorded: "round=N", "result=R" and one line per
// variable, appended after every putform call.
inline std::string out_of(const rig::Pty &p)
{
    return support::read_file(p.cwd() + "/out");
}

// The record of one round as out_of() returns it.
inline std::string rec(int result, const std::vector<std::string> &vars, int round = 1)
{
    std::string s = "round=" + std::to_string(round) + "\nresult=" + std::to_string(result) + "\n";
    for (const std::string &v : vars)
        s += v + "\n";
    return s;
}

// "c[text] len" as the driver writes a char array.
inline std::string str(const std::string &text)
{
    return "c[" + text + "] " + std::to_string(text.size());
}

// Starts the driver and waits until the form waits for its first key.
inline bool ready(rig::Pty &p)
{
    return p.wait_idle();
}

// Types keys into a form and waits until it waits again (or has ended).
inline bool keys(rig::Pty &p, const std::string &k)
{
    p.type(k);
    return p.wait_idle();
}

// Runs a form to its end: starts it, types `k` once it waits (no keys: a
// form that ends by itself) and waits for the exit; the record of what the
// variables received.
inline std::string run(const rig::Options &o, const std::string &k)
{
    rig::Pty p(o);
    if (!k.empty()) {
        EXPECT_TRUE(ready(p)) << p.screen();
        p.type(k);
    }
    int st = p.wait_exit();
    EXPECT_EQ(st, 0) << p.screen();
    return out_of(p);
}

inline size_t count(const std::string &s, const std::string &what)
{
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1))
        n++;
    return n;
}

// What a strace log of the driver's reads of descriptor 0 and writes to 1
// shows: how many keys it read, and the most writes between the reads of
// two keys. With `whole_characters` (a log written with -xx) the rest of a
// UTF-8 character is read as part of its key. A log of every system call
// also shows how many each key cost: `calls` holds, for every wait for a
// key (a ppoll without a timeout) that another followed, the calls from it
// up to the next.
struct KeyWrites {
    int keys = 0, worst = 0;
    std::vector<int> calls;
};
inline KeyWrites writes_per_key(std::istream &log, bool whole_characters = false)
{
    KeyWrites r;
    int writes = 0, calls = -1;
    for (std::string line; std::getline(log, line);) {
        // "[pid] name(...": a system call, not a signal or an exit.
        size_t name = line.find_first_not_of("0123456789 ");
        size_t paren = line.find('(');
        if (name == std::string::npos || paren == std::string::npos ||
            line.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_", name) != paren)
            continue;
        if (line.compare(name, 6, "ppoll(") == 0 && line.find(", NULL,") != std::string::npos) {
            if (calls >= 0)
                r.calls.push_back(calls);
            calls = 0;
        }
        if (calls >= 0)
            calls++;
        size_t at = line.find("read(0, ");
        if (at != std::string::npos) {
            if (line.find("= 1") == std::string::npos)
                continue;
            if (whole_characters && line.compare(at + 8, 3, "\"\\x") == 0) {
                int b = std::stoi(line.substr(at + 11, 2), nullptr, 16);
                if (b >= 0x80 && b <= 0xbf)
                    continue;
            }
            if (r.keys++ > 0)
                r.worst = std::max(r.worst, writes);
            writes = 0;
        } else if (line.find("write(1,") != std::string::npos) {
            writes++;
        }
    }
    return r;
}

}  // namespace formtest

#endif
