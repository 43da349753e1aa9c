// SPDX-License-Identifier: MIT
// test_app_form.h - what the entry program's pty tests share: filling the
// entry form from a table row, a private working directory, a run of the
// program there with the recording sendfax (Plain, and Traced), the shell
// command lines the program ran and the files it created (read from a trace
// of its system calls), so a test can check that none is left behind.
#ifndef TESTS_TEST_APP_FORM_H
#define TESTS_TEST_APP_FORM_H

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "rig/rig.h"
#include "support/workdir.h"

namespace app_test {

namespace fs = std::filesystem;

// What the user types into the eleven fields.
struct Form {
    std::string phone{}, file{}, to{}, company{}, subject{}, when{};
    bool yes = false;   // notify after each attempt
    std::array<std::string, 4> comments{};
};

// Keys that fill the form from its first field and accept it: TAB between
// fields, 'y' selects "yes" in the notify list, CR accepts.
inline std::string keys(const Form &f)
{
    std::string k;
    for (const std::string *s : {&f.phone, &f.file, &f.to, &f.company, &f.subject, &f.when})
        k += *s + "\t";
    k += f.yes ? "y\t" : "\t";
    for (const std::string &c : f.comments)
        k += c + "\t";
    k.back() = '\r';
    return k;
}

// The program's working directory, and the files in it.
using support::read_file;
using support::split_nul;
using support::WorkDir;
using support::write_file;

inline const std::string fixtures = rig::source_dir() + "/tests/fixtures";

// The document: Ctrl-D bytes in it, which the filter removes.
inline const std::string doc_text = "page one\x04\nline two\x04\x04 end\n\x04";
inline const std::string doc_clean = "page one\nline two end\n";

// A run of the program in a work directory of its own: the document doc.txt
// holding `doc`, a HOME and a TMPDIR there, the recording sendfax
// (tests/fixtures) first on PATH. The temporary file's name comes from
// TMPDIR while it exists, or from sendfax's record.
struct Plain {
    WorkDir work;
    std::string home = work / "home";
    std::string tmpdir = work / "tmp";
    rig::Options opt;

    explicit Plain(const std::string &doc = doc_text)
    {
        fs::create_directory(home);
        fs::create_directory(tmpdir);
        write_file(work / "doc.txt", doc);
        opt.argv = {"vorn"};
        opt.term = "xterm";
        opt.cwd = work.path.string();
        opt.env["HOME"] = home;
        opt.env["TMPDIR"] = tmpdir;
        opt.env["PATH"] = fixtures + ":/usr/bin:/bin";
    }
    // The submission waits at its start until the test lets it go: in the
    // filter (a tr that waits for the file tr.go) or in the recording
    // sendfax (for sendfax.go).
    void wait_in_filter() { opt.env["PATH"] = fixtures + "/waiting:" + fixtures + ":/usr/bin:/bin"; }
    void wait_in_sendfax() { opt.env["SENDFAX_WAIT"] = "1"; }
    std::vector<std::string> args() const { return split_nul(read_file(work / "sendfax.args")); }
    std::string only_temp_file() const
    {
        std::string name;
        for (const auto &e : fs::directory_iterator(tmpdir))
            name = e.path().string();
        return name;
    }
};

// Whether vorn's form came and waits for its first key.
inline bool form_shown(rig::Pty &p)
{
    return p.wait_text("Transmit Telefax") && p.wait_idle();
}

// Fills the form with a phone number and the document and accepts it,
// once the form is there; false when it never was.
inline bool accept_form(rig::Pty &p, const std::string &doc)
{
    if (!form_shown(p))
        return false;
    p.type("5551234\t" + doc + "\r");
    return true;
}

// The last row of the screen that holds anything.
inline std::string last_message(const rig::Pty &p)
{
    for (int r = 23; r >= 0; r--)
        if (!p.row(r).empty())
            return p.row(r);
    return "";
}

inline bool dir_empty(const std::string &dir)
{
    std::error_code ec;
    return fs::is_directory(dir, ec) && fs::is_empty(dir, ec);
}

// ---------------------------------------------------------------- tracing

inline bool have_strace() { return access("/usr/bin/strace", X_OK) == 0; }

// The program (the tests' own build unless another is named) run under
// strace, which records every execve, open and stat in `log` with each string
// byte in hex. Leak checking cannot work under ptrace, so it is off for
// these runs only.
inline rig::Options traced(const std::string &log, const std::string &program = rig::guest_dir() + "/vorn")
{
    rig::Options o;
    o.argv = {"/usr/bin/strace", "-f", "-qq", "-xx", "-s", "8192", "-e", "trace=execve,open,openat,creat,stat,newfstatat",
              "-e", "signal=none", "-o", log, program};
    const char *a = getenv("ASAN_OPTIONS");
    o.env["ASAN_OPTIONS"] = std::string(a ? a : "") + (a && *a ? ":" : "") + "detect_leaks=0";
    return o;
}

// Parses one "\x.." string of the trace at s[i] (on the opening quote).
inline bool hex_string(const std::string &s, size_t &i, std::string &out)
{
    if (i >= s.size() || s[i] != '"')
        return false;
    out.clear();
    for (i++; i < s.size() && s[i] != '"'; i += 4) {
        if (s.compare(i, 2, "\\x") != 0 || i + 4 > s.size())
            return false;
        out += static_cast<char>(std::stoi(s.substr(i + 2, 2), nullptr, 16));
    }
    if (i >= s.size())
        return false;
    i++;
    return true;
}

// The command lines handed to /bin/sh -c, in the order they were run.
inline std::vector<std::string> shell_commands(const std::string &log)
{
    std::vector<std::string> cmds;
    std::istringstream in(read_file(log));
    std::string line;
    while (std::getline(in, line)) {
        size_t i = line.find("execve(");
        if (i == std::string::npos)
            continue;
        i += 7;
        std::string path;
        if (!hex_string(line, i, path) || path != "/bin/sh" || line.compare(i, 3, ", [") != 0)
            continue;
        i += 3;
        std::vector<std::string> argv;
        std::string a;
        while (hex_string(line, i, a)) {
            argv.push_back(a);
            if (line.compare(i, 2, ", ") != 0)
                break;
            i += 2;
        }
        if (argv.size() == 3 && argv[1] == "-c")
            cmds.push_back(argv[2]);
    }
    return cmds;
}

// Replaces every "@TMP@" with the temporary file's name.
inline std::string with_tmp(std::string s, const std::string &tmp)
{
    for (size_t i; (i = s.find("@TMP@")) != std::string::npos;)
        s.replace(i, 5, tmp);
    return s;
}

// A path as the command lines carry it: one double-quoted shell word, the
// characters special there escaped with a backslash.
inline std::string quoted_word(const std::string &path)
{
    std::string w = "\"";
    for (char c : path) {
        if (strchr("`\\$\"", c) != nullptr)
            w += '\\';
        w += c;
    }
    return w + "\"";
}

// The path a quoted_word() holds.
inline std::string unquoted_word(const std::string &word)
{
    std::string p;
    for (size_t i = 1; i + 1 < word.size(); i++)
        p += word[i] == '\\' ? word[++i] : word[i];
    return p;
}

// Every file the program and its commands opened (with `stats`, also every
// file they looked at with stat), in order: the path as given, and the rest
// of the call (the flags, the result).
struct Opened {
    std::string path, rest;
    bool stat = false;
    bool created() const { return rest.find("O_CREAT") != std::string::npos; }
};

inline std::vector<Opened> opened_files(const std::string &log, bool stats = false)
{
    std::vector<Opened> files;
    std::istringstream in(read_file(log));
    std::string line;
    while (std::getline(in, line)) {
        size_t i = std::string::npos;
        const char *found = nullptr;
        for (const char *call : {"openat(", "open(", "creat(", "newfstatat(", "stat("})
            if ((i = line.find(call)) != std::string::npos) {
                found = call;
                break;
            }
        const bool is_stat = found != nullptr && strstr(found, "stat") != nullptr;
        if (is_stat && !stats)
            continue;
        if (i == std::string::npos)
            continue;
        i = line.find('"', i);
        Opened o;
        if (i == std::string::npos || !hex_string(line, i, o.path))
            continue;
        o.rest = (std::string(found) == "creat(" ? "O_CREAT " : "") + line.substr(i);
        o.stat = is_stat;
        files.push_back(o);
    }
    return files;
}

// Files the program and its commands created (opened with O_CREAT), as
// absolute paths; relative names are taken in `cwd`, where every process of
// a run works.
inline std::set<std::string> created_files(const std::string &log, const std::string &cwd)
{
    std::set<std::string> files;
    for (const Opened &o : opened_files(log))
        if (o.created())
            files.insert(o.path[0] == '/' ? o.path : cwd + "/" + o.path);
    return files;
}

// Of those, the ones still there, other than devices and the records that
// the recording sendfax leaves in the working directory on purpose.
inline std::set<std::string> left_behind(const std::string &log, const std::string &cwd)
{
    std::set<std::string> left;
    for (const std::string &f : created_files(log, cwd)) {
        if (f.rfind("/dev/", 0) == 0)
            continue;
        if (f == cwd + "/sendfax.args" || f == cwd + "/sendfax.doc" || f == cwd + "/sendfax.started")
            continue;
        if (access(f.c_str(), F_OK) == 0)
            left.insert(f);
    }
    return left;
}

// The processes of session sid still there (zombies too), as "pid (name)".
// A program started as a session leader by the rig has its own session, so
// once it has ended and been reaped, anything left in it outlived the run.
// `starter` (the shell that started the program) and its own children are
// left out: nothing of the run is its child once the program has ended.
inline std::set<std::string> session_processes(pid_t sid, pid_t starter = 0)
{
    std::set<std::string> found;
    std::error_code ec;
    for (const auto &e : fs::directory_iterator("/proc", ec)) {
        std::string pid = e.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos || std::stol(pid) == starter)
            continue;
        std::string stat = read_file("/proc/" + pid + "/stat");
        size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        // After "(name)": state, ppid, pgrp, session.
        std::istringstream rest(stat.substr(close + 1));
        std::string state;
        long ppid = 0, pgrp = 0, session = 0;
        rest >> state >> ppid >> pgrp >> session;
        if (session == sid && (starter == 0 || ppid != starter))
            found.insert(pid + " " + stat.substr(stat.find('('), close - stat.find('(') + 1));
    }
    return found;
}

// The first child of `pid` (the program a shell started), 0 if none yet.
inline pid_t first_child(pid_t pid)
{
    const std::string task = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid);
    pid_t child = 0;
    std::istringstream(read_file(task + "/children")) >> child;
    return child;
}

// ---------------------------------------------------------------- runs


// The same run traced, for a form outside the table, with the common checks.
struct Traced : Plain {
    std::string log = work / "trace";

    explicit Traced(const std::string &program = rig::guest_dir() + "/vorn")
    {
        rig::Options t = traced(log, program);
        opt.argv = t.argv;
        opt.env.insert(t.env.begin(), t.env.end());
    }
    std::vector<std::string> commands() const { return shell_commands(log); }
    std::set<std::string> left() const { return left_behind(log, work.path.string()); }
};

#define NEED_STRACE()                                                                   \
    if (!have_strace())                                                                 \
    GTEST_SKIP() << "strace is not installed: the command lines cannot be observed"

inline std::string joined(const std::set<std::string> &s)
{
    std::string r;
    for (const std::string &x : s)
        r += x + " ";
    return r;
}

// Names for the tests of a parameterised table: each case's name with the
// characters a test name cannot hold turned into '_'.
template <class Cases>
auto case_names(Cases cases)
{
    return [cases](const testing::TestParamInfo<size_t> &i) {
        std::string n = cases()[i.param].name;
        for (char &ch : n)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    };
}

}  // namespace app_test

#endif
