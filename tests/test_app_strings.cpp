// SPDX-License-Identifier: MIT
// The entry program's own routines, called directly: the white-space
// trimming and the escaping of the values, the temporary file, the
// runner of the shell commands, and the document put through the filter.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/vorn.h"
#include "support/workdir.h"

namespace {

std::string apply(void (*f)(char *), const std::string &in)
{
    char buf[64];
    snprintf(buf, sizeof buf, "%s", in.c_str());
    f(buf);
    return buf;
}

TEST(Trim, LeadingAndTrailingWhiteSpace)
{
    struct Case {
        const char *in, *leading, *trailing;
    } cases[] = {
        {"", "", ""},
        {"   ", "", ""},
        {"555", "555", "555"},
        {" \t\n\v\f\r555", "555", " \t\n\v\f\r555"},
        {"555 \t\n\v\f\r", "555 \t\n\v\f\r", "555"},
        {"  555 123  ", "555 123  ", "  555 123"},
        {" 5 ", "5 ", " 5"},   // a single blank at either end
        {"a\x01", "a\x01", "a\x01"},   // control characters are not white space
    };
    for (const Case &c : cases) {
        EXPECT_EQ(apply(truncate_leading, c.in), c.leading) << '"' << c.in << '"';
        EXPECT_EQ(apply(truncate_trailing, c.in), c.trailing) << '"' << c.in << '"';
    }
}

TEST(QuoteQuotes, EscapesTheFourSpecialCharacters)
{
    struct Case {
        const char *in, *out;
    } cases[] = {
        {"", ""},
        {"plain text; |&<>()'*?~!", "plain text; |&<>()'*?~!"},
        {"\"", "\\\""},
        {"$HOME", "\\$HOME"},
        {"`id`", "\\`id\\`"},
        {"a\\b", "a\\\\b"},
        {"\\\\", "\\\\\\\\"},   // each backslash escaped once, never again
        {"\"$`\\", "\\\"\\$\\`\\\\"},
        {"end\\", "end\\\\"},
    };
    for (const Case &c : cases) {
        char buf[64];
        snprintf(buf, sizeof buf, "%s", c.in);
        EXPECT_EQ(quote_quotes(buf, sizeof buf), 0) << c.in;
        EXPECT_STREQ(buf, c.out) << c.in;
    }
}

TEST(QuoteQuotes, RefusesWhatDoesNotFitAndLeavesItUnchanged)
{
    // "a$b" becomes "a\$b": 4 characters and the NUL need 5 bytes.
    char buf[8] = "a$b";
    EXPECT_EQ(quote_quotes(buf, 4), -1);
    EXPECT_STREQ(buf, "a$b");
    EXPECT_EQ(quote_quotes(buf, 5), 0);
    EXPECT_STREQ(buf, "a\\$b");

    // A field's full width of specials fits its buffer of twice the width + 1.
    char phone[64];
    memset(phone, '"', 29);
    phone[29] = '\0';
    EXPECT_EQ(quote_quotes(phone, 59), 0);
    EXPECT_EQ(strlen(phone), 58u);
    EXPECT_EQ(strspn(phone, "\\\""), 58u);
}

// Runs `body` in a child process (signal dispositions and exit hooks of the
// test program stay untouched) and returns its exit code.
template <class F>
int in_child(F body)
{
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        body();
        _exit(0);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

TEST(TempFile, DirectoryFromTmpdirOnlyWhenPlain)
{
    struct Case {
        const char *tmpdir;   // null: unset
        const char *dir;
    } cases[] = {
        {nullptr, "/tmp"},
        {"/var/tmp", "/var/tmp"},
        {"/a-b_c.d/e+f/0", "/a-b_c.d/e+f/0"},
        {"", "/tmp"},
        {"relative/dir", "/tmp"},
        {"/with space", "/tmp"},
        {"/semi;colon", "/tmp"},
        {"/dollar$x", "/tmp"},
        {"/quote'", "/tmp"},
        {"/star*", "/tmp"},
        {"/tilde~", "/tmp"},
        {"/new\nline", "/tmp"},
    };
    const char *saved = getenv("TMPDIR");
    std::string keep = saved ? saved : "";
    for (const Case &c : cases) {
        if (c.tmpdir)
            setenv("TMPDIR", c.tmpdir, 1);
        else
            unsetenv("TMPDIR");
        EXPECT_STREQ(tempfile_dir(), c.dir) << (c.tmpdir ? c.tmpdir : "(unset)");
    }
    std::string at_limit = "/" + std::string(199, 'd');
    setenv("TMPDIR", at_limit.c_str(), 1);
    EXPECT_EQ(tempfile_dir(), at_limit);
    std::string over = at_limit + "d";
    setenv("TMPDIR", over.c_str(), 1);
    EXPECT_STREQ(tempfile_dir(), "/tmp");
    if (saved)
        setenv("TMPDIR", keep.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

// The copy's name joins the directory, "vorn" and six characters (the
// run's own directory) and the document's base name with one slash each,
// whether TMPDIR ends in a slash or not.
TEST(TempFile, OneSlashBetweenTheDirectoryAndTheName)
{
    support::WorkDir dir("tempfiletest");
    const char *saved = getenv("TMPDIR");
    std::string keep = saved ? saved : "";
    for (const std::string &tmpdir : {dir.str(), dir.str() + "/"}) {
        SCOPED_TRACE(tmpdir);
        setenv("TMPDIR", tmpdir.c_str(), 1);
        const std::string want = dir.str() + "/vorn";
        int code = in_child([&] {
            char name[256];
            if (make_tempfile("my doc.pdf", name, sizeof name) != 0)
                _exit(2);
            _exit(strncmp(name, want.c_str(), want.size()) == 0 &&
                          std::string(name).substr(want.size() + 6) == "/my doc.pdf"
                      ? 0 : 3);
        });
        EXPECT_EQ(code, 0);
    }
    if (saved)
        setenv("TMPDIR", keep.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

TEST(TempFile, CreatedPrivateAndRemovedAtExit)
{
    char dir[] = "/tmp/tempfiletest.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string record = std::string(dir) + "/name";
    setenv("TMPDIR", dir, 1);

    // Created in a directory of its own in TMPDIR (mode 0700), mode 0600,
    // empty; both gone once the process exits.
    int code = in_child([&] {
        char name[256];
        if (make_tempfile("doc.txt", name, sizeof name) != 0)
            _exit(2);
        FILE *f = fopen(record.c_str(), "w");
        fputs(name, f);
        fclose(f);
        struct stat st;
        if (stat(name, &st) != 0 || (st.st_mode & 0777) != 0600 || st.st_size != 0)
            _exit(3);
        if (strncmp(name, dir, strlen(dir)) != 0 || strncmp(name + strlen(dir), "/vorn", 5) != 0)
            _exit(4);
        std::string parent = std::filesystem::path(name).parent_path();
        if (stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || (st.st_mode & 0777) != 0700)
            _exit(6);
        exit(5);   // through the exit hooks
    });
    EXPECT_EQ(code, 5);
    char name[256] = "";
    FILE *f = fopen(record.c_str(), "r");
    ASSERT_NE(f, nullptr);
    ASSERT_NE(fgets(name, sizeof name, f), nullptr);
    fclose(f);
    EXPECT_NE(access(name, F_OK), 0) << name << " left behind";
    EXPECT_NE(access(std::filesystem::path(name).parent_path().c_str(), F_OK), 0) << "its directory left behind";

    // Removed at once by remove_tempfile(); a second call does nothing.
    code = in_child([&] {
        char n[256];
        if (make_tempfile("doc.txt", n, sizeof n) != 0)
            _exit(2);
        remove_tempfile();
        remove_tempfile();
        _exit(access(n, F_OK) == 0 ? 3 : 0);
    });
    EXPECT_EQ(code, 0);

    // A name buffer too small is refused, nothing created; so is a base
    // name that is not one.
    code = in_child([&] {
        char n[8];
        _exit(make_tempfile("doc.txt", n, sizeof n) == -1 && errno == ENAMETOOLONG ? 0 : 1);
    });
    EXPECT_EQ(code, 0);
    for (const char *base : {"", ".", "..", "a/b"}) {
        code = in_child([&] {
            char n[256];
            _exit(make_tempfile(base, n, sizeof n) == -1 && errno == EINVAL ? 0 : 1);
        });
        EXPECT_EQ(code, 0) << base;
    }

    // A TMPDIR that does not exist: creation fails, nothing is made elsewhere.
    std::string missing = std::string(dir) + "/missing";
    code = in_child([&] {
        setenv("TMPDIR", missing.c_str(), 1);
        char n[256];
        _exit(make_tempfile("doc.txt", n, sizeof n) == -1 ? 0 : 1);
    });
    EXPECT_EQ(code, 0);

    unsetenv("TMPDIR");
    unlink(record.c_str());
    EXPECT_EQ(rmdir(dir), 0) << "the directory should hold nothing more";
}

TEST(RunShell, CommandLineGoesToShAsIs)
{
    char dir[] = "/tmp/runshelltest.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string out = std::string(dir) + "/out";
    int code = in_child([&] {
        std::string cmd = "printf '%s|' sendfax  -r \"a \\$b\\`c\\\\\"  x > " + out;
        _exit(run_shell(cmd.c_str()) == 0 ? 0 : 1);
    });
    EXPECT_EQ(code, 0);
    FILE *f = fopen(out.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char buf[256] = "";
    ASSERT_NE(fgets(buf, sizeof buf, f), nullptr);
    fclose(f);
    EXPECT_STREQ(buf, "sendfax|-r|a $b`c\\|x|");
    unlink(out.c_str());
    rmdir(dir);
}

TEST(RunShell, StatusAndSignalsOfTheChild)
{
    int code = in_child([] {
        if (run_shell("exit 0") != 0)
            _exit(1);
        int st = run_shell("exit 3");
        if (!WIFEXITED(st) || WEXITSTATUS(st) != 3)
            _exit(2);
        // Blocked or ignored here, the terminal signals are at their usual
        // actions in the command.
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGINT);
        sigaddset(&set, SIGTERM);
        sigprocmask(SIG_BLOCK, &set, nullptr);
        signal(SIGINT, SIG_IGN);
        shell_signals_hold();
        for (int sig : {SIGINT, SIGTERM, SIGQUIT, SIGHUP}) {
            std::string cmd = "kill -" + std::to_string(sig) + " $$; sleep 5";
            st = run_shell(cmd.c_str());
            if (!WIFSIGNALED(st) || WTERMSIG(st) != sig)
                _exit(10 + sig);
        }
        // The program itself no longer ends on quit or hangup.
        raise(SIGQUIT);
        raise(SIGHUP);
        _exit(0);
    });
    EXPECT_EQ(code, 0);
}

}  // namespace

namespace {

// The interrupts of a submission, each in a child that holds them as the
// program does after the form. The commands signal that child themselves
// ($PPID of the shell), so no moment is guessed.
TEST(RunShell, InterruptEndsTheCommandsWholeGroup)
{
    char dir[] = "/tmp/runshellgroup.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string pidfile = std::string(dir) + "/pid";
    struct Case {
        const char *what;
        std::string command;
        int sig;        // the interrupt the program takes
        int end_sig;    // what ends the command's shell
    } cases[] = {
        // A background process of the shell goes with it (same group).
        {"SIGTERM, with a background process", "sleep 30 & echo $! > " + pidfile +
         "; kill -TERM $PPID; wait", SIGTERM, SIGTERM},
        {"SIGHUP", "sleep 30 & echo $! > " + pidfile + "; kill -HUP $PPID; wait", SIGHUP, SIGTERM},
        {"SIGINT", "sleep 30 & echo $! > " + pidfile + "; kill -INT $PPID; wait", SIGINT, SIGTERM},
        // One that ignores SIGTERM gets SIGKILL after the grace period.
        {"SIGTERM ignored", "trap '' TERM; sleep 30 & echo $! > " + pidfile +
         "; kill -TERM $PPID; while :; do wait; done", SIGTERM, SIGKILL},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        unlink(pidfile.c_str());
        int code = in_child([&] {
            shell_signals_hold();
            int st = run_shell(c.command.c_str());
            if (shell_interrupted() != c.sig)
                _exit(2);
            if (!WIFSIGNALED(st) || WTERMSIG(st) != c.end_sig)
                _exit(3);
            // Reaped: no process of the group is left, not even a zombie.
            FILE *f = fopen(pidfile.c_str(), "r");
            int bg = 0;
            if (f == nullptr || fscanf(f, "%d", &bg) != 1 || bg <= 0)
                _exit(4);
            fclose(f);
            if (kill(bg, 0) == 0 || errno != ESRCH)
                _exit(5);
            // Nothing runs after an interrupt.
            if (run_shell("exit 0") != -1)
                _exit(6);
            _exit(0);
        });
        EXPECT_EQ(code, 0);
    }
    unlink(pidfile.c_str());
    rmdir(dir);
}

// What a command leaves running in its group when it ends is ended too, and
// the command's own status is what counts.
TEST(RunShell, LeftoverOfAFinishedCommandIsEnded)
{
    char dir[] = "/tmp/runshellleft.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string pidfile = std::string(dir) + "/pid";
    int code = in_child([&] {
        shell_signals_hold();
        std::string cmd = "sleep 30 & echo $! > " + pidfile + "; exit 0";
        if (run_shell(cmd.c_str()) != 0 || shell_interrupted() != 0)
            _exit(2);
        FILE *f = fopen(pidfile.c_str(), "r");
        int bg = 0;
        if (f == nullptr || fscanf(f, "%d", &bg) != 1 || bg <= 0)
            _exit(3);
        fclose(f);
        _exit(kill(bg, 0) != 0 && errno == ESRCH ? 0 : 4);
    });
    EXPECT_EQ(code, 0);
    unlink(pidfile.c_str());
    rmdir(dir);
}

// An interrupt held before the command would start: nothing is started.
TEST(RunShell, InterruptHeldBeforeTheStartRunsNothing)
{
    char dir[] = "/tmp/runshellheld.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string mark = std::string(dir) + "/ran";
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        int code = in_child([&] {
            shell_signals_hold();
            raise(sig);
            std::string cmd = ": > " + mark;
            if (run_shell(cmd.c_str()) != -1 || shell_interrupted() != sig)
                _exit(2);
            _exit(access(mark.c_str(), F_OK) == 0 ? 3 : 0);
        });
        EXPECT_EQ(code, 0);
    }
    rmdir(dir);
}

}  // namespace

namespace {

// Started with SIGHUP ignored (nohup), the program keeps it so: a hangup
// is no interrupt, and its commands ignore it too.
TEST(RunShell, IgnoredHangupStaysIgnored)
{
    int code = in_child([] {
        signal(SIGHUP, SIG_IGN);
        shell_signals_hold();
        if (run_shell("kill -HUP $PPID; kill -HUP $$; exit 0") != 0)
            _exit(2);
        _exit(shell_interrupted() == 0 ? 0 : 3);
    });
    EXPECT_EQ(code, 0);
}

}  // namespace

namespace {

// A document that could not be opened here is the filter's shell's to
// read (and to report): nothing is read from the descriptor it lacks.
TEST(PutDocument, OneNotOpenedHereIsTheShells)
{
    support::WorkDir w;
    support::write_file(w / "page.txt", "one\x04two\n");
    const std::string copy = w / "copy";
    int code = in_child([&] {
        if (chdir(w.str().c_str()) != 0)
            _exit(2);
        setenv("TMPDIR", w.str().c_str(), 1);
        char name[256];
        int fd = -1;
        if (make_tempfile("page.txt", name, sizeof name, &fd) != 0)
            _exit(3);
        int r = put_document(DOC_SHELL, "page.txt", "page.txt", name, fd);
        std::filesystem::copy_file(name, copy);
        _exit(r == 0 ? 0 : 4);
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(support::read_file(copy), "onetwo\n");
}

}  // namespace
