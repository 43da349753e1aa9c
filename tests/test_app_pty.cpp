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

const std::string fixtures = rig::source_dir() + "/tests/fixtures";

// The document: Ctrl-D bytes in it, which the filter removes.
const std::string doc_text = "page one\x04\nline two\x04\x04 end\n\x04";
const std::string doc_clean = "page one\nline two end\n";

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
        {"alias not found", {"bob", "doc.txt"}, "jane 1\n", {}, {}, 255,
         "Phone number alias bob not found", true, "", {}},
        {"alias without a value", {"jane", "doc.txt"}, "jane\n", {}, {}, 255,
         "Phone number alias jane not found", true, "", {}},
        {"alias with HOME unset", {"jane", "doc.txt"}, std::nullopt, {}, {"HOME"}, 0,
         "***Warning - no $HOME environment variable", true,
         R"(sendfax  -D  -n  -i "doc.txt"  -d "5550002" @TMP@)",
         {"-D", "-n", "-i", "doc.txt", "-d", "5550002", "@TMP@"},
         "***Warning - no $HOME environment variable\r\n***Warning - no $HOME environment variable\r\n"},
        {"HOME too long for the alias path", {"jane", "doc.txt"}, std::nullopt,
         {{"HOME", "/" + std::string(250, 'h')}}, {}, 255, "Phone number alias jane not found",
         true, "", {}, "can't open ~/.faxrc: File name too long"},
        {"missing document", {"5551234", "nope.txt"}, {}, {}, {}, 255, "fax not sent.", true, "",
         {}},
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
        run.status = p.wait_exit(30000);
        EXPECT_EQ(run.status, c.status) << p.screen();
        EXPECT_EQ(last_message(p).rfind(c.message, 0), 0u)
            << "last message: " << last_message(p) << "\n" << p.screen();
        if (c.message.empty()) {
            EXPECT_EQ(p.screen(), std::string(24, '\n'));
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
        run.tmpname = f.substr(gt + 2);
        EXPECT_EQ(run.tmpname.rfind(run.tmpdir + "/vorn", 0), 0u) << run.tmpname;
        EXPECT_EQ(run.tmpname.size(), run.tmpdir.size() + 11) << run.tmpname;
        std::string ef = c.form.file == F ? EF : c.form.file;
        std::string expect = filter_cmd;
        expect.replace(expect.find("@FILE@"), 6, ef);
        EXPECT_EQ(f, with_tmp(expect, run.tmpname));
        EXPECT_NE(access(run.tmpname.c_str(), F_OK), 0) << run.tmpname << " left behind";
    }
    if (!c.sendfax.empty()) {
        EXPECT_EQ(run.commands[1], with_tmp(c.sendfax, run.tmpname));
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
                         [](const testing::TestParamInfo<size_t> &i) {
                             std::string n = cases()[i.param].name;
                             for (char &ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return n;
                         });

}  // namespace
