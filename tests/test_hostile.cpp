// SPDX-License-Identifier: MIT
// Hostile inputs, end to end: vorn on a pseudo-terminal with a recording
// sendfax (tests/fixtures/sendfax) first on PATH. Each case states the one
// outcome it expects: a storm of random keys, a 100 MB document full of
// Ctrl-D bytes, alias files that are huge or binary, an overlong HOME, a
// TMPDIR and a document name full of quotes, shell-special characters in
// every field, and SIGINT/SIGTERM at random moments of whole runs; and the
// library's own hostile forms: templates and presets at the edges of its
// buffers, run through the form driver, where the sanitizer build catches
// any read or write past them.
//
// "No other command runs" is checked with canaries: the typed texts carry
// commands that would create files in the working directory, and after the
// run that directory holds only what the run itself was meant to leave.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "rig/rig.h"
#include "support/workdir.h"

namespace fs = std::filesystem;

namespace {

// ------------------------------------------------------------ helpers

// A fresh directory for one case, removed with the object.
struct Work {
    support::WorkDir work{"vorn-hostile"};
    fs::path dir = work.path;
    Work()
    {
        fs::create_directories(dir / "bin");
        fs::create_directories(dir / "cwd");
        fs::create_directories(dir / "home");
        // The recording sendfax, or a wrapper around it (install_wrapper).
        fs::create_symlink(rig::source_dir() + "/tests/fixtures/sendfax", dir / "bin" / "sendfax");
    }
    Work(const Work &) = delete;
    Work &operator=(const Work &) = delete;

    fs::path cwd() const { return dir / "cwd"; }
    fs::path home() const { return dir / "home"; }

    // sendfax becomes a script that runs `before` and then the fixture.
    void install_wrapper(const std::string &before) const
    {
        fs::path s = dir / "bin" / "sendfax";
        fs::remove(s);
        std::ofstream(s) << "#!/bin/sh\n" << before << "\nexec '" << rig::source_dir()
                         << "/tests/fixtures/sendfax' \"$@\"\n";
        fs::permissions(s, fs::perms::owner_all);
    }

    rig::Options options() const
    {
        rig::Options o;
        o.argv = {"vorn"};
        o.term = "xterm";   // a real entry, so the screen reads back as shown
        o.cwd = cwd().string();
        o.env["PATH"] = (dir / "bin").string() + ":/usr/bin:/bin";
        o.env["HOME"] = home().string();
        return o;
    }
};

using support::read_file;
using support::split_nul;
using support::write_file;

// The entry form's values, in field order.
struct Form {
    std::string phone, file, to, company, subject, when;
    bool notify = false;
    std::string comment[4];
};

// Keys that fill the form from blank and accept it: each field's text, TAB
// to the next, CR at the end.
std::string keys_for(const Form &f)
{
    std::string k = f.phone + "\t" + f.file + "\t" + f.to + "\t" + f.company + "\t" +
                    f.subject + "\t" + f.when + "\t" + (f.notify ? "y" : "") + "\t";
    for (int i = 0; i < 4; i++)
        k += f.comment[i] + (i < 3 ? "\t" : "");
    return k + "\r";
}

// The arguments sendfax must receive for an accepted form (the temporary
// file's name, always last, is not part of this), the phone number given
// as resolved.
std::vector<std::string> expected_args(const Form &f, const std::string &number)
{
    std::vector<std::string> v;
    if (!f.when.empty())
        v.insert(v.end(), {"-a", f.when});
    std::string joined;
    for (int i = 0; i < 4; i++)
        if (!f.comment[i].empty())
            joined += (i > 0 ? " " : "") + f.comment[i];
    if (!joined.empty())
        v.insert(v.end(), {"-c", joined});
    if (!f.subject.empty())
        v.insert(v.end(), {"-r", f.subject});
    if (!f.company.empty())
        v.insert(v.end(), {"-x", f.company});
    v.push_back(f.notify ? "-R" : "-D");
    if (f.to.empty() && f.company.empty() && f.subject.empty() && joined.empty())
        v.push_back("-n");
    v.insert(v.end(), {"-i", f.file});
    v.insert(v.end(), {"-d", f.to.empty() ? number : f.to + "@" + number});
    return v;
}

// What one run left behind.
struct Outcome {
    int status = -1;
    bool restored = false;
    std::string screen;
    bool sent = false;                 // sendfax was called
    std::vector<std::string> args;     // its arguments, the temporary file's name last
};

// Waits for the form, types `keys`, and collects the outcome.
Outcome run_form(const Work &w, const rig::Options &o, const std::string &keys,
                 int timeout_ms = 60000)
{
    Outcome r;
    rig::Pty pty(o);
    if (!pty.wait_text("Transmit Telefax")) {
        ADD_FAILURE() << "the form did not appear:\n" << pty.screen();
        return r;
    }
    pty.type(keys);
    r.status = pty.wait_exit(timeout_ms);
    r.screen = pty.screen();
    r.restored = pty.settings_restored();
    fs::path args = w.cwd() / "sendfax.args";
    if (fs::exists(args)) {
        r.sent = true;
        r.args = split_nul(read_file(args));
    }
    return r;
}

// The files in dir other than the ones named.
std::vector<std::string> extra_files(const fs::path &dir, const std::set<std::string> &allowed)
{
    std::vector<std::string> extra;
    for (const auto &e : fs::directory_iterator(dir)) {
        std::string n = e.path().filename().string();
        if (!allowed.count(n))
            extra.push_back(n);
    }
    return extra;
}

// Files the program's temporary-file scheme would have made in dir.
std::vector<std::string> temp_files(const fs::path &dir)
{
    std::vector<std::string> v;
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(dir, ec)) {
        std::string n = e.path().filename().string();
        if (n.rfind("vorn", 0) == 0)
            v.push_back(n);
    }
    return v;
}

// A name that needs no quoting in the shell.
bool plain_name(const std::string &s)
{
    return !s.empty() && s.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                             "0123456789_./+-") == std::string::npos;
}

// Every character the shell gives a meaning to somewhere, and a blank.
const std::string kSpecial = "`~!@#$%^&*()-_=+[]{}\\|;:'\",<.>/? ";

// -------------------------------------------------- a storm of keys

// Bytes that would end the form or stop the terminal: ^C (interrupt), ^E
// (leave), LF and CR (accept), ^Q and ^S (flow control), ^Z (suspend),
// ^\ (quit). Compared on the low seven bits: form mode strips the eighth.
bool ends_or_stops(unsigned char b)
{
    switch (b & 0x7f) {
    case 3: case 5: case 10: case 13: case 17: case 19: case 26: case 28:
        return true;
    default:
        return false;
    }
}

TEST(HostileStorm, RandomBytesAndEscapeSequencesThenTheFormStillAnswers)
{
    std::mt19937 rng(20261224);
    // xterm's key strings, some cut short, among plain bytes.
    const std::vector<std::string> seqs = {
        "\x1b[A", "\x1b[B", "\x1b[C", "\x1b[D", "\x1bOP", "\x1bOQ", "\x1bOR", "\x1bOS",
        "\x1bOA", "\x1bOB", "\x1b[6~", "\x1b[5~", "\x1b[28~", "\x1b", "\x1b[", "\x1b[2", "\x1bO",
        "\x1b[28", "\x1b[1;5A", "\x1b]0;title\x07", "\x1bP", "\x1b\x1b[",
    };
    std::string storm;
    while (storm.size() < 100000) {
        if (rng() % 8 == 0) {
            storm += seqs[rng() % seqs.size()];
        } else {
            unsigned char b = static_cast<unsigned char>(rng());
            if (!ends_or_stops(b))
                storm += static_cast<char>(b);
        }
    }
    storm.resize(100000);
    // The home key (ESC O H on this terminal; ESC [ H too, to be safe) would
    // leave the form: break every occurrence, as seen after the eighth bit
    // is stripped.
    for (size_t i = 0; i + 2 < storm.size(); i++) {
        char b1 = storm[i + 1] & 0x7f;
        if ((storm[i] & 0x7f) == 0x1b && (b1 == '[' || b1 == 'O') && (storm[i + 2] & 0x7f) == 'H')
            storm[i + 2] = 'h';
    }

    Work w;
    rig::Pty pty(w.options());
    ASSERT_TRUE(pty.wait_text("Transmit Telefax")) << pty.screen();
    pty.type(storm);
    ASSERT_TRUE(pty.wait_idle(60000)) << "vorn did not settle after the storm";
    EXPECT_EQ(pty.wait_exit(0), -1) << "vorn ended during the storm:\n" << pty.screen();
    EXPECT_NE(pty.row(1).find("Transmit Telefax"), std::string::npos) << pty.screen();
    EXPECT_NE(pty.screen().find("Phone Number"), std::string::npos) << pty.screen();

    // A lone ESC may still be waiting for its next byte; ^E then comes as
    // that byte, vorn waits for a key again, and ^E comes once more.
    pty.type("\x05");
    if (pty.wait_idle())
        pty.type("\x05");
    EXPECT_TRUE(pty.wait_text("No fax sent.")) << pty.screen();
    EXPECT_EQ(pty.wait_exit(), 0);
    EXPECT_TRUE(pty.settings_restored()) << pty.settings_diff();
    EXPECT_FALSE(fs::exists(w.cwd() / "sendfax.args"));
}

// ------------------------------------------- a 100 MB document

// The document: random bytes, a quarter of them Ctrl-D. The same generator,
// run again, gives what the filtered copy must hold. (xorshift: cheap even
// in an unoptimised build, for 100 million bytes twice.)
struct DocStream {
    uint64_t x;
    explicit DocStream(uint64_t seed) : x(seed * 0x9e3779b97f4a7c15ull + 1) {}
    char next()
    {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return (x & 3) == 0 ? '\x04' : static_cast<char>(x >> 24);
    }
};

TEST(HostileDocument, HundredMegabytesWithCtrlDFilteredExactlyInBoundedMemory)
{
    constexpr size_t kSize = 100u << 20;
    constexpr uint64_t kSeed = 4;
    Work w;
    {
        std::ofstream f(w.cwd() / "big.doc", std::ios::binary);
        DocStream d(kSeed);
        std::string block(1 << 20, '\0');
        for (size_t done = 0; done < kSize; done += block.size()) {
            for (char &c : block)
                c = d.next();
            f.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
        ASSERT_TRUE(f.good());
    }
    // Records vorn's peak resident memory while sendfax runs (sh -c may
    // stand between the two), then hands over to the recording fixture.
    w.install_wrapper(
        "p=$PPID\n"
        "[ \"$(cat /proc/$p/comm)\" = sh ] && p=$(awk '/^PPid:/ {print $2}' /proc/$p/status)\n"
        "awk '/^VmHWM:/ {print $2}' /proc/$p/status > vorn.hwm");

    Form f;
    f.phone = "5551234";
    f.file = "big.doc";
    Outcome r = run_form(w, w.options(), keys_for(f), 120000);
    ASSERT_EQ(r.status, 0) << r.screen;
    ASSERT_TRUE(r.sent);

    // The copy sendfax got: the document with exactly its Ctrl-D bytes gone.
    std::ifstream got(w.cwd() / "sendfax.doc", std::ios::binary);
    DocStream d(kSeed);
    std::string block(1 << 20, '\0');
    size_t expect_len = 0, mismatch = SIZE_MAX, pos = 0, have = 0;
    bool short_copy = false;
    for (size_t done = 0; done < kSize; done++) {
        char c = d.next();
        if (c == '\x04')
            continue;
        expect_len++;
        if (short_copy || mismatch != SIZE_MAX)
            continue;
        if (pos == have) {
            got.read(block.data(), static_cast<std::streamsize>(block.size()));
            have = static_cast<size_t>(got.gcount());
            pos = 0;
            if (have == 0) {
                short_copy = true;
                continue;
            }
        }
        if (block[pos++] != c)
            mismatch = expect_len - 1;
    }
    EXPECT_EQ(mismatch, SIZE_MAX) << "the filtered copy differs at byte " << mismatch;
    EXPECT_EQ(fs::file_size(w.cwd() / "sendfax.doc"), expect_len);

    // The document went through the filter, never through vorn's memory:
    // its peak stays a small fraction of the document's size (a few MB in
    // practice, with or without the sanitizers).
    long hwm_kb = std::stol("0" + read_file(w.cwd() / "vorn.hwm"));
    EXPECT_GT(hwm_kb, 0);
    EXPECT_LT(hwm_kb, static_cast<long>(kSize / 1024 / 4))
        << "vorn's peak memory, in kB, while sending a 100 MB document";
    ASSERT_FALSE(r.args.empty());
    EXPECT_FALSE(fs::exists(r.args.back())) << "temporary file left: " << r.args.back();
    EXPECT_TRUE(r.restored);
}

// ---------------------------------------------------- alias files

struct AliasCase {
    const char *what;
    std::function<std::string()> file;   // the ~/.faxrc contents before the last line
};

TEST(HostileAlias, HugeAndBinaryFilesStillFindTheNameOnTheLastLine)
{
    std::mt19937 rng(1995);
    auto noise = [&](size_t n, bool newlines) {
        std::string s(n, '\0');
        for (char &c : s) {
            c = static_cast<char>(rng());
            if (!newlines && c == '\n')
                c = ' ';
        }
        return s;
    };
    const AliasCase cases[] = {
        {"100 000 lines", [&] {
             std::string s;
             for (int i = 0; i < 100000; i++)
                 s += "name" + std::to_string(i) + " " + std::to_string(5550000 + i) + " remark\n";
             return s;
         }},
        {"lines of 10 000 characters", [&] {
             std::string s;
             for (int i = 0; i < 40; i++)
                 s += "long" + std::string(10000, static_cast<char>('a' + i % 26)) + " 1\n";
             return s;
         }},
        {"NUL bytes", [&] {
             std::string s;
             for (int i = 0; i < 2000; i++)
                 s += std::string("x\0zelda 999 \0\0\n\0zelda 998\n", 26);
             return s;
         }},
        {"binary noise", [&] { return noise(1 << 20, true) + "\n"; }},
        {"binary noise without line ends", [&] { return noise(300000, false) + "\n"; }},
    };
    for (const AliasCase &c : cases) {
        SCOPED_TRACE(c.what);
        Work w;
        write_file(w.home() / ".faxrc", c.file() + "zelda 5551234 the last line\n");
        Form f;
        f.phone = "zelda";
        f.file = "doc";
        write_file(w.cwd() / "doc", "page\n");
        Outcome r = run_form(w, w.options(), keys_for(f));
        EXPECT_EQ(r.status, 0) << r.screen;
        ASSERT_TRUE(r.sent) << r.screen;
        ASSERT_FALSE(r.args.empty());
        std::vector<std::string> got(r.args.begin(), r.args.end() - 1);
        EXPECT_EQ(got, expected_args(f, "5551234"));
        EXPECT_TRUE(r.restored);
    }
}

// ------------------------------------------------- the environment

TEST(HostileEnvironment, HomeOfFourThousandCharacters)
{
    Work w;
    // A real directory: the only thing wrong with it is its length.
    fs::path home = w.dir;
    while (home.string().size() < 3790)
        home /= std::string(200, 'h');
    home /= std::string(4000 - home.string().size() - 1, 'g');
    ASSERT_EQ(home.string().size(), 4000u);
    fs::create_directories(home);
    write_file(home / ".faxrc", "zelda 5551234\n");
    write_file(w.cwd() / "doc", "page\n");
    rig::Options o = w.options();
    o.env["HOME"] = home.string();

    // A number needs no alias file: sent as typed.
    Form f;
    f.phone = "5550000";
    f.file = "doc";
    Outcome r = run_form(w, o, keys_for(f));
    EXPECT_EQ(r.status, 0) << r.screen;
    ASSERT_TRUE(r.sent);
    EXPECT_TRUE(r.restored);

    // A name: the user file's path does not fit its buffer, so the file
    // counts as one that cannot be opened and the alias is not found: the
    // form comes back (its message: test_app_accept.cpp), and is left.
    fs::remove(w.cwd() / "sendfax.args");
    f.phone = "zelda";
    r = run_form(w, o, keys_for(f) + "\x05");
    EXPECT_EQ(r.status, 0) << r.screen;
    EXPECT_NE(r.screen.find("No fax sent."), std::string::npos) << r.screen;
    EXPECT_FALSE(r.sent);
    EXPECT_TRUE(r.restored);
}

// TMPDIR values the shell would read differently, or that cannot hold the
// file: a name that needs quoting is never used (the file goes to /tmp); a
// directory that is not there fails the run before any command.
TEST(HostileEnvironment, TmpdirWithBlanksQuotesOrNoRoom)
{
    struct Case {
        const char *what;
        std::string dir;     // under the case's directory; "" for the literal
        std::string literal;
        bool sent;
    };
    const Case cases[] = {
        {"blanks, quotes, $ and backquotes", "tmp dir 'with' \"quotes\" $X `y`", "", true},
        {"a semicolon and a newline", "t;touch c1\nx", "", true},
        {"a relative path", "", "tmp", true},
        {"longer than the name buffer", "", "/" + std::string(250, 't'), true},
        {"a directory that is not there", "", "/nonexistent/vorn/tmp", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Work w;
        fs::path odd = c.dir.empty() ? fs::path(c.literal) : w.dir / c.dir;
        if (!c.dir.empty())
            fs::create_directories(odd);
        write_file(w.cwd() / "doc", std::string("a\x04" "b\x04\x04" "c", 6));
        rig::Options o = w.options();
        o.env["TMPDIR"] = odd.string();
        Form f;
        f.phone = "5551234";
        f.file = "doc";
        Outcome r = run_form(w, o, keys_for(f));
        EXPECT_TRUE(r.restored);
        if (!c.sent) {
            EXPECT_EQ(r.status, 255) << r.screen;
            EXPECT_NE(r.screen.find("fax not sent."), std::string::npos) << r.screen;
            EXPECT_FALSE(r.sent);
            continue;
        }
        EXPECT_EQ(r.status, 0) << r.screen;
        ASSERT_TRUE(r.sent) << r.screen;
        ASSERT_FALSE(r.args.empty());
        std::vector<std::string> got(r.args.begin(), r.args.end() - 1);
        EXPECT_EQ(got, expected_args(f, "5551234"));
        // The temporary file's name needs no quoting, and it is gone.
        EXPECT_TRUE(plain_name(r.args.back())) << r.args.back();
        EXPECT_FALSE(fs::exists(r.args.back()));
        EXPECT_EQ(read_file(w.cwd() / "sendfax.doc"), "abc");
        if (!c.dir.empty()) {
            EXPECT_TRUE(fs::is_empty(odd));
        }
        EXPECT_EQ(extra_files(w.cwd(), {"doc", "sendfax.args", "sendfax.doc"}),
                  std::vector<std::string>{});
    }
}

TEST(HostileEnvironment, DocumentNameWithQuotesDollarBackquotesAndBlanks)
{
    Work w;
    const std::string name = "my \"doc\" $HOME `touch c1` 'x' $(touch c2) \\ end";
    write_file(w.cwd() / name, std::string("one\x04two\x04", 8));
    Form f;
    f.phone = "5551234";
    f.file = name;
    Outcome r = run_form(w, w.options(), keys_for(f));
    EXPECT_EQ(r.status, 0) << r.screen;
    ASSERT_TRUE(r.sent) << r.screen;
    std::vector<std::string> got(r.args.begin(), r.args.end() - 1);
    EXPECT_EQ(got, expected_args(f, "5551234"));
    EXPECT_EQ(read_file(w.cwd() / "sendfax.doc"), "onetwo");
    EXPECT_EQ(extra_files(w.cwd(), {name, "sendfax.args", "sendfax.doc"}),
              std::vector<std::string>{});
}

// ------------------------------------ shell-special characters

TEST(HostileShell, EverySpecialCharacterInEveryFieldReachesSendfaxUnchanged)
{
    const std::string plain = kSpecial.substr(0, kSpecial.size() - 1);   // no blank
    std::string no_slash = plain;
    no_slash.erase(no_slash.find('/'), 1);
    // Commands that, run by any shell, would leave a file behind.
    const std::string canaries[] = {
        "$(touch c1)`touch c2`;touch c3|touch c4", "';touch c5;'\"&&touch c6||\"",
        "\\\";touch c7;\\\"$(touch c8)", ">c9 <c9 2>c10 &touch c11&",
    };
    // Runs: every field holds every special character (the five-character
    // time field a slice per run), then fields hold the canaries.
    const size_t runs = (kSpecial.size() + 4) / 5;
    for (size_t k = 0; k < runs + 4; k++) {
        SCOPED_TRACE("run " + std::to_string(k));
        Work w;
        Form f;
        bool canary = k >= runs;
        const std::string &c = canary ? canaries[k - runs] : kSpecial;
        std::string when = canary ? "$(>q)" : kSpecial.substr(5 * k, 5);
        // A blank at either end of the time value would be trimmed.
        if (!when.empty() && when.back() == ' ')
            when.back() = '!';
        f.when = when;
        // The phone number starts with a digit (no alias) and has no blank.
        f.phone = "5" + (canary ? std::string("$(touch${IFS}p)") : plain.substr(16 * (k % 2), 16));
        f.file = canary ? "d$(touch c12)`touch c13`" : "doc " + no_slash;
        f.to = c;
        f.company = c.substr(0, 39);
        f.subject = std::string(c.rbegin(), c.rend()).substr(0, 39);
        for (int i = 0; i < 4; i++)
            f.comment[i] = c + std::to_string(i);
        f.notify = k % 2;
        // Blanks at either end of a value are not the shell's business (the
        // form drops leading ones, the program trailing ones): none has one.
        for (std::string *s : {&f.to, &f.company, &f.subject}) {
            if (!s->empty() && s->back() == ' ')
                s->back() = '.';
            if (!s->empty() && s->front() == ' ')
                s->front() = '.';
        }
        // An '@' in To would change the number dialled: it is refused.
        std::replace(f.to.begin(), f.to.end(), '@', '.');
        write_file(w.cwd() / f.file, "page\x04\n");

        Outcome r = run_form(w, w.options(), keys_for(f));
        EXPECT_EQ(r.status, 0) << r.screen;
        ASSERT_TRUE(r.sent) << r.screen;
        ASSERT_FALSE(r.args.empty());
        std::vector<std::string> got(r.args.begin(), r.args.end() - 1);
        EXPECT_EQ(got, expected_args(f, f.phone));
        EXPECT_EQ(read_file(w.cwd() / "sendfax.doc"), "page\n");
        EXPECT_EQ(extra_files(w.cwd(), {f.file, "sendfax.args", "sendfax.doc"}),
                  std::vector<std::string>{});
        EXPECT_TRUE(r.restored);
    }
}

TEST(HostileShell, AliasValueWithShellSpecialCharactersReachesSendfaxUnchanged)
{
    // An alias value is one word: everything but blanks is allowed in it.
    const std::string values[] = {
        "555`touch${IFS}c1`$(touch${IFS}c2);touch${IFS}c3|&<>",
        "555\\\"';*?[]~#!{}()=+%^@,.:/-_",
        "555$HOME\\$(id)\"$(touch${IFS}c4)\"",
    };
    for (const std::string &v : values) {
        SCOPED_TRACE(v);
        Work w;
        write_file(w.home() / ".faxrc", "zelda " + v + " remark\n");
        write_file(w.cwd() / "doc", "page\n");
        Form f;
        f.phone = "zelda";
        f.file = "doc";
        f.to = "Zelda";
        Outcome r = run_form(w, w.options(), keys_for(f));
        EXPECT_EQ(r.status, 0) << r.screen;
        ASSERT_TRUE(r.sent) << r.screen;
        std::vector<std::string> got(r.args.begin(), r.args.end() - 1);
        EXPECT_EQ(got, expected_args(f, v));
        EXPECT_EQ(extra_files(w.cwd(), {"doc", "sendfax.args", "sendfax.doc"}),
                  std::vector<std::string>{});
    }
}

// ------------------------------------------------------- signals

enum Phase { PAINTING, TYPING, FILTERING, SENDING, PHASES };
const char *const kPhaseName[] = {"painting", "typing", "filtering", "while sendfax runs"};

// 200 moments in all: ten shards of twenty whole runs, each run signalled
// once at a moment drawn from the shard's own generator.
class HostileSignals : public ::testing::TestWithParam<int> {};

TEST_P(HostileSignals, EndCleanlyAtRandomMoments)
{
    std::mt19937 rng(static_cast<unsigned>(7919 * GetParam() + 1));
    Work w;
    {
        // Large enough that the filter takes a little while.
        std::string doc(4u << 20, 'x');
        for (size_t i = 0; i < doc.size(); i += 1 + rng() % 7)
            doc[i] = '\x04';
        write_file(w.cwd() / "doc", doc);
    }
    const fs::path tmp = w.dir / "tmp";
    fs::create_directories(tmp);
    Form f;
    f.phone = "5551234";
    f.file = "doc";
    f.to = "Somebody";
    f.comment[0] = "a comment line that takes a while to type";
    const std::string keys = keys_for(f);

    for (int moment = 0; moment < 20; moment++) {
        Phase phase = static_cast<Phase>(rng() % PHASES);
        int sig = rng() % 2 ? SIGINT : SIGTERM;
        // How the signal comes: to vorn alone, to its whole process group
        // (the commands it runs too), or, for SIGINT, from the keyboard.
        int route = static_cast<int>(rng() % 3);
        int delay_us = static_cast<int>(rng() % (phase == SENDING ? 20000 : 3000));
        SCOPED_TRACE(std::string(kPhaseName[phase]) + ", " + (sig == SIGINT ? "SIGINT" : "SIGTERM") +
                     ", route " + std::to_string(route) + ", " + std::to_string(delay_us) +
                     " us, moment " + std::to_string(moment));
        for (const char *n : {"sendfax.args", "sendfax.doc", "sendfax.started"})
            fs::remove(w.cwd() / n);

        rig::Options o = w.options();
        o.env["TMPDIR"] = tmp.string();
        if (phase == SENDING)
            o.env["SENDFAX_WAIT"] = "1";
        rig::Pty pty(o);
        auto send = [&] {
            if (route == 2 && sig == SIGINT)
                pty.type("\x03");
            else if (route == 1)
                kill(-pty.pid(), sig);
            else
                pty.signal(sig);
        };
        switch (phase) {
        case PAINTING:
            ASSERT_TRUE(pty.wait_for([&] { return !pty.raw().empty(); }));
            usleep(static_cast<useconds_t>(delay_us));
            send();
            break;
        case TYPING:
            ASSERT_TRUE(pty.wait_text("Transmit Telefax"));
            pty.type(keys.substr(0, keys.size() - 1));
            usleep(static_cast<useconds_t>(delay_us));
            send();
            break;
        case FILTERING:
            ASSERT_TRUE(pty.wait_text("Transmit Telefax"));
            pty.type(keys);
            usleep(static_cast<useconds_t>(delay_us));
            send();
            break;
        case SENDING:
            ASSERT_TRUE(pty.wait_text("Transmit Telefax"));
            pty.type(keys);
            ASSERT_TRUE(pty.wait_for([&] { return fs::exists(w.cwd() / "sendfax.started"); }))
                << pty.screen();
            usleep(static_cast<useconds_t>(delay_us));
            send();
            break;
        case PHASES:
            break;
        }
        int status = pty.wait_exit();
        std::string screen = pty.screen();
        // Whatever the commands left running (the waiting sendfax) goes too.
        kill(-pty.pid(), SIGKILL);

        ASSERT_NE(status, -1) << "no end within 20 s (deadlock?)\n" << screen;
        // At the form an interrupt ends the run with 0, nothing sent; once
        // sendfax runs it ends the submission, which then was not made.
        if (phase == PAINTING || phase == TYPING) {
            EXPECT_EQ(status, 0) << screen;
        } else if (phase == SENDING) {
            EXPECT_EQ(status, 255) << screen;
        }
        EXPECT_TRUE(status == 0 || status == 255) << "status " << status << "\n" << screen;
        if (status == 255) {
            EXPECT_NE(screen.find("fax not sent."), std::string::npos) << screen;
        }
        EXPECT_TRUE(pty.settings_restored()) << pty.settings_diff();
        EXPECT_EQ(temp_files(tmp), std::vector<std::string>{});
        if (HasFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(Hostile, HostileSignals, ::testing::Range(0, 10));

// An interrupt typed while typed-ahead keys are still being read: the
// terminal throws the unread keys away, so the key reader must not be left
// waiting for input with the signal held off.
TEST(HostileSignalsTyped, InterruptAmidTypedAheadKeysEndsTheRun)
{
    Work w;
    Form f;
    f.phone = "5551234";
    f.to = "Somebody";
    f.comment[0] = "a comment line that takes a while to type";
    const std::string keys = keys_for(f);
    std::mt19937 rng(5);
    for (int i = 0; i < 200; i++) {
        SCOPED_TRACE("run " + std::to_string(i));
        rig::Pty pty(w.options());
        ASSERT_TRUE(pty.wait_text("Transmit Telefax"));
        pty.type(keys.substr(0, keys.size() - 1));
        usleep(static_cast<useconds_t>(rng() % 1000));
        pty.type("\x03");
        ASSERT_EQ(pty.wait_exit(), 0) << pty.screen();
        EXPECT_TRUE(pty.settings_restored()) << pty.settings_diff();
    }
}

// ------------------------------------------------------ hostile forms

// One form at an edge of the library's buffers: the template and its
// arguments (the words of support/argscript.h), the keys typed once the
// form waits, and what the driver records after the call. Each case ends
// normally and the record is exact; under the sanitizer build an overrun
// ends the driver with a report instead.
struct HostileForm {
    const char *name;
    std::vector<std::string> words;
    std::string keys;
    std::string record;   // the driver's "out" file
    std::map<std::string, std::string> env{};
};

std::string utf8_run(const char *ch, int n)
{
    std::string s;
    for (int i = 0; i < n; i++)
        s += ch;
    return s;
}

TEST(HostileForms, EdgesOfTheBuffersEndNormally)
{
    const std::string a70(70, 'a'), a79(79, 'a'), name127(127, 'V');
    support::WorkDir dir("vorn-hostile");
    support::write_file(dir / "one.ps", "");
    const std::map<std::string, std::string> utf8{{"LC_ALL", "C.UTF-8"}};
    const HostileForm cases[] = {
        {"read-only item of 70 characters before a field",
         {"@3;1;RO %#[" + a70 + ",b] end@5;1;%5s", "I0", "c8:"}, "ab\r",
         "round=1\nresult=0\nI0\nc[ab   ] 5\n"},
        {"read-only item of 79 characters", {"@3;1;%#[" + a79 + "]@5;1;%5s", "I0", "c8:"}, "x\r",
         "round=1\nresult=0\nI0\nc[x    ] 5\n"},
        {"surrogate in a preset UTF-8 value", {"%*10s", "c16:ab\xed\xa0\x80" "cd"}, "\r",
         "round=1\nresult=0\nc[ab        ] 10\n", utf8},
        {"directory list named by a variable of 127 letters",
         {"%{$" + name127 + "/*.ps}", "c16:"}, "\r", "round=1\nresult=0\nc[one.ps] 6\n",
         {{name127, dir.str()}}},
        {"open list cleared after a long UTF-8 preset",
         {"@3;1;Open %*5(ab,cd)", "c100:" + utf8_run("\xc3\xa9", 40)}, "\x15" "cd\r",
         "round=1\nresult=0\nc[CD] 2\n", utf8},
        {"open list preset filling its array, a character cut at the array's end",
         {"@3;1;Open %*5(ab,cd)", "c6:abc\xc3\xa9\xc3"}, "\r", "round=1\nresult=0\nc[ABC\xc3\xa9] 5\n", utf8},
    };
    for (const HostileForm &c : cases) {
        SCOPED_TRACE(c.name);
        rig::Options o;
        o.argv = {"formdrv"};
        o.argv.insert(o.argv.end(), c.words.begin(), c.words.end());
        o.term = "ansi-site";
        o.env = c.env;
        rig::Pty p(o);
        EXPECT_TRUE(p.wait_idle()) << p.screen();
        p.type(c.keys);
        EXPECT_EQ(p.wait_exit(), 0) << p.screen();
        EXPECT_EQ(read_file(p.cwd() + "/out"), c.record) << p.screen();
    }
}

}  // namespace
