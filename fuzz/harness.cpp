// SPDX-License-Identifier: MIT
// harness.cpp - shared set-up of the fuzz targets (see harness.h).
#include "fuzz/harness.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fuzz {

namespace {

// Gives the fuzz targets a repeatable environment: a temporary directory of known files, a
// terminal description filled from fixed strings, and typed input delivered through a pipe on
// descriptor 0. setup() does its one-time work on the first call and reloads the terminal strings
// on each call, so what one input changed in fm does not reach the next. A target then queues its
// bytes with feed(), or through Deferred when some must arrive only once the form sleeps for a
// key. A fatal template error leaves as the exception thrown here.
[[noreturn]] void throw_fatal(int how)
{
    throw FormFatal{how};
}

// Empty until setup() has made the directory; a path built from fixed_dir() before that would
// start at the root.
std::string g_dir;

void make_file(const std::string &path, const char *text)
{
    FILE *f = fopen(path.c_str(), "w");
    if (!f) {
        perror(path.c_str());
        abort();
    }
    fputs(text, f);
    fclose(f);
}

// Capability slot order of fm_t: output markers, then key strings.
struct Cap {
    char *fm_t::*slot;
    // Must not be null, since put() measures it with strlen; an empty string marks an absent key.
    const char *text;
};

}  // namespace

const std::string &fixed_dir() { return g_dir; }

void load_fm(KeySet keys)
{
    static const char long_key[] =
        "\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;20;21;22~";
    const Cap out[] = {
        {&fm_t::cl, "<CL>"}, {&fm_t::cd, "<CD>"}, {&fm_t::ce, "<EL>"},
        {&fm_t::cm, "<%p1%d;%p2%d>"},
        {&fm_t::mb, "<MB>"}, {&fm_t::md, "<MD>"}, {&fm_t::mr, "<MR>"}, {&fm_t::me, "<ME>"},
        {&fm_t::nd, "<ND>"}, {&fm_t::se, "<SE>"}, {&fm_t::so, "<SO>"}, {&fm_t::ue, "<UE>"},
        {&fm_t::us, "<US>"}, {&fm_t::dl, "<DL>"},
        {&fm_t::CE, "<CE>"}, {&fm_t::CS, "<CS>"}, {&fm_t::WE, "<WE>"}, {&fm_t::WS, "<WS>"},
    };
    Cap in[] = {
        {&fm_t::kd, "\x1b[B"}, {&fm_t::kl, "\x1b[D"}, {&fm_t::kr, "\x1b[C"},
        {&fm_t::ku, "\x1b[A"}, {&fm_t::k1, "\x1bOP"}, {&fm_t::k2, "\x1bOQ"},
        {&fm_t::k3, "\x1bOR"}, {&fm_t::k4, "\x1bOS"}, {&fm_t::kh, "\x1b[H"},
        {&fm_t::kC, "\x1b[G"}, {&fm_t::kN, "\x1b[6~"}, {&fm_t::kP, "\x1b[5~"},
        {&fm_t::khlp, "\x1b[28~"},
        {&fm_t::kD, "\x1b[3~"}, {&fm_t::kB, "\x1b[Z"}, {&fm_t::kend, "\x1b[F"},
        {&fm_t::kI, "\x1b[2~"},
        {&fm_t::BE, "<BE>"}, {&fm_t::BD, "<BD>"}, {&fm_t::PS, "\x1b[200~"}, {&fm_t::PE, "\x1b[201~"},
    };
    // The cases edit entries by position, so reordering the table above changes which keys they
    // hit: index 12 is khlp, and KEYS_SPARSE blanks everything from index 9, kC, through PE.
    switch (keys) {
    case KEYS_ANSI:
        break;
    case KEYS_LF_DOWN:          // a one-byte key string that is also a plain key
        in[0].text = "\n";
        in[1].text = "\x1b[B";  // later duplicate of down: never recognised
        break;
    case KEYS_SPARSE:           // optional keys absent, no paste
        for (size_t k = 9; k < sizeof in / sizeof in[0]; k++)
            in[k].text = "";
        break;
    case KEYS_LONG:             // longer than the decoder's attempt buffer
        in[12].text = long_key;
        break;
    case KEYS_COUNT:
        break;
    }
    memset(&fm, 0, sizeof fm);
    static char empty[] = "";
    for (size_t i = 0; i < fm_ncaps; i++)   // a slot without a marker is empty, never null
        fm.*fm_caps[i].slot = empty;
    size_t used = 0;
    auto put = [&](const Cap &c) {
        // Counts the NUL: "<CL>" takes 5 bytes, so the string after it starts at offset 5.
        size_t n = strlen(c.text) + 1;
        if (used + n > sizeof fm.area)
            abort();
        memcpy(fm.area + used, c.text, n);
        fm.*(c.slot) = fm.area + used;
        used += n;
    };
    for (const Cap &c : out)
        put(c);
    for (const Cap &c : in)
        put(c);
}

void setup(KeySet keys)
{
    static bool done = false;
    if (!done) {
        done = true;
        if (!freopen("/dev/null", "w", stdout))
            abort();
        // Static because stdio goes on using the buffer after setvbuf returns.
        static char obuf[1 << 16];
        setvbuf(stdout, obuf, _IOFBF, sizeof obuf);
        form_fatal_hook = throw_fatal;

        // A fixed directory: what the directory-list examples use, plus an
        // alias file. Templates reach it as $FUZZDIR or $HOME.
        char tmpl[] = "/tmp/vorn-fuzz-XXXXXX";
        if (!mkdtemp(tmpl))
            abort();
        g_dir = tmpl;
        for (const char *name : {"a.ps", "b.txt", ".x.ps", "ps", "c.ps",
                                 "a-rather-long-document-name-for-width.ps"})
            make_file(g_dir + "/" + name, "x\n");
        make_file(g_dir + "/.faxrc", "jane 5551234\n");
        if (mkdir((g_dir + "/empty").c_str(), 0700) != 0)
            abort();
        setenv("FUZZDIR", g_dir.c_str(), 1);
        setenv("HOME", g_dir.c_str(), 1);
        // The directory is removed when the fuzzer ends.
        static std::string rm = "rm -rf '" + g_dir + "'";
        // Registered after rm was constructed, so at exit it runs before rm is destroyed.
        atexit([] { if (system(rm.c_str()) != 0) {} });
    }
    load_fm(keys);
}

// ------------------------------------------------------------------ Args

std::vector<std::string_view> Args::lines(std::string_view script)
{
    // The views point into the script's own bytes, which must outlive them. Blank lines are
    // dropped and do not count towards the limit of 64.
    std::vector<std::string_view> out;
    while (!script.empty() && out.size() < 64) {
        size_t nl = script.find('\n');
        std::string_view line = script.substr(0, nl);
        script = nl == std::string_view::npos ? std::string_view{} : script.substr(nl + 1);
        if (!line.empty())
            out.push_back(line);
    }
    return out;
}

// The pipe is filled before anyone reads it, so n must stay within the pipe's capacity or write()
// blocks for good.
void feed(const void *bytes, size_t n)
{
    int p[2];
    if (pipe(p) != 0)
        abort();
    const char *b = static_cast<const char *>(bytes);
    while (n > 0) {
        ssize_t w = write(p[1], b, n);
        if (w <= 0)
            abort();
        b += w;
        n -= static_cast<size_t>(w);
    }
    close(p[1]);
    // Replacing descriptor 0 also drops the read end of an earlier pipe, along with any bytes left
    // unread in it.
    if (dup2(p[0], STDIN_FILENO) < 0)
        abort();
    close(p[0]);
}

namespace {

void write_all(int fd, const char *b, size_t n)
{
    while (n > 0) {
        ssize_t w = write(fd, b, n);
        if (w <= 0)
            abort();
        b += w;
        n -= static_cast<size_t>(w);
    }
}

// Whether thread `tid` sleeps in a ppoll without a time limit (the key
// wait) while descriptor 0 holds nothing.
bool waits_for_key(pid_t tid)
{
    const std::string task = "/proc/self/task/" + std::to_string(tid);
    char call[256] = "";
    int fd = open((task + "/syscall").c_str(), O_RDONLY | O_CLOEXEC);
    ssize_t n = fd >= 0 ? read(fd, call, sizeof call - 1) : -1;
    if (fd >= 0)
        close(fd);
    if (n <= 0)
        return false;
    call[n] = '\0';
    // "271 fds nfds timeout ...": ppoll's number on x86-64, a null timeout.
    unsigned long nr = 0, fds = 0, nfds = 0, timeout = 1;
    // For a thread that is not blocked the file holds the word "running", so sscanf converts
    // nothing and the answer is no.
    if (sscanf(call, "%lu %lx %lx %lx", &nr, &fds, &nfds, &timeout) != 4 || nr != 271 || timeout != 0)
        return false;
    int waiting = 0;
    // Bytes still in the pipe mean the reader is about to wake, so the sleep seen above does not
    // count.
    return ioctl(STDIN_FILENO, FIONREAD, &waiting) == 0 && waiting == 0;
}

}  // namespace

Deferred::Deferred(const void *bytes, size_t n, std::string then) : then_(std::move(then))
{
    int p[2];
    if (pipe(p) != 0)
        abort();
    write_all(p[1], static_cast<const char *>(bytes), n);
    if (dup2(p[0], STDIN_FILENO) < 0)
        abort();
    close(p[0]);
    // Stays open so that a drained pipe makes the reader sleep instead of reporting end of input.
    write_end_ = p[1];
    // follow() watches this thread, so the object must be constructed on the one that runs the
    // form.
    reader_ = static_cast<pid_t>(syscall(SYS_gettid));
    helper_ = std::thread([this] { follow(); });
}

void Deferred::follow()
{
    while (!done_.load()) {
        if (waits_for_key(reader_)) {
            write_all(write_end_, then_.data(), then_.size());
            close(write_end_);   // then the end of input, as feed() has it
            write_end_ = -1;
            break;
        }
        usleep(20);
    }
}

Deferred::~Deferred()
{
    // Stops the helper when the form ended without sleeping for a key. Only after the join may
    // write_end_ be read here, as the helper changes it.
    done_.store(true);
    helper_.join();
    if (write_end_ >= 0)
        close(write_end_);
}

void drain_read_ahead()
{
    // Keys the decoder has already read would otherwise leak into the next input. The filler lets
    // a half-read sequence finish without meeting end of input, which would end the program.
    if (getKchar_cnt() > 0) {
        std::string x(200, 'x');
        feed(x.data(), x.size());
        while (getKchar_cnt() > 0)
            getKchar();
    }
}

}  // namespace fuzz
