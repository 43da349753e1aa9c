// SPDX-License-Identifier: MIT
// What the entry program checks before it leaves the form, and before it
// shows it at all. A fault of an accepted form (a document that cannot be
// sent, an alias not found, a To that would change the number dialled, a
// character the cover sheet cannot print) brings the form back at the field
// at fault with its message on the status line and every value kept, with
// nothing run and no file made; corrected there, the form goes. The command
// line (--help, --version, anything else) and the start-up checks (a
// terminal on both ends, sendfax and tr on PATH) end the program before the
// terminal is touched. On a pseudo-terminal with the recording sendfax; the
// To refusal once more against the tests' own fax queue.
#include "test_app_form.h"

#include <functional>
#include <regex>
#include <sys/stat.h>

#include "rig/faxqueue.h"

using namespace app_test;

namespace {

// Screen rows (from 0) of the fields, and the column their text starts in.
int field_row(int field)
{
    static const int rows[] = {3, 5, 7, 9, 11, 13, 13, 14, 15, 16, 17};
    return rows[field];
}

int field_col(int field)
{
    return field >= 7 ? 17 : 18;
}

struct Refusal {
    const char *name;
    Form form;
    std::function<void(Traced &)> prepare;   // files and environment of the run
    std::string message;                     // the status line, exactly
    int field;                               // where the cursor comes back
    std::string fix;                         // typed there over the value, then CR
    size_t arg;                              // the sendfax argument that shows the fix
    std::string sent;                        // what it then is
};

void nothing(Traced &) {}

std::vector<Refusal> refusals()
{
    auto faxrc = [](std::string text) {
        return [text](Traced &t) { write_file(t.home + "/.faxrc", text); };
    };
    const std::string loop = "Phone number alias jane not found: can't open ~/.faxrc: Too many "
                             "levels of symbolic links";
    return {
        {"missing document", {"5551234", "nope.txt"}, nothing,
         "Cannot send nope.txt: No such file or directory.", 1, "doc.txt", 3, "doc.txt"},
        {"directory", {"5551234", "."}, nothing,
         "Cannot send .: it is a directory, not a regular file.", 1, "doc.txt", 3, "doc.txt"},
        {"FIFO", {"5551234", "pipe"},
         [](Traced &t) { ASSERT_EQ(mkfifo((t.work / "pipe").c_str(), 0600), 0); },
         "Cannot send pipe: it is a FIFO, not a regular file.", 1, "doc.txt", 3, "doc.txt"},
        {"device", {"5551234", "/dev/zero"}, nothing,
         "Cannot send /dev/zero: it is a device, not a regular file.", 1, "doc.txt", 3, "doc.txt"},
        {"empty document", {"5551234", "empty"}, [](Traced &t) { write_file(t.work / "empty", ""); },
         "Cannot send empty: it is empty.", 1, "doc.txt", 3, "doc.txt"},
        {"unreadable document", {"5551234", "secret"},
         [](Traced &t) {
             if (geteuid() == 0)
                 GTEST_SKIP() << "root reads a file of mode 000: no unreadable file can be made";
             write_file(t.work / "secret", "x\n");
             chmod((t.work / "secret").c_str(), 0);
         },
         "Cannot send secret: Permission denied.", 1, "doc.txt", 3, "doc.txt"},
        // ~ alone and ~user name directories: expanded, they are refused as such.
        {"~ is HOME", {"5551234", "~"}, nothing,
         "Cannot send ~: it is a directory, not a regular file.", 1, "~/mine.txt", 3, "~/mine.txt"},
        {"~root is root's home", {"5551234", "~root"}, nothing,
         "Cannot send ~root: it is a directory, not a regular file.", 1, "doc.txt", 3, "doc.txt"},
        {"~ of no user stays", {"5551234", "~nosuchuser/doc.txt"}, nothing,
         "Cannot send ~nosuchuser/doc.txt: No such file or directory.", 1, "doc.txt", 3, "doc.txt"},
        {"alias not found", {"bob", "doc.txt"}, faxrc("jane 1\n"),
         "Phone number alias bob not found", 0, "jane", 5, "1"},
        {"alias without a number", {"jane", "doc.txt"}, faxrc("jane\nbob 2\n"),
         "Phone number alias jane not found", 0, "bob", 5, "2"},
        {"alias file that cannot be opened", {"jane", "doc.txt"},
         [](Traced &t) { fs::create_symlink(".faxrc", t.home + "/.faxrc"); }, loop.substr(0, 79), 0,
         "5550001", 5, "5550001"},
        {"HOME too long for the alias path", {"jane", "doc.txt"},
         [](Traced &t) { t.opt.env["HOME"] = "/" + std::string(250, 'h'); },
         "Phone number alias jane not found: can't open ~/.faxrc: File name too long", 0, "5550002",
         5, "5550002"},
        {"@ in To", {"5553001", "doc.txt", "Jane@Home"}, nothing,
         "To holds '@', which would change the number dialled.", 2, "Jane Home", 4,
         "Jane Home@5553001"},
        {"@ alone in To", {"5553001", "doc.txt", "@"}, nothing,
         "To holds '@', which would change the number dialled.", 2, "", 5, "5553001"},
        {"character the cover sheet cannot print", {"5553001", "doc.txt", "Иван"},
         [](Traced &t) { t.opt.env["LC_ALL"] = "C.UTF-8"; },
         "To holds 'И', which the cover sheet cannot print.", 2, "Ivan", 4, "Ivan@5553001"},
        {"the same in a comment line", {"5553001", "doc.txt", "", "", "", "", false, {"", "", "5 €", ""}},
         [](Traced &t) { t.opt.env["LC_ALL"] = "C.UTF-8"; },
         "Comments holds '€', which the cover sheet cannot print.", 9, "5 EUR", 1, " 5 EUR"},
    };
}

class Refused : public ::testing::TestWithParam<size_t> {};

TEST_P(Refused, FormComesBackAtTheFieldWithEveryValueKept)
{
    NEED_STRACE();
    const Refusal c = refusals()[GetParam()];
    Traced t;
    write_file(t.home + "/mine.txt", doc_text);
    c.prepare(t);
    if (testing::Test::IsSkipped() || testing::Test::HasFatalFailure())
        return;
    {
        rig::Pty p(t.opt);
        ASSERT_TRUE(form_shown(p)) << p.screen();
        size_t mark = p.raw_mark();
        p.type(keys(c.form));
        ASSERT_TRUE(p.wait_row(0, c.message)) << p.screen();
        ASSERT_TRUE(p.wait_idle());
        EXPECT_EQ(p.row(0), c.message);
        EXPECT_NE(p.raw_since(mark).find("\a"), std::string::npos) << "no bell";
        EXPECT_EQ(p.cursor_row(), field_row(c.field)) << p.screen();
        EXPECT_EQ(p.cursor_col(), field_col(c.field)) << p.screen();
        for (const std::string *v : {&c.form.phone, &c.form.file, &c.form.to, &c.form.comments[2]})
            EXPECT_NE(p.screen().find(*v), std::string::npos) << *v << " is gone:\n" << p.screen();
        EXPECT_EQ(t.commands(), std::vector<std::string>()) << "a command ran";
        EXPECT_TRUE(dir_empty(t.tmpdir));
        ASSERT_EQ(p.wait_exit(0), -1) << "the program ended:\n" << p.screen();
        p.type("\x15" + c.fix + "\r");
        EXPECT_EQ(p.wait_exit(), 0) << p.screen();
    }
    std::vector<std::string> a = t.args();
    ASSERT_GT(a.size(), c.arg) << joined({a.begin(), a.end()});
    EXPECT_EQ(a[c.arg], c.sent);
    EXPECT_EQ(read_file(t.work / "sendfax.doc"), doc_clean);
    EXPECT_EQ(t.left(), std::set<std::string>()) << joined(t.left());
}

INSTANTIATE_TEST_SUITE_P(Accept, Refused, ::testing::Range<size_t>(0, refusals().size()),
                         case_names(refusals));

// Of two cover texts the sheet cannot print, the first in the form's order
// is named, and the next once it is mended.
TEST(Accept, UnprintableCoverTextsAreNamedInTheFormsOrder)
{
    Plain t;
    t.opt.env["LC_ALL"] = "C.UTF-8";
    rig::Pty p(t.opt);
    ASSERT_TRUE(form_shown(p)) << p.screen();
    p.type(keys({"5553001", "doc.txt", "Иван", "", "Ёж"}));
    ASSERT_TRUE(p.wait_row(0, "To holds 'И', which the cover sheet cannot print.")) << p.screen();
    ASSERT_TRUE(p.wait_idle());
    EXPECT_EQ(p.cursor_row(), field_row(2)) << p.screen();
    p.type("\x15Ivan\r");
    ASSERT_TRUE(p.wait_row(0, "Subject holds 'Ё', which the cover sheet cannot print.")) << p.screen();
    ASSERT_TRUE(p.wait_idle());
    EXPECT_EQ(p.cursor_row(), field_row(4)) << p.screen();
    p.type("\x15Hedgehog\r");
    EXPECT_EQ(p.wait_exit(), 0) << p.screen();
    const std::vector<std::string> a = t.args();
    EXPECT_NE(std::find(a.begin(), a.end(), "Hedgehog"), a.end()) << joined({a.begin(), a.end()});
}

// A document named from the home directory goes to the copy expanded; the
// job keeps the name as typed.
TEST(Accept, TildeNamesTheHomeDirectory)
{
    NEED_STRACE();
    Traced t;
    write_file(t.home + "/mine.txt", doc_text);
    {
        rig::Pty p(t.opt);
        ASSERT_TRUE(accept_form(p, "~/mine.txt")) << p.screen();
        EXPECT_EQ(p.wait_exit(), 0) << p.screen();
    }
    std::vector<std::string> cmds = t.commands();
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_EQ(cmds[0].rfind("tr -d \"\\4\" < \"" + t.home + "/mine.txt\" > ", 0), 0u) << cmds[0];
    EXPECT_EQ(t.args().at(3), "~/mine.txt");
    EXPECT_EQ(read_file(t.work / "sendfax.doc"), doc_clean);
}

// A file name is used as typed: a leading blank is part of it, so a name
// that begins with one never reaches the file without it. The form shown
// again after a refusal keeps the blank too.
TEST(Accept, LeadingBlankOfAFileNameIsPartOfIt)
{
    NEED_STRACE();
    Traced t;
    write_file(t.work / " report.txt", "the blank one\n");
    write_file(t.work / "report.txt", "the other one\n");
    {
        rig::Pty p(t.opt);
        ASSERT_TRUE(form_shown(p)) << p.screen();
        p.type("bob\t report.txt\r");     // bob is no alias: the form comes back
        ASSERT_TRUE(p.wait_text("not found")) << p.screen();
        ASSERT_TRUE(p.wait_idle());
        EXPECT_EQ(p.row(5).substr(18), " report.txt") << p.screen();
        p.type("\x15" "5551234\r");
        EXPECT_EQ(p.wait_exit(), 0) << p.screen();
    }
    EXPECT_EQ(t.args().at(3), " report.txt");
    EXPECT_EQ(read_file(t.work / "sendfax.doc"), "the blank one\n");
}

// With standard error closed, the program still resolves an alias (its
// lookup's warnings have nowhere to go) and sends the document whole: no
// file it opens takes descriptor 2 for a message to land in.
TEST(Accept, AliasResolvesWithStandardErrorClosed)
{
    Plain t;
    write_file(t.home + "/.faxrc", "jane 5550002\n");
    t.opt.argv = {"/bin/sh", "-c", "exec \"$0\" 2>&-", rig::guest_dir() + "/vorn"};
    {
        rig::Pty p(t.opt);
        ASSERT_TRUE(form_shown(p)) << p.screen();
        p.type("jane\tdoc.txt\r");
        EXPECT_EQ(p.wait_exit(), 0) << p.screen();
    }
    const std::vector<std::string> a = t.args();
    EXPECT_NE(std::find(a.begin(), a.end(), "5550002"), a.end()) << joined({a.begin(), a.end()});
    EXPECT_EQ(read_file(t.work / "sendfax.doc"), doc_clean);
}

// A name that was refused and corrected: the message it left is replaced
// whole by a shorter one.
TEST(Accept, EachRefusalReplacesTheMessageBefore)
{
    Plain t;
    rig::Pty p(t.opt);
    ASSERT_TRUE(accept_form(p, "not-there-at-all.txt")) << p.screen();
    ASSERT_TRUE(p.wait_row(0, "Cannot send not-there-at-all.txt: No such file or directory."));
    p.type("\x15" ".\r");
    ASSERT_TRUE(p.wait_row(0, "Cannot send .: it is a directory, not a regular file.")) << p.screen();
    ASSERT_TRUE(p.wait_idle());
    EXPECT_EQ(p.row(0), "Cannot send .: it is a directory, not a regular file.");
    p.type("\x15" "doc.txt\r");
    EXPECT_EQ(p.wait_exit(), 0) << p.screen();
}

// ---------------------------------------------------------------- command line

std::string project_version()
{
    std::smatch m;
    std::string cmake = read_file(rig::source_dir() + "/CMakeLists.txt");
    static const std::regex v(R"(project\(vorn VERSION ([0-9.]+))");
    return std::regex_search(cmake, m, v) ? std::string(m[1]) : "";
}

rig::Result run_args(const std::vector<std::string> &args)
{
    rig::Options o;
    o.argv = {"vorn"};
    o.argv.insert(o.argv.end(), args.begin(), args.end());
    o.env["PATH"] = fixtures + ":/usr/bin:/bin";
    return rig::run_plain(o);
}

TEST(CommandLine, HelpAndVersion)
{
    rig::Result h = run_args({"--help"});
    EXPECT_EQ(h.status, 0);
    EXPECT_EQ(h.out.rfind("Usage: vorn [--help | --version]\n", 0), 0u) << h.out;
    EXPECT_NE(h.out.find("vorn(1)"), std::string::npos) << h.out;
    EXPECT_EQ(h.err, "");
    ASSERT_NE(project_version(), "");
    rig::Result v = run_args({"--version"});
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out, "vorn " + project_version() + "\n");
    EXPECT_EQ(v.err, "");
}

TEST(CommandLine, AnyOtherArgumentIsTheUsageOnStandardError)
{
    const std::vector<std::vector<std::string>> args = {
        {"--bogus"}, {"-h"}, {"doc.pdf"}, {"--help", "x"}, {"--version", "--help"}, {""}};
    for (const auto &a : args) {
        SCOPED_TRACE(a[0]);
        rig::Result r = run_args(a);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "vorn: unexpected argument '" + a[a.size() > 1 ? 1 : 0] +
                             "'\nUsage: vorn [--help | --version]\n");
    }
}

// ---------------------------------------------------------------- start-up

// Neither end a terminal: the message, nothing painted.
TEST(StartUp, WithoutATerminalNothingIsPainted)
{
    rig::Result r = run_args({});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "vorn: standard input is not a terminal\n");
}

// On the terminal, each missing piece: the message alone, as the first and
// only bytes the terminal gets, its settings as they were.
TEST(StartUp, MissingPiecesEndBeforeTheTerminalIsTouched)
{
    struct Way {
        const char *what;
        std::vector<std::string> tools;   // linked into the only PATH directory
        std::string shell;                // how the program is started
        std::string message;
    } ways[] = {
        {"output to a file", {"sendfax", "tr"}, "\"$VORN\" > out.txt",
         "vorn: standard output is not a terminal\r\n"},
        {"no sendfax", {"tr"}, "\"$VORN\"", "vorn: sendfax not found on PATH (it comes with a fax "
                                              "client such as hylafax-client)\r\n"},
        {"no tr", {"sendfax"}, "\"$VORN\"", "vorn: tr not found on PATH\r\n"},
    };
    for (const Way &w : ways) {
        SCOPED_TRACE(w.what);
        Plain t;
        std::string bin = t.work / "bin";
        fs::create_directory(bin);
        for (const std::string &tool : w.tools)
            fs::create_symlink(tool == "tr" ? "/usr/bin/tr" : fixtures + "/sendfax", bin + "/" + tool);
        t.opt.argv = {"/bin/sh", "-c", "PATH=" + bin + "; " + w.shell};
        t.opt.env["VORN"] = rig::bin_dir() + "/vorn";
        rig::Pty p(t.opt);
        EXPECT_EQ(p.wait_exit(), 255) << p.screen();
        EXPECT_EQ(p.raw(), w.message);
        EXPECT_TRUE(p.settings_restored());
        if (fs::exists(t.work / "out.txt")) {
            EXPECT_EQ(read_file(t.work / "out.txt"), "");
        }
    }
}

// ---------------------------------------------------------------- the queue

std::string queue_missing()
{
    return faxqueue::missing({{"/usr/bin/sendfax", "hylafax-client"}, {"/usr/bin/tr", "hylafax-client"}});
}

// sendfax dials what follows the first '@' of its destination: To
// "Jane@Home" would queue the number "Home@5553001". Refused, nothing
// reaches the queue; corrected, the job has the number typed.
TEST(AcceptEndToEnd, AtInToNeverReachesTheQueue)
{
    const faxqueue::Queue &q = faxqueue::shared();
    FAXQUEUE_REQUIRE_WITH(q, queue_missing());
    WorkDir w;
    const std::string tag = "accept-" + std::to_string(getpid()) + ".txt";
    write_file(w / tag, "page one\n");
    rig::Options o;
    o.argv = {"vorn"};
    o.term = "xterm";
    o.cwd = w.path.string();
    o.env = q.client_env();
    const std::vector<int> before = faxqueue::job_ids(q);
    rig::Pty p(o);
    ASSERT_TRUE(form_shown(p)) << p.screen();
    p.type(keys(Form{"5553001", tag, "Jane@Home"}));
    ASSERT_TRUE(p.wait_row(0, "To holds '@', which would change the number dialled.")) << p.screen();
    ASSERT_TRUE(p.wait_idle());
    EXPECT_EQ(faxqueue::job_ids(q), before);
    p.type("\x15" "Jane\r");
    ASSERT_EQ(p.wait_exit(60000), 0) << p.screen();
    std::optional<faxqueue::Job> j = faxqueue::newest_job(q);
    ASSERT_TRUE(j) << "no job in " << q.spool << "/sendq";
    EXPECT_EQ(faxqueue::job_ids(q).size(), before.size() + 1);
    EXPECT_EQ(j->get("jobtag"), tag);
    EXPECT_EQ(j->get("number"), "5553001");
    EXPECT_EQ(j->get("receiver"), "Jane");
}

}  // namespace
