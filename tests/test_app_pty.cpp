// SPDX-License-Identifier: MIT
// The entry program as a user meets it: filled in on a pseudo-terminal, with
// a recording sendfax first on PATH. For each form of the table: the two
// command lines exactly as /bin/sh received them (from a trace of the
// program's execve calls), the arguments sendfax received, the document as
// sendfax found it (without its Ctrl-D bytes), the exit status, the last
// message on the screen, and that no file the run created is left behind
// (the temporary file in TMPDIR above all).
#include "test_app_form.h"

#include <csignal>
#include <optional>
#include <sys/stat.h>

using namespace app_test;

namespace {

// Shell-special characters and blanks, as typed and as escaped.
const std::string S = R"(a"b$c`d\e f;|&<>()'*?)";
const std::string ES = R"(a\"b\$c\`d\\e f;|&<>()'*?)";
const std::string P = R"(+1"$`\;|&<>()'*?)";
const std::string EP = R"(+1\"\$\`\\;|&<>()'*?)";
const std::string F = R"(my "$`\;|&<>()'*? doc)";
const std::string EF = R"(my \"\$\`\\;|&<>()'*? doc)";
const std::string T = R"("$`\;)";
const std::string ET = R"(\"\$\`\\;)";

struct Case {
    const char *name = "";
    Form form{};
    std::optional<std::string> faxrc{};          // ~/.faxrc
    std::map<std::string, std::string> env{};    // added to the program's
    std::vector<std::string> unset{};
    int status = 0;
    std::string message{};                       // last screen row, as a prefix
    bool filter = false;                         // the filter command ran
    std::string sendfax{};                       // its command line; "" when not run
    std::vector<std::string> args{};             // what sendfax received
    std::string raw_has{};                       // also written to the terminal
};

const std::string filter_cmd = "tr -d \"\\4\" < \"@FILE@\" > @TMP@";

std::vector<Case> cases()
{
    const std::string num63(63, '7'), num64(64, '7');
    return {
        {"minimal fax", {"5551234", "doc.txt"}, {}, {}, {}, 0, "", true,
         R"(sendfax  -D  -n  -i "doc.txt"  -d "5551234" @TMP@)",
         {"-D", "-n", "-i", "doc.txt", "-d", "5551234", "@TMP@"}},
        {"every cover field",
         {"5551234", "doc.txt", "Jane Doe", "Acme Inc", "Q3 report", "13:00", true,
          {"one", "two", "three", "four"}},
         {}, {}, {}, 0, "", true,
         R"(sendfax  -a "13:00"  -c "one two three four"  -r "Q3 report"  -x "Acme Inc"  -R  -i "doc.txt"  -d "Jane Doe@5551234" @TMP@)",
         {"-a", "13:00", "-c", "one two three four", "-r", "Q3 report", "-x", "Acme Inc", "-R",
          "-i", "doc.txt", "-d", "Jane Doe@5551234", "@TMP@"}},
        {"comments second and fourth",
         {"5551234", "doc.txt", "", "", "", "", false, {"", "second", "", "fourth"}},
         {}, {}, {}, 0, "", true,
         R"(sendfax  -c " second fourth"  -D  -i "doc.txt"  -d "5551234" @TMP@)",
         {"-c", " second fourth", "-D", "-i", "doc.txt", "-d", "5551234", "@TMP@"}},
        {"comments first and third, company",
         {"5551234", "doc.txt", "", "Acme", "", "", true, {"first", "", "third", ""}},
         {}, {}, {}, 0, "", true,
         R"(sendfax  -c "first third"  -x "Acme"  -R  -i "doc.txt"  -d "5551234" @TMP@)",
         {"-c", "first third", "-x", "Acme", "-R", "-i", "doc.txt", "-d", "5551234", "@TMP@"}},
        {"To alone is a cover sheet", {"5551234", "doc.txt", "Bob"}, {}, {}, {}, 0, "", true,
         R"(sendfax  -D  -i "doc.txt"  -d "Bob@5551234" @TMP@)",
         {"-D", "-i", "doc.txt", "-d", "Bob@5551234", "@TMP@"}},
        {"subject alone, comment 4 alone",
         {"5551234", "doc.txt", "", "", "Hi", "", false, {"", "", "", "four"}},
         {}, {}, {}, 0, "", true,
         R"(sendfax  -c " four"  -r "Hi"  -D  -i "doc.txt"  -d "5551234" @TMP@)",
         {"-c", " four", "-r", "Hi", "-D", "-i", "doc.txt", "-d", "5551234", "@TMP@"}},
        {"a comment of one character", {"5551234", "doc.txt", "", "", "", "", false, {"x", "", "", ""}},
         {}, {}, {}, 0, "", true, R"(sendfax  -c "x"  -D  -i "doc.txt"  -d "5551234" @TMP@)",
         {"-c", "x", "-D", "-i", "doc.txt", "-d", "5551234", "@TMP@"}},
        {"shell-special characters in every field",
         {P, F, S, S, S, T, false, {S, "", S, ""}}, {}, {}, {}, 0, "", true,
         "sendfax  -a \"" + ET + "\"  -c \"" + ES + " " + ES + "\"  -r \"" + ES + "\"  -x \"" + ES +
             "\"  -D  -i \"" + EF + "\"  -d \"" + ES + "@" + EP + "\" @TMP@",
         {"-a", T, "-c", S + " " + S, "-r", S, "-x", S, "-D", "-i", F, "-d", S + "@" + P, "@TMP@"}},
        {"alias from ~/.faxrc", {"jane", "doc.txt"}, "bob 111\n  jane\t5550001 office line\n",
         {}, {}, 0, "", true, R"(sendfax  -D  -n  -i "doc.txt"  -d "5550001" @TMP@)",
         {"-D", "-n", "-i", "doc.txt", "-d", "5550001", "@TMP@"}},
        {"alias name and value with specials", {"a$b", "doc.txt", "Jane"}, "a\\$b 55\"5\n",
         {}, {}, 0, "", true, R"(sendfax  -D  -i "doc.txt"  -d "Jane@55\"5" @TMP@)",
         {"-D", "-i", "doc.txt", "-d", "Jane@55\"5", "@TMP@"}},
        {"alias of 63 characters fits", {"jane", "doc.txt"}, "jane " + num63 + "\n", {}, {}, 0,
         "", true, "sendfax  -D  -n  -i \"doc.txt\"  -d \"" + num63 + "\" @TMP@",
         {"-D", "-n", "-i", "doc.txt", "-d", num63, "@TMP@"}},
        {"alias of 64 characters refused", {"jane", "doc.txt"}, "jane " + num64 + "\n", {}, {},
         255, "Phone number alias jane too long", true, "", {}},
        {"alias escaped beyond the buffer refused", {"jane", "doc.txt"},
         "jane " + std::string(32, '$') + "\n", {}, {}, 255, "Phone number alias jane too long",
         true, "", {}},
        {"alias with HOME unset", {"jane", "doc.txt"}, std::nullopt, {}, {"HOME"}, 0,
         "Handing the fax to the fax server ...", true,
         R"(sendfax  -D  -n  -i "doc.txt"  -d "5550002" @TMP@)",
         {"-D", "-n", "-i", "doc.txt", "-d", "5550002", "@TMP@"},
         "***Warning - no $HOME environment variable\r\n***Warning - no $HOME environment variable\r\n"},
        {"sendfax fails", {"5551234", "doc.txt"}, {}, {{"SENDFAX_STATUS", "3"}}, {}, 255,
         "fax not sent.", true, R"(sendfax  -D  -n  -i "doc.txt"  -d "5551234" @TMP@)",
         {"-D", "-n", "-i", "doc.txt", "-d", "5551234", "@TMP@"}},
    };
}

// Runs one form through the program; `prepare` may add files to the
// working directory and HOME before the form is filled.
struct Run {
    WorkDir work;
    std::string log = work / "trace";
    std::string home = work / "home";
    std::string tmpdir = work / "tmp";
    std::vector<std::string> commands;
    std::string tmpname;
    int status = -1;
};

void check_case(const Case &c)
{
    SCOPED_TRACE(c.name);
    Run run;
    fs::create_directory(run.home);
    fs::create_directory(run.tmpdir);
    write_file(run.work / "doc.txt", doc_text);
    if (c.form.file != "doc.txt" && c.form.file != "nope.txt")
        write_file(run.work / c.form.file, doc_text);
    if (c.faxrc)
        write_file(run.home + "/.faxrc", *c.faxrc);
    if (c.name == std::string("alias with HOME unset"))
        write_file(run.work / ".faxrc", "jane 5550002\n");

    rig::Options o = traced(run.log);
    o.term = "xterm";
    o.cwd = run.work.path.string();
    o.env["HOME"] = run.home;
    o.env["TMPDIR"] = run.tmpdir;
    o.env["PATH"] = fixtures + ":/usr/bin:/bin";
    for (const auto &[k, v] : c.env)
        o.env[k] = v;
    o.unset = c.unset;
    {
        rig::Pty p(o);
        ASSERT_TRUE(p.wait_text("Transmit Telefax")) << p.screen();
        ASSERT_TRUE(p.wait_idle()) << p.screen();
        p.type(keys(c.form));
        run.status = p.wait_exit();
        EXPECT_EQ(run.status, c.status) << p.screen();
        EXPECT_EQ(last_message(p).rfind(c.message, 0), 0u)
            << "last message: " << last_message(p) << "\n" << p.screen();
        if (c.message.empty()) {
            EXPECT_EQ(p.screen(), "Handing the fax to the fax server ...\n" + std::string(23, '\n'));
        }
        if (!c.raw_has.empty()) {
            EXPECT_NE(p.raw().find(c.raw_has), std::string::npos) << p.screen();
        }
        EXPECT_TRUE(p.settings_restored());
        EXPECT_TRUE(dir_empty(run.tmpdir)) << "temporary directory not empty";
    }

    run.commands = shell_commands(run.log);
    size_t want = (c.filter ? 1u : 0u) + (c.sendfax.empty() ? 0u : 1u);
    ASSERT_EQ(run.commands.size(), want) << read_file(run.log);
    if (c.filter) {
        const std::string &f = run.commands[0];
        size_t gt = f.rfind("> ");
        ASSERT_NE(gt, std::string::npos) << f;
        // The copy: the document's base name in a directory of the run's own.
        run.tmpname = unquoted_word(f.substr(gt + 2));
        EXPECT_EQ(run.tmpname.rfind(run.tmpdir + "/vorn", 0), 0u) << run.tmpname;
        EXPECT_EQ(run.tmpname, fs::path(run.tmpname).parent_path().string() + "/" +
                                   fs::path(c.form.file).filename().string());
        EXPECT_EQ(fs::path(run.tmpname).parent_path().string().size(), run.tmpdir.size() + 11);
        std::string ef = c.form.file == F ? EF : c.form.file;
        std::string expect = filter_cmd;
        expect.replace(expect.find("@FILE@"), 6, ef);
        EXPECT_EQ(f, with_tmp(expect, quoted_word(run.tmpname)));
        EXPECT_NE(access(run.tmpname.c_str(), F_OK), 0) << run.tmpname << " left behind";
    }
    if (!c.sendfax.empty()) {
        EXPECT_EQ(run.commands[1], with_tmp(c.sendfax, quoted_word(run.tmpname)));
        std::vector<std::string> args;
        for (const std::string &a : c.args)
            args.push_back(with_tmp(a, run.tmpname));
        EXPECT_EQ(split_nul(read_file(run.work / "sendfax.args")), args);
        EXPECT_EQ(read_file(run.work / "sendfax.doc"), doc_clean);
    } else {
        EXPECT_FALSE(fs::exists(run.work / "sendfax.args")) << "sendfax ran";
    }
    std::set<std::string> created = created_files(run.log, run.work.path.string());
    if (c.filter) {
        EXPECT_EQ(created.count(run.tmpname), 1u) << "the temporary file was not seen created";
    }
    EXPECT_EQ(left_behind(run.log, run.work.path.string()), std::set<std::string>())
        << joined(left_behind(run.log, run.work.path.string()));
}

class FormTable : public ::testing::TestWithParam<size_t> {};

TEST_P(FormTable, CommandLinesStatusAndMessages)
{
    if (!have_strace())
        GTEST_SKIP() << "strace is not installed: the command lines cannot be observed";
    check_case(cases()[GetParam()]);
}

INSTANTIATE_TEST_SUITE_P(Forms, FormTable, ::testing::Range<size_t>(0, cases().size()),
                         case_names(cases));

}  // namespace

namespace {

TEST(EntryProgram, CancelAtOnceRunsNothing)
{
    NEED_STRACE();
    for (const char *key : {"\x05", "\x1bOH"}) {   // ^E, and xterm's home key
        SCOPED_TRACE(key[0] == 5 ? "^E" : "home key");
        Traced t;
        {
            rig::Pty p(t.opt);
            ASSERT_TRUE(form_shown(p)) << p.screen();
            p.type("5551234\tdoc.txt\t");
            p.type(key);
            EXPECT_EQ(p.wait_exit(), 0);
            EXPECT_EQ(p.row(0), "No fax sent.");
            EXPECT_EQ(last_message(p), "No fax sent.");
            EXPECT_TRUE(p.settings_restored());
        }
        EXPECT_EQ(t.commands(), std::vector<std::string>());
        EXPECT_EQ(t.left(), std::set<std::string>()) << joined(t.left());
        EXPECT_TRUE(dir_empty(t.tmpdir));
        EXPECT_FALSE(fs::exists(t.work / "sendfax.args"));
    }
}

TEST(EntryProgram, InnerBlankInPhoneNumberShowsTheFormAgainTrimmed)
{
    NEED_STRACE();
    Traced t;
    {
        rig::Pty p(t.opt);
        ASSERT_TRUE(form_shown(p)) << p.screen();
        size_t mark = p.raw_mark();
        p.type("  555 1234  \tdoc.txt\r");
        ASSERT_TRUE(p.wait_row(0, "No blanks allowed in phone number.")) << p.screen();
        ASSERT_TRUE(p.wait_idle());
        EXPECT_NE(p.raw_since(mark).find("No blanks allowed in phone number.\a"), std::string::npos);
        // Shown again with the number trimmed and the other values kept.
        EXPECT_EQ(p.row(3).substr(4), "Phone Number  555 1234");
        EXPECT_NE(p.row(5).find("File Name     doc.txt"), std::string::npos) << p.screen();
        EXPECT_TRUE(fs::is_empty(t.tmpdir));
        p.type("\x15" "5551234\r");
        EXPECT_EQ(p.wait_exit(), 0) << p.screen();
    }
    std::vector<std::string> cmds = t.commands();
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_EQ(t.args().at(5), "5551234");
    EXPECT_EQ(t.left(), std::set<std::string>()) << joined(t.left());
}

TEST(EntryProgram, PhoneNumberTrimmedAtBothEndsPasses)
{
    NEED_STRACE();
    Traced t;
    {
        rig::Pty p(t.opt);
        ASSERT_TRUE(form_shown(p)) << p.screen();
        p.type("   +4930123   \tdoc.txt\r");
        EXPECT_EQ(p.wait_exit(), 0) << p.screen();
    }
    EXPECT_EQ(t.args(), (std::vector<std::string>{"-D", "-n", "-i", "doc.txt", "-d", "+4930123",
                                                  t.args().back()}));
}

// The sendfax command has room for the longest values the form takes:
// every field full of quotes (which escaping doubles), the longest file name
// (a scrolling field takes it) and the longest TMPDIR accepted. It is run
// whole, every value in its place.
TEST(EntryProgram, CommandLineHoldsTheLongestValues)
{
    NEED_STRACE();
    Traced t;
    std::string dir = t.tmpdir;
    while (dir.size() < 200)
        dir += "/dddddddd";
    dir = dir.substr(0, 200);
    fs::create_directories(dir);
    t.opt.env["TMPDIR"] = dir;
    const std::string name(255, '"'), q39(39, '"'), q55(55, '"');
    write_file(t.work / name, doc_text);
    Form f{std::string(29, '5'), name, q39, q39, q39, "\"\"\"\"\"", true, {q55, q55, q55, q55}};
    {
        rig::Pty p(t.opt);
        ASSERT_TRUE(form_shown(p)) << p.screen();
        p.type(keys(f));
        EXPECT_EQ(p.wait_exit(), 0) << p.screen();
    }
    std::vector<std::string> cmds = t.commands();
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_GT(cmds[1].size(), 1900u) << "the values no longer make a long command";
    std::vector<std::string> a = t.args();
    ASSERT_EQ(a.size(), 14u);
    auto tag = std::find(a.begin(), a.end(), "-i");
    ASSERT_NE(tag, a.end());
    EXPECT_EQ(tag[1], name);
    EXPECT_EQ(a.back().rfind(dir + "/vorn", 0), 0u) << a.back();
    EXPECT_EQ(a.back().substr(a.back().size() - name.size() - 1), "/" + name);
    EXPECT_TRUE(fs::is_empty(dir));
    EXPECT_EQ(t.left(), std::set<std::string>()) << joined(t.left());
}

TEST(EntryProgram, TmpdirThatWouldNeedQuotingFallsBackToTmp)
{
    NEED_STRACE();
    for (std::string odd : {"with space", "semi;colon", "dollar$X", "quote'"}) {
        SCOPED_TRACE(odd);
        Traced t;
        std::string dir = t.work / odd;
        fs::create_directory(dir);
        t.opt.env["TMPDIR"] = dir;
        {
            rig::Pty p(t.opt);
            ASSERT_TRUE(accept_form(p, "doc.txt")) << p.screen();
            EXPECT_EQ(p.wait_exit(), 0) << p.screen();
        }
        std::string tmp = t.args().back();
        EXPECT_EQ(tmp.rfind("/tmp/vorn", 0), 0u) << tmp;
        EXPECT_EQ(tmp.size(), 15u + strlen("/doc.txt")) << tmp;
        EXPECT_NE(access(tmp.c_str(), F_OK), 0) << tmp << " left behind";
        EXPECT_TRUE(fs::is_empty(dir));
        EXPECT_EQ(t.left(), std::set<std::string>()) << joined(t.left());
    }
}

// A name not in ~/.faxrc is looked up in the site file: the tests' build
// of the program reads the test's own (the machine's is never touched).
TEST(EntryProgram, AliasFromTheSiteFile)
{
    NEED_STRACE();
    Traced t;
    const std::string site = t.work / "alias.fax";
    write_file(site, "# site aliases\nsitejane 5550100\nboth 5550199\n");
    t.opt.env["VORN_TEST_SITE_ALIAS"] = site;
    write_file(t.home + "/.faxrc", "both 5550111\n");   // the user's file wins
    for (auto [name, number] : {std::pair{"sitejane", "5550100"}, std::pair{"both", "5550111"}}) {
        SCOPED_TRACE(name);
        fs::remove(t.work / "sendfax.args");
        {
            rig::Pty p(t.opt);
            ASSERT_TRUE(form_shown(p)) << p.screen();
            p.type(std::string(name) + "\tdoc.txt\r");
            EXPECT_EQ(p.wait_exit(), 0) << p.screen();
        }
        std::vector<std::string> a = t.args();
        ASSERT_EQ(a.size(), 7u);
        EXPECT_EQ(a[5], number);
    }
}

// The real program looks a name up in the machine's site file, and only
// reads it (or only looks at it with stat, where the machine has none); the
// tests' build looks at its own path instead, never the machine's. Whether
// the machine has the file, or the name in it, is its own business: only
// the calls naming it are checked.
TEST(EntryProgram, OnlyTheRealProgramReadsTheMachinesSiteFile)
{
    NEED_STRACE();
    const std::string machines = "/usr/local/lib/fax/alias.fax";
    for (bool real : {true, false}) {
        SCOPED_TRACE(real ? "the real program" : "the tests' build");
        Traced t(real ? rig::bin_dir() + "/vorn" : rig::guest_dir() + "/vorn");
        {
            rig::Pty p(t.opt);
            ASSERT_TRUE(form_shown(p)) << p.screen();
            p.type("nosuchalias" + std::to_string(getpid()) + "\tdoc.txt\r");
            ASSERT_TRUE(p.wait_text("not found"));
            p.type("\x05");
            EXPECT_NE(p.wait_exit(), -1) << p.screen();
        }
        int reads = 0, guest = 0;
        for (const Opened &o : opened_files(t.log, true)) {
            if (o.path == machines) {
                reads++;
                if (!o.stat) {
                    EXPECT_NE(o.rest.find("O_RDONLY"), std::string::npos) << o.rest;
                    EXPECT_EQ(o.rest.find("O_CREAT"), std::string::npos) << o.rest;
                }
            }
            guest += o.path == rig::guest_dir() + "/no-site-alias.fax";
        }
        EXPECT_EQ(reads > 0, real);
        EXPECT_EQ(guest > 0, !real);
    }
}

TEST(EntryProgram, InterruptWhileSendfaxRunsEndsItAndReportsNotSent)
{
    struct Way {
        const char *what;
        int sig;          // sent to the program; 0: typed, or a hangup
        const char *key;  // typed on the terminal (to its foreground group)
    } ways[] = {
        {"SIGTERM", SIGTERM, nullptr},
        {"SIGINT", SIGINT, nullptr},
        {"SIGHUP", SIGHUP, nullptr},
        {"interrupt key", 0, "\x03"},
        {"quit key", 0, "\x1c"},
        {"hangup", 0, nullptr},
    };
    for (const Way &w : ways) {
        SCOPED_TRACE(w.what);
        Plain t;
        t.wait_in_sendfax();
        rig::Pty p(t.opt);
        ASSERT_TRUE(accept_form(p, "doc.txt")) << p.screen();
        ASSERT_TRUE(p.wait_for([&] { return fs::exists(t.work / "sendfax.started"); }))
            << p.screen();
        std::string tmp = t.args().back();
        EXPECT_EQ(access(tmp.c_str(), F_OK), 0) << "the temporary file exists while sendfax runs";
        if (w.sig)
            p.signal(w.sig);
        else if (w.key)
            p.type(w.key);
        else
            p.hangup();
        EXPECT_EQ(p.wait_exit(), 255) << p.screen();
        if (w.key || w.sig) {
            EXPECT_EQ(last_message(p), "fax not sent.") << p.screen();
            EXPECT_TRUE(p.settings_restored());
        }
        EXPECT_EQ(session_processes(p.pid()), std::set<std::string>())
            << "outlived the program: " << joined(session_processes(p.pid()));
        EXPECT_NE(access(tmp.c_str(), F_OK), 0) << tmp << " left behind";
        EXPECT_TRUE(fs::is_empty(t.tmpdir));
    }
}

// The waiting itself is no interrupt: a sendfax let go ends the run as a
// submission, and the temporary file still goes.
TEST(EntryProgram, WaitingSendfaxLetGoIsASubmission)
{
    Plain t;
    t.wait_in_sendfax();
    rig::Pty p(t.opt);
    ASSERT_TRUE(accept_form(p, "doc.txt")) << p.screen();
    ASSERT_TRUE(p.wait_for([&] { return fs::exists(t.work / "sendfax.started"); }));
    std::string tmp = t.args().back();
    write_file(t.work / "sendfax.go", "");
    EXPECT_EQ(p.wait_exit(), 0) << p.screen();
    EXPECT_NE(access(tmp.c_str(), F_OK), 0) << tmp << " left behind";
}

// The commands start with no signal blocked or ignored, whatever the
// program and its library hold off meanwhile, and with the terminal theirs
// (their process group in the foreground). Wrappers ahead of tr and
// sendfax on PATH note that, then run the real tr and the recording
// sendfax. grep reads its own status, which it has from the wrapper's
// shell: the shell's own, read while it forks, shows every signal blocked
// for that moment.
TEST(EntryProgram, CommandsStartWithTheSignalsAtTheirUsualActions)
{
    Plain t;
    std::string bin = t.work / "bin";
    fs::create_directory(bin);
    // The wrapper reads its own state with builtins alone: a child it forked
    // could see the mask its shell sets around the fork, and a minimal
    // system has no ps. What the shell has is what the exec'd command gets
    // (a /bin/sh that empties its mask at start hides a blocked signal; one
    // that keeps it shows it). In the stat line, after the command's name:
    // state ppid pgrp session tty tpgid.
    const std::string note =
        "#!/bin/sh\n"
        "while read -r key value rest; do\n"
        "    case $key in SigBlk:|SigIgn:) printf '%s %s\\n' \"$key\" \"$value\" ;; esac\n"
        "done < /proc/$$/status > \"$0.sigs\"\n"
        "read -r stat < /proc/$$/stat\n"
        "group() { [ \"$3\" = \"$6\" ] && echo foreground || echo background; }\n"
        "group ${stat##*) } > \"$0.tty\"\n";
    write_file(bin + "/tr", note + "exec /usr/bin/tr \"$@\"\n");
    write_file(bin + "/sendfax", note + "exec " + fixtures + "/sendfax \"$@\"\n");
    fs::permissions(bin + "/tr", fs::perms::owner_all);
    fs::permissions(bin + "/sendfax", fs::perms::owner_all);
    t.opt.env["PATH"] = bin + ":/usr/bin:/bin";
    {
        rig::Pty p(t.opt);
        ASSERT_TRUE(accept_form(p, "doc.txt")) << p.screen();
        EXPECT_EQ(p.wait_exit(), 0) << p.screen();
    }
    for (const char *cmd : {"tr", "sendfax"}) {
        SCOPED_TRACE(cmd);
        std::istringstream sigs(read_file(bin + "/" + cmd + ".sigs"));
        std::string blk_key, blk, ign_key, ign;
        sigs >> blk_key >> blk >> ign_key >> ign;
        EXPECT_EQ(blk_key + blk, "SigBlk:0000000000000000");
        // Signals 1 to 31 only: the two that the C library keeps for itself
        // above them cannot be reset by the rig, and a test run that was
        // handed them ignored hands them on.
        ASSERT_EQ(ign_key, "SigIgn:");
        EXPECT_EQ(std::stoull(ign, nullptr, 16) & 0x7fffffffu, 0u) << ign;
        EXPECT_EQ(read_file(bin + "/" + cmd + ".tty"), "foreground\n");
    }
}

// ^Z while sendfax runs stops nothing for good: the program would otherwise
// wait for ever on a stopped group that holds the terminal. A sendfax of
// the test's own notes that it was continued (its shell's trap runs once
// the stop is undone) and waits to be let go.
TEST(EntryProgram, SuspendKeyWhileSendfaxRunsDoesNotHangTheRun)
{
    Plain t;
    std::string bin = t.work / "bin";
    fs::create_directory(bin);
    write_file(bin + "/sendfax",
               "#!/bin/sh\n"
               "trap ': > continued' CONT\n"
               ": > started\n"
               "i=0\n"
               "while [ ! -e go ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i + 1)); done\n"
               ": > finished\n");
    fs::permissions(bin + "/sendfax", fs::perms::owner_all);
    t.opt.env["PATH"] = bin + ":/usr/bin:/bin";
    rig::Pty p(t.opt);
    ASSERT_TRUE(accept_form(p, "doc.txt")) << p.screen();
    ASSERT_TRUE(p.wait_for([&] { return fs::exists(t.work / "started"); }));
    p.type("\x1a");
    EXPECT_TRUE(p.wait_for([&] { return fs::exists(t.work / "continued"); }))
        << "sendfax was not stopped and continued";
    write_file(t.work / "go", "");
    EXPECT_EQ(p.wait_exit(), 0) << p.screen();
    EXPECT_TRUE(fs::exists(t.work / "finished"));
    EXPECT_TRUE(fs::is_empty(t.tmpdir));
}

// The filter, held by a tr that waits to be let go, interrupted: nothing is
// submitted, and nothing of the filter is left.
TEST(EntryProgram, InterruptWhileTheFilterRunsSendsNothing)
{
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        Plain t;
        t.wait_in_filter();
        rig::Pty p(t.opt);
        ASSERT_TRUE(accept_form(p, "doc.txt")) << p.screen();
        ASSERT_TRUE(p.wait_for([&] { return fs::exists(t.work / "tr.started"); })) << p.screen();
        std::string tmp = t.only_temp_file();
        EXPECT_FALSE(tmp.empty());
        p.signal(sig);
        EXPECT_EQ(p.wait_exit(), 255) << p.screen();
        EXPECT_EQ(last_message(p), "fax not sent.") << p.screen();
        EXPECT_TRUE(p.settings_restored());
        EXPECT_EQ(session_processes(p.pid()), std::set<std::string>())
            << "outlived the program: " << joined(session_processes(p.pid()));
        EXPECT_NE(access(tmp.c_str(), F_OK), 0) << tmp << " left behind";
        EXPECT_TRUE(fs::is_empty(t.tmpdir));
        EXPECT_FALSE(fs::exists(t.work / "sendfax.args"));
    }
}

}  // namespace

namespace {

// Started from a shell, the program is not the terminal's session leader,
// so nothing else ends its commands when it ends, and a signal to the
// program alone reaches none of them (dash forks the last command of
// sh -c). The program ends the running command's whole group and reaps it
// before it removes the temporary file: nothing of the run is left once
// its status is known, and no job is submitted after it.
TEST(EntryProgram, NoCommandOutlivesTheProgramStartedFromAShell)
{
    struct Phase {
        const char *what;
        const char *marker;   // made by the waiting command
        bool slow_tr;
    } phases[] = {
        {"filter", "tr.started", true},
        {"sendfax", "sendfax.started", false},
    };
    for (const Phase &ph : phases) {
        SCOPED_TRACE(ph.what);
        Plain t;
        if (ph.slow_tr)
            t.wait_in_filter();
        else
            t.wait_in_sendfax();
        // The status is written aside and renamed into place: the file
        // appears only once it holds the whole status.
        t.opt.argv = {"/bin/sh", "-c",
                      "\"$VORN\"; s=$?; echo $s > vorn.part; mv vorn.part vorn.status; i=0; "
                      "while [ ! -e released ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i + 1)); done; "
                      "exit $s"};
        t.opt.env["VORN"] = rig::guest_dir() + "/vorn";
        rig::Pty p(t.opt);
        ASSERT_TRUE(accept_form(p, "doc.txt")) << p.screen();
        ASSERT_TRUE(p.wait_for([&] { return fs::exists(t.work / ph.marker); })) << p.screen();
        pid_t vorn = first_child(p.pid());
        ASSERT_GT(vorn, 0);
        ASSERT_EQ(kill(vorn, SIGTERM), 0);
        ASSERT_TRUE(p.wait_for([&] { return fs::exists(t.work / "vorn.status"); }));
        EXPECT_EQ(read_file(t.work / "vorn.status"), "255\n");
        // Only the shell that started the program is left in the session.
        EXPECT_EQ(session_processes(p.pid(), p.pid()), std::set<std::string>())
            << "outlived the program: " << joined(session_processes(p.pid(), p.pid()));
        EXPECT_TRUE(fs::is_empty(t.tmpdir));
        // Let go, a surviving command would go on now.
        write_file(t.work / "tr.go", "");
        write_file(t.work / "sendfax.go", "");
        write_file(t.work / "released", "");
        EXPECT_EQ(p.wait_exit(), 255);
        if (ph.slow_tr) {
            EXPECT_FALSE(fs::exists(t.work / "sendfax.args")) << "sendfax ran after the interrupt";
        }
        EXPECT_TRUE(fs::is_empty(t.tmpdir));
    }
}

}  // namespace

namespace {

// Byte for byte on the marker terminal: once the form is done the screen is
// cleared and the terminal restored (its settings back, so a newline goes out
// as CR LF, then me, se, CS) before any message; the exit hook sends me, se,
// CS once more at the end.
TEST(EntryProgram, TerminalRestoredBeforeEveryMessage)
{
    struct Way {
        const char *what;
        std::string keys;
        std::map<std::string, std::string> env;
        int status;
        std::string tail;     // everything from the last <CL> on
    } ways[] = {
        {"cancel", "5551234\t\x05", {}, 0, "<CL><ME><SE><CS>No fax sent.\r\n<ME><SE><CS>"},
        {"submitted", "5551234\tdoc.txt\r", {}, 0,
         "<CL><ME><SE><CS>Handing the fax to the fax server ...\r\n<ME><SE><CS>"},
        {"sendfax fails", "5551234\tdoc.txt\r", {{"SENDFAX_STATUS", "1"}}, 255,
         "<CL><ME><SE><CS>Handing the fax to the fax server ...\r\nfax not sent.\r\n<ME><SE><CS>"},
        {"alias too long", "jane\tdoc.txt\r", {{"HOME", "."}}, 255,
         "<CL><ME><SE><CS>Phone number alias jane too long\r\n<ME><SE><CS>"},
        {"no temporary file", "5551234\tdoc.txt\r", {{"TMPDIR", "/nonexistent/vorn"}}, 255,
         "<CL><ME><SE><CS>can't create a temporary file: No such file or directory\r\n"
         "fax not sent.\r\n<ME><SE><CS>"},
    };
    for (const Way &w : ways) {
        SCOPED_TRACE(w.what);
        Plain t;
        write_file(t.work / ".faxrc", "jane " + std::string(64, '7') + "\n");   // HOME=.
        t.opt.term = "marker";
        for (const auto &[k, v] : w.env)
            t.opt.env[k] = v;
        rig::Pty p(t.opt);
        ASSERT_TRUE(p.wait_idle());
        p.type(w.keys);
        EXPECT_EQ(p.wait_exit(), w.status);
        const std::string &raw = p.raw();
        size_t cl = raw.rfind("<CL>");
        ASSERT_NE(cl, std::string::npos);
        EXPECT_EQ(raw.substr(cl), w.tail);
        EXPECT_TRUE(p.settings_restored());
        EXPECT_TRUE(fs::is_empty(t.tmpdir));
    }
}

}  // namespace
