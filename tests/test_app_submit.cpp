// SPDX-License-Identifier: MIT
// The submission after the form, as a user meets it on a pseudo-terminal
// with the recording sendfax (tests/fixtures/sendfax) or a tr that waits
// to be let go (tests/fixtures/waiting): the line shown while sendfax runs
// and the server it names, Ctrl-\ like the other interrupts, the copy under
// the document's own name in a private directory, a document that changes
// while it is copied, alias files that are not regular files, and alias
// names that begin with a letter of the locale.
#include "test_app_form.h"

#include <algorithm>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>

#include "app/vorn.h"
#include "support/locale.h"

using namespace app_test;

namespace {

const std::string handing = "Handing the fax to the fax server";

// The shared run, with a document of one line.
struct Submit : Plain {
    Submit() { write_file(work / "doc.txt", "a page\n"); }
    bool started(const char *marker) const { return fs::exists(work / marker); }
};

// Everything a run leaves: nothing of it still running, the terminal's
// settings back, TMPDIR empty.
void expect_clean(const Submit &s, rig::Pty &p)
{
    EXPECT_TRUE(p.settings_restored()) << p.settings_diff();
    EXPECT_EQ(session_processes(p.pid()), std::set<std::string>())
        << "outlived the program: " << joined(session_processes(p.pid()));
    EXPECT_TRUE(dir_empty(s.tmpdir)) << "a file or directory left in TMPDIR";
}

// While sendfax runs the top line says so and names the server where the
// user's ~/.hylarc or FAXSERVER does; ^C still ends the wait.
TEST(Submission, ALineNamesTheServerWhileSendfaxRuns)
{
    struct Case {
        const char *what;
        const char *hylarc;      // null: none
        const char *faxserver;   // null: unset
        std::string line;
    } cases[] = {
        {"Host and Port", "Host: faxhost\nPort: 4711\n", "elsewhere", handing + " at faxhost:4711 ..."},
        {"quoted Host, keys in any case", "# mine\nhost: \"fax.example\"\nPORT: 4712\n", nullptr,
         handing + " at fax.example:4712 ..."},
        {"Host cleared: FAXSERVER", "Host: \"\"\n", "10.1.2.3:4713", handing + " at 10.1.2.3:4713 ..."},
        // Without a user's setting the system's files or a wrapper decide.
        {"nothing of the user's", nullptr, nullptr, handing + " ..."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Submit s;
        if (c.hylarc)
            write_file(s.home + "/.hylarc", c.hylarc);
        if (c.faxserver)
            s.opt.env["FAXSERVER"] = c.faxserver;
        s.wait_in_sendfax();
        rig::Pty p(s.opt);
        ASSERT_TRUE(accept_form(p, "doc.txt")) << p.screen();
        ASSERT_TRUE(p.wait_for([&] { return s.started("sendfax.started"); })) << p.screen();
        ASSERT_TRUE(p.wait_row(0, c.line)) << p.screen();
        p.type("\x03");
        EXPECT_EQ(p.wait_exit(), 255) << p.screen();
        EXPECT_EQ(p.row(1), "fax not sent.") << p.screen();
        expect_clean(s, p);
    }
}

// Ctrl-\ and SIGQUIT while the filter or sendfax runs end the submission as
// the other interrupts do: nothing sent, "fax not sent.", 255, nothing left.
TEST(Submission, QuitWhileACommandRunsIsAnInterrupt)
{
    struct Case {
        const char *what;
        bool filter;   // held in the filter (else in sendfax)
        bool key;      // Ctrl-\ typed (else SIGQUIT sent to the program)
    } cases[] = {
        {"SIGQUIT in the filter", true, false},
        {"SIGQUIT in sendfax", false, false},
        {"Ctrl-\\ in the filter", true, true},
        {"Ctrl-\\ in sendfax", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Submit s;
        if (c.filter)
            s.wait_in_filter();
        else
            s.wait_in_sendfax();
        rig::Pty p(s.opt);
        ASSERT_TRUE(accept_form(p, "doc.txt")) << p.screen();
        ASSERT_TRUE(p.wait_for([&] { return s.started(c.filter ? "tr.started" : "sendfax.started"); }))
            << p.screen();
        if (c.key)
            p.type("\x1c");
        else
            p.signal(SIGQUIT);
        EXPECT_EQ(p.wait_exit(), 255) << p.screen();
        EXPECT_EQ(last_message(p), "fax not sent.") << p.screen();
        expect_clean(s, p);
        write_file(s.work / "tr.go", "");
        if (c.filter) {
            EXPECT_FALSE(fs::exists(s.work / "sendfax.args")) << "sendfax ran";
        }
    }
}

// The copy sendfax gets has the document's own base name, in a directory
// of the run's own in TMPDIR that only the user can enter; names the shell
// would take apart reach sendfax whole. Both go with the run.
TEST(Submission, TheCopyKeepsTheDocumentsName)
{
    struct Case {
        std::string typed, base;
    } cases[] = {
        {"doc.txt", "doc.txt"},
        {"sub/dir/a b.txt", "a b.txt"},
        {"it's \"$HOME\" `x` \\ ;&.txt", "it's \"$HOME\" `x` \\ ;&.txt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        Submit s;
        fs::create_directories(fs::path(s.work / c.typed).parent_path());
        write_file(s.work / c.typed, "a page\n");
        s.wait_in_sendfax();
        rig::Pty p(s.opt);
        ASSERT_TRUE(form_shown(p)) << p.screen();
        p.type("5551234\t" + c.typed + "\r");
        ASSERT_TRUE(p.wait_for([&] { return s.started("sendfax.started"); })) << p.screen();
        fs::path copy = s.args().back();
        EXPECT_EQ(copy.filename().string(), c.base);
        EXPECT_EQ(copy.parent_path().parent_path().string(), s.tmpdir);
        EXPECT_EQ(copy.parent_path().filename().string().rfind("vorn", 0), 0u) << copy;
        struct stat st;
        ASSERT_EQ(lstat(copy.parent_path().c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        EXPECT_EQ(read_file(s.work / "sendfax.doc"), "a page\n");
        write_file(s.work / "sendfax.go", "");
        EXPECT_EQ(p.wait_exit(), 0) << p.screen();
        expect_clean(s, p);
    }
}

// A document that changes while the filter copies it (held by the waiting
// tr) is not sent: grown a little, grown past what the copy may take,
// cut short, or replaced under its name.
TEST(Submission, DocumentChangedDuringTheCopyIsNotSent)
{
    struct Case {
        const char *what;
        void (*change)(const fs::path &doc);
    } cases[] = {
        {"grown", [](const fs::path &d) { std::ofstream(d, std::ios::app) << "more\n"; }},
        {"grown past the bound",
         [](const fs::path &d) { std::ofstream(d, std::ios::app) << std::string(1 << 20, 'x'); }},
        {"cut short", [](const fs::path &d) { fs::resize_file(d, 2); }},
        {"replaced", [](const fs::path &d) {
             write_file(d.string() + ".new", "a page\n");
             fs::rename(d.string() + ".new", d);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Submit s;
        s.wait_in_filter();
        rig::Pty p(s.opt);
        ASSERT_TRUE(accept_form(p, "doc.txt")) << p.screen();
        ASSERT_TRUE(p.wait_for([&] { return s.started("tr.started"); })) << p.screen();
        c.change(s.work / "doc.txt");
        write_file(s.work / "tr.go", "");
        EXPECT_EQ(p.wait_exit(), 255) << p.screen();
        EXPECT_NE(p.screen().find("doc.txt changed while it was copied\nfax not sent.\n"),
                  std::string::npos)
            << p.screen();
        EXPECT_FALSE(fs::exists(s.work / "sendfax.args")) << "sendfax ran";
        expect_clean(s, p);
    }
}

// The same for a binary document, which the program copies itself: opened,
// then changed, then copied. The copy takes no more than the size the
// document had when it was opened.
TEST(Submission, BinaryDocumentChangedBeforeItsCopyIsNotSent)
{
    WorkDir w;
    const std::string pdf = "%PDF-1.4\n" + std::string(100000, '\x04');
    struct Case {
        const char *what;
        void (*change)(const std::string &doc);
    } cases[] = {
        {"grown", [](const std::string &d) { std::ofstream(d, std::ios::app) << std::string(50000, 'x'); }},
        {"cut short", [](const std::string &d) { fs::resize_file(d, 20); }},
        {"touched", [](const std::string &d) {
             fs::last_write_time(d, fs::last_write_time(d) + std::chrono::seconds(5));
         }},
    };
    setenv("TMPDIR", w.str().c_str(), 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string doc = w / "doc.pdf", record = w / "copied";
        write_file(doc, pdf);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int fd = open_document(doc.c_str());
            c.change(doc);
            char name[512];
            int tmpfd = -1;
            if (fd < 0 || make_tempfile("doc.pdf", name, sizeof name, &tmpfd) != 0)
                _exit(2);
            int r = put_document(fd, doc.c_str(), doc.c_str(), name, tmpfd);
            struct stat st;
            write_file(record, stat(name, &st) == 0 ? std::to_string(st.st_size) : "none");
            _exit(r == -1 ? 0 : 3);   // not exit(): the copy is looked at first
        }
        int st = 0;
        waitpid(pid, &st, 0);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
        EXPECT_LE(std::stoul(read_file(record)), pdf.size());
        for (const auto &e : fs::directory_iterator(w.path))
            if (e.path().filename().string().rfind("vorn", 0) == 0)
                fs::remove_all(e.path());
    }
    unsetenv("TMPDIR");
}

// An alias file that is not a regular file neither holds nor feeds the
// lookup: it is warned about like an unreadable one and taken as absent, so
// the alias is not found and the form comes back saying both.
TEST(Submission, AliasFileThatIsNotARegularFileIsWarnedAbout)
{
    struct Case {
        const char *what;
        void (*make)(const std::string &path);
        std::string warning;
    } cases[] = {
        {"FIFO", [](const std::string &p) { mkfifo(p.c_str(), 0600); }, "a FIFO"},
        {"link to /dev/zero", [](const std::string &p) { fs::create_symlink("/dev/zero", p); },
         "a character device"},
        {"directory", [](const std::string &p) { fs::create_directory(p); }, "a directory"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Submit s;
        c.make(s.home + "/.faxrc");
        rig::Pty p(s.opt);
        ASSERT_TRUE(form_shown(p)) << p.screen();
        p.type("jane\tdoc.txt\r");
        std::string said = "Phone number alias jane not found: can't open ~/.faxrc: " + c.warning +
                           ", not a regular file";
        EXPECT_TRUE(p.wait_row(0, said.substr(0, 79))) << p.screen();   // the status line holds 79
        ASSERT_TRUE(p.wait_idle());
        p.type("\x05");
        EXPECT_EQ(p.wait_exit(), 0) << p.screen();
        EXPECT_FALSE(fs::exists(s.work / "sendfax.args")) << "sendfax ran";
        expect_clean(s, p);
    }
}

// A name that begins with a letter of the user's locale is an alias too.
TEST(Submission, AliasNamesBeginWithAnyLetterOfTheLocale)
{
    struct Case {
        const char *what;
        std::map<std::string, std::string> env;
        std::string faxrc, typed, number;
    } cases[] = {
        {"UTF-8", {{"LC_ALL", "C.UTF-8"}}, "\xc3\x98rsted 5558888\n\xc3\x84rzte 5557777\n",
         "\xc3\x98rsted", "5558888"},
        {"UTF-8, second line", {{"LC_ALL", "C.UTF-8"}}, "\xc3\x98rsted 5558888\n\xc3\x84rzte 5557777\n",
         "\xc3\x84rzte", "5557777"},
        {"ISO-8859-1", support::latin1_locale(), "\xd8rsted 5558888\n\xc4rzte 5557777\n", "\xc4rzte",
         "5557777"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.env.empty())
            GTEST_SKIP() << "no ISO-8859-1 locale: localedef could not make en_US.ISO-8859-1 in the "
                            "build's locale directory (it needs the locales package)";
        Submit s;
        for (const auto &[k, v] : c.env)
            s.opt.env[k] = v;
        write_file(s.home + "/.faxrc", c.faxrc);
        rig::Pty p(s.opt);
        ASSERT_TRUE(form_shown(p)) << p.screen();
        p.type(c.typed + "\tdoc.txt\r");
        EXPECT_EQ(p.wait_exit(), 0) << p.screen();
        std::vector<std::string> a = s.args();
        ASSERT_GE(a.size(), 2u) << p.screen();
        EXPECT_EQ(a[a.size() - 2], c.number);
        expect_clean(s, p);
    }
}

// File Name takes a path far longer than its 50 cells: typed, moved in,
// corrected (overtyped and, inserting, a left-out character put in), it
// reaches sendfax exactly.
TEST(Submission, ALongPathScrollsInFileName)
{
    Submit s;
    const std::string path = std::string(100, 'd') + "/" + std::string(100, 'e') + "/" +
                             std::string(90, 'f') + "/doc.txt";
    ASSERT_EQ(path.size(), 300u);
    fs::create_directories(s.work / fs::path(path).parent_path());
    write_file(s.work / path, "a long way\n");
    std::string typed = path;
    typed[150] = 'X';           // a typing error
    typed.erase(250, 1);        // a character left out
    auto times = [](const char *k, int n) {
        std::string r;
        for (int i = 0; i < n; i++)
            r += k;
        return r;
    };
    const char *left = "\x1b[D", *insert = "\x1b[2~", *end = "\x1bOF";
    rig::Pty p(s.opt);
    ASSERT_TRUE(form_shown(p)) << p.screen();
    p.type("5551234\t" + typed);
    ASSERT_TRUE(p.wait_idle());
    EXPECT_NE(p.screen().find("<" + std::string(40, 'f') + "/doc.txt"), std::string::npos) << p.screen();
    p.type(times(left, 299) + end + times(left, 49) + insert + path.substr(250, 1) + insert +
           times(left, 101) + path.substr(150, 1));
    ASSERT_TRUE(p.wait_idle());
    p.type("\r");
    EXPECT_EQ(p.wait_exit(), 0) << p.screen();
    const std::vector<std::string> a = s.args();
    const auto i = std::find(a.begin(), a.end(), "-i");
    ASSERT_NE(i, a.end()) << p.screen();
    ASSERT_NE(i + 1, a.end());
    EXPECT_EQ(i[1], path);
    EXPECT_EQ(read_file(s.work / "sendfax.doc"), "a long way\n");
    expect_clean(s, p);
}

}  // namespace
