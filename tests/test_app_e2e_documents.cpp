// SPDX-License-Identifier: MIT
// The document and the exit status end to end: vorn on a pseudo-terminal
// with the real tr and the real sendfax, submitting to the tests' own fax
// queue (rig/faxqueue.h), reached as a user would reach another fax
// server: a ~/.hylarc of the user's own naming the queue's host and port.
// A PDF and a TIFF land in the queue's docq byte for byte; a PNG and a JPEG
// are queued (sendfax converts them with netpbm). Interrupted at random
// moments of a (slowed) submission, vorn's status says whether a job was
// queued, and nothing of the run outlives it; interrupted after sendfax
// printed its request id, it says the fax was queued.
#include "test_app_form.h"

#include <algorithm>
#include <csignal>
#include <random>
#include <regex>

#include "rig/faxqueue.h"

using namespace app_test;

namespace {


#define REQUIRE_QUEUE(q)                                                                    \
    FAXQUEUE_REQUIRE_WITH(q, faxqueue::missing({{"/usr/bin/sendfax", "hylafax-client"}, \
                                                {"/usr/bin/tr", "hylafax-client"}}))

// A HOME of the test's own whose ~/.hylarc names the queue, as the README
// tells a user to reach another fax server: no FAXSERVER at all.
std::map<std::string, std::string> user_env(const WorkDir &w, const faxqueue::Queue &q)
{
    std::string home = w / "home";
    fs::create_directories(home);
    write_file(home + "/.hylarc", "Host: 127.0.0.1\nPort: " + std::to_string(q.port) + "\n");
    return {{"HOME", home}};
}

// vorn in the work directory w, reaching the queue as a user would.
rig::Options vorn_in(const WorkDir &w, const faxqueue::Queue &q)
{
    rig::Options o;
    o.argv = {"vorn"};
    o.term = "xterm";
    o.cwd = w.path.string();
    o.env = user_env(w, q);
    return o;
}

// Whether signal `sig` waits to be taken by process `pid` (its own or its
// threads' shared pending set, from /proc/PID/status).
bool signal_pending(pid_t pid, int sig)
{
    std::istringstream status(read_file("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0)
            if (std::stoull(line.substr(7), nullptr, 16) >> (sig - 1) & 1)
                return true;
    return false;
}

// The request id sendfax printed, "" when none.
std::string request_id(const std::string &screen)
{
    std::smatch m;
    return std::regex_search(screen, m, std::regex("request id is ([0-9]+)")) ? m[1].str() : "";
}

// The job whose request id the screen shows, with the document's name as
// its tag and one document; none (after a failure saying why) otherwise.
std::optional<faxqueue::Job> queued_job(const faxqueue::Queue &q, const std::string &screen,
                                        const std::string &doc)
{
    std::string id = request_id(screen);
    std::optional<faxqueue::Job> j = id.empty() ? std::nullopt : faxqueue::job(q, std::stoi(id));
    if (!j) {
        ADD_FAILURE() << "no job with the request id shown (" << id << ") in " << q.spool << "/sendq";
        return j;
    }
    EXPECT_EQ(j->get("jobtag"), doc);
    if (j->documents.size() != 1u) {
        ADD_FAILURE() << "not one document: " << j->text;
        return std::nullopt;
    }
    return j;
}

std::string make_with_gs(const WorkDir &w, const std::string &device, const std::string &name)
{
    write_file(w / "page.ps",
               "%!PS\n/Helvetica findfont 24 scalefont setfont 72 700 moveto (vorn test page) show\n"
               "72 600 translate 64 64 scale 8 8 8 [8 0 0 8 0 0] {<0404040404040404>} image\n"
               "showpage\n");
    rig::Options o;
    o.argv = {"/usr/bin/gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=" + device,
              "-dEncodeGrayImages=false", "-dAutoFilterGrayImages=false", "-dCompressPages=false",
              "-sOutputFile=" + (w / name), w / "page.ps"};
    o.term = "";
    rig::Result r = rig::run_plain(o);
    return r.status == 0 ? "" : "gs -sDEVICE=" + device + ": " + r.err;
}

TEST(EndToEndDocuments, PdfAndTiffLandInDocqByteForByte)
{
    const faxqueue::Queue &q = faxqueue::shared();
    REQUIRE_QUEUE(q);
    if (access("/usr/bin/gs", X_OK) != 0)
        GTEST_SKIP() << "Ghostscript is not installed (Debian: ghostscript; make test installs it)";
    struct Kind {
        const char *device, *name;
    } kinds[] = {{"pdfwrite", "page.pdf"}, {"tiffg3", "page.tif"}};
    for (const Kind &k : kinds) {
        SCOPED_TRACE(k.name);
        WorkDir w;
        ASSERT_EQ(make_with_gs(w, k.device, k.name), "");
        std::string original = read_file(w / k.name);
        ASSERT_NE(original.find('\x04'), std::string::npos) << "no 0x04 byte to lose";
        rig::Pty p(vorn_in(w, q));
        ASSERT_TRUE(accept_form(p, k.name)) << p.screen();
        ASSERT_EQ(p.wait_exit(60000), 0) << p.screen();
        std::string screen = p.screen();
        // The server ~/.hylarc names, on the line shown while sendfax runs.
        EXPECT_EQ(p.row(0), "Handing the fax to the fax server at 127.0.0.1:" + std::to_string(q.port) +
                                " ...")
            << screen;
        std::optional<faxqueue::Job> j = queued_job(q, screen, k.name);
        ASSERT_TRUE(j) << screen;
        EXPECT_TRUE(faxqueue::read(j->documents[0].path) == original)
            << j->documents[0].path << " differs from " << k.name << " (" << original.size()
            << " bytes)";
        EXPECT_TRUE(dir_empty(p.tmpdir())) << "temporary file left behind";
    }
}

// Interrupts at random moments of a submission slowed down by a sendfax
// that waits before it execs the real one: from the accept on, through the
// filter, the wait and the real sendfax's talk with the queue. vorn runs as
// the terminal's session leader, or under a shell (the signal then goes to
// vorn alone). Each run: status 0 exactly when a job was queued (255 with
// "fax not sent." otherwise), and no process of the run left once vorn's
// status is known.
TEST(EndToEndDocuments, InterruptedSubmissionStatusMatchesTheQueue)
{
    const faxqueue::Queue &q = faxqueue::shared();
    REQUIRE_QUEUE(q);
    std::mt19937 rng(20261224);
    const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    bool saw_queued = false, saw_refused = false;
    for (int run = 0; run < 40; run++) {
        int sig = signals[rng() % 4];
        bool from_shell = rng() % 2 != 0;
        int delay_us = static_cast<int>(rng() % 700000);
        SCOPED_TRACE("run " + std::to_string(run) + ": " + strsignal(sig) + " after " +
                     std::to_string(delay_us) + " us, " + (from_shell ? "from a shell" : "session leader"));
        WorkDir w;
        write_file(w / "doc.txt", "page one\x04\n");
        rig::Options o;
        o.argv = {"vorn"};
        if (from_shell) {
            o.argv = {"/bin/sh", "-c",
                      "\"$VORN\"; s=$?; echo $s > vorn.part; mv vorn.part vorn.status; "
                      "while [ ! -e released ]; do sleep 0.05; done; exit $s"};
            o.env["VORN"] = rig::guest_dir() + "/vorn";
        }
        o.term = "xterm";
        o.cwd = w.path.string();
        for (const auto &[k, v] : user_env(w, q))
            o.env[k] = v;
        o.env["PATH"] = fixtures + "/slow:/usr/bin:/bin";
        o.env["SENDFAX_DELAY"] = "0.3";
        std::vector<int> before = faxqueue::job_ids(q);
        rig::Pty p(o);
        ASSERT_TRUE(form_shown(p)) << p.screen();
        pid_t vorn = p.pid();
        if (from_shell) {
            vorn = first_child(p.pid());
            ASSERT_GT(vorn, 0);
        }
        p.type("5551234\tdoc.txt\r");
        // The random moment: a test of timing, not a wait for a state.
        usleep(static_cast<useconds_t>(delay_us));
        kill(vorn, sig);
        int status;
        if (from_shell) {
            ASSERT_TRUE(p.wait_for([&] { return fs::exists(w / "vorn.status"); })) << p.screen();
            status = std::stoi(read_file(w / "vorn.status"));
        } else {
            status = p.wait_exit();
        }
        // Once the status is known, nothing of the run is left.
        std::set<std::string> left = session_processes(p.pid(), from_shell ? p.pid() : 0);
        EXPECT_EQ(left, std::set<std::string>()) << "outlived vorn: " << joined(left);
        std::vector<int> after = faxqueue::job_ids(q);
        bool queued = after.size() > before.size();
        EXPECT_EQ(after.size() - before.size(), queued ? 1u : 0u);
        EXPECT_EQ(status, queued ? 0 : 255) << (queued ? "a job was queued" : "no job was queued")
                                            << "\n" << p.screen();
        if (status == 255) {
            EXPECT_EQ(last_message(p), "fax not sent.") << p.screen();
        } else {
            EXPECT_NE(p.screen().find("request id is"), std::string::npos) << p.screen();
        }
        if (!from_shell) {
            EXPECT_TRUE(p.settings_restored()) << p.settings_diff();
        }
        (queued ? saw_queued : saw_refused) = true;
        EXPECT_TRUE(dir_empty(p.tmpdir())) << "temporary file left behind";
        write_file(w / "released", "");
        if (from_shell) {
            EXPECT_EQ(p.wait_exit(), status);
        }
        if (HasFailure())
            return;
    }
    // The moments reach both sides of the hand-over; otherwise the runs
    // proved half of what they should.
    EXPECT_TRUE(saw_queued);
    EXPECT_TRUE(saw_refused);
}

// Interrupted once the queue has the job (sendfax printed its request id
// and then lingers): vorn says the fax was queued, with its request id, and
// ends with 0, whether sendfax ends by itself within the time vorn gives it
// or is ended after it, and whether vorn or (the keyboard's interrupt, a
// hang-up) sendfax itself got the signal. Nothing of the run is left.
TEST(EndToEndDocuments, InterruptAfterTheRequestIdReportsTheQueuedJob)
{
    const faxqueue::Queue &q = faxqueue::shared();
    REQUIRE_QUEUE(q);
    struct Way {
        const char *what;
        int sig;              // to vorn; 0: the interrupt key, or a hang-up
        const char *linger;   // seconds sendfax takes after the queue took the job;
                              // "": until vorn has taken the signal
        bool hangup;          // the terminal then shows nothing more
    } ways[] = {
        {"SIGTERM, sendfax ends by itself", SIGTERM, "", false},
        {"SIGHUP, sendfax ends by itself", SIGHUP, "", false},
        {"SIGINT, sendfax ended after the wait", SIGINT, "60", false},
        {"SIGQUIT, sendfax ended after the wait", SIGQUIT, "60", false},
        {"interrupt key", 0, "60", false},
        {"hang-up", 0, "60", true},
    };
    for (const Way &w : ways) {
        SCOPED_TRACE(w.what);
        WorkDir wd;
        write_file(wd / "doc.txt", "page one\n");
        rig::Options o = vorn_in(wd, q);
        o.env["PATH"] = fixtures + "/lingering:/usr/bin:/bin";
        if (*w.linger)
            o.env["SENDFAX_LINGER"] = w.linger;
        else
            o.env["SENDFAX_RELEASE"] = wd / "release";
        std::vector<int> before = faxqueue::job_ids(q);
        rig::Pty p(o);
        ASSERT_TRUE(accept_form(p, "doc.txt")) << p.screen();
        // The queue has the job once sendfax.done is there; the linger has
        // begun once its sleep runs. A signal in between reaches a shell
        // that holds it back until the command it then starts has ended.
        ASSERT_TRUE(p.wait_for([&] {
            std::set<std::string> run = session_processes(p.pid());
            return fs::exists(wd / "sendfax.done") &&
                   std::any_of(run.begin(), run.end(), [](const std::string &s) { return s.ends_with(" (sleep)"); });
        })) << p.screen();
        // vorn passes sendfax's line on: once the terminal has it, an
        // interrupt comes after the user saw the request id (and a hang-up
        // would cut off what comes later).
        ASSERT_TRUE(p.wait_text("request id is")) << p.screen();
        if (w.sig != 0)
            p.signal(w.sig);
        if (!*w.linger) {
            // sendfax ends by itself once vorn has taken the signal (it is
            // no longer pending), not before.
            ASSERT_TRUE(p.wait_for([&] { return !signal_pending(p.pid(), w.sig); })) << p.screen();
            write_file(wd / "release", "");
        }
        else if (w.hangup)
            p.hangup();
        else
            p.type("\x03");
        EXPECT_EQ(p.wait_exit(60000), 0) << p.screen();
        EXPECT_EQ(faxqueue::job_ids(q).size(), before.size() + 1);
        std::string screen = p.screen();
        std::string id = request_id(screen);
        ASSERT_NE(id, "") << screen;
        EXPECT_TRUE(faxqueue::job(q, std::stoi(id))) << "job " << id << " not queued";
        if (!w.hangup) {
            EXPECT_EQ(last_message(p), "fax queued (request id " + id + ").") << screen;
            EXPECT_TRUE(p.settings_restored()) << p.settings_diff();
        }
        EXPECT_EQ(session_processes(p.pid()), std::set<std::string>())
            << "outlived vorn: " << joined(session_processes(p.pid()));
        EXPECT_TRUE(dir_empty(p.tmpdir())) << "temporary file left behind";
    }
}

// Images that sendfax converts with netpbm's pngtopnm and jpegtopnm go to
// the queue, as the README says.
TEST(EndToEndDocuments, PngAndJpegAreQueued)
{
    const faxqueue::Queue &q = faxqueue::shared();
    REQUIRE_QUEUE(q);
    for (const char *tool : {"/usr/bin/gs", "/usr/bin/pngtopnm", "/usr/bin/jpegtopnm"})
        if (access(tool, X_OK) != 0)
            GTEST_SKIP() << tool << " is not installed (Debian: ghostscript, netpbm; make test installs them)";
    struct Kind {
        const char *device, *name;
    } kinds[] = {{"pnggray", "page.png"}, {"jpeggray", "page.jpg"}};
    for (const Kind &k : kinds) {
        SCOPED_TRACE(k.name);
        WorkDir w;
        ASSERT_EQ(make_with_gs(w, k.device, k.name), "");
        rig::Pty p(vorn_in(w, q));
        ASSERT_TRUE(accept_form(p, k.name)) << p.screen();
        ASSERT_EQ(p.wait_exit(60000), 0) << p.screen();
        std::string screen = p.screen();
        std::optional<faxqueue::Job> j = queued_job(q, screen, k.name);
        ASSERT_TRUE(j) << screen;
        EXPECT_FALSE(faxqueue::read(j->documents[0].path).empty()) << j->documents[0].path;
        EXPECT_TRUE(dir_empty(p.tmpdir())) << "temporary file left behind";
    }
}

// sendfax's own complaints about a document name the user's file: the
// copy it is given has the document's name.
TEST(EndToEndDocuments, SendfaxMessagesNameTheUsersFile)
{
    const faxqueue::Queue &q = faxqueue::shared();
    REQUIRE_QUEUE(q);
    struct Case {
        const char *name, *bytes, *complaint;
    } cases[] = {
        {"brief.txt", "Sehr geehrter Herr M\xc3\xbcller,\n", "brief.txt: Can not determine file type"},
        {"letter.docx", "PK\x03\x04 not a format sendfax knows\n", "letter.docx: Can not determine file type"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WorkDir w;
        write_file(w / c.name, c.bytes);
        rig::Pty p(vorn_in(w, q));
        ASSERT_TRUE(accept_form(p, c.name)) << p.screen();
        EXPECT_EQ(p.wait_exit(60000), 255) << p.screen();
        std::string screen = p.screen();
        EXPECT_TRUE(std::regex_search(screen, std::regex("/vorn[A-Za-z0-9]{6}/" + std::string(c.complaint))))
            << screen;
        EXPECT_EQ(last_message(p), "fax not sent.") << screen;
        EXPECT_TRUE(dir_empty(p.tmpdir())) << "temporary file left behind";
    }
}

}  // namespace
