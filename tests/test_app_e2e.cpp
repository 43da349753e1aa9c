// SPDX-License-Identifier: MIT
// The entry program end to end with its real peers: the real tr, and the
// real sendfax of hylafax-client submitting to a fax queue on 127.0.0.1
// (started for these tests by the CTest fixture in e2e.cmake). The form is
// filled in on a pseudo-terminal; the queued job's file in the queue's
// sendq then shows what the queue made of it: number, receiver, company,
// regarding, job tag, time to send, notification, cover page or none, and
// the document's text, which must arrive without its Ctrl-D bytes.
#include "test_app_form.h"

#include <cstdio>
#include <ctime>
#include <map>
#include <regex>

using namespace app_test;

namespace {

#ifndef FAXQ_STATE
#define FAXQ_STATE ""
#endif

const std::string spool = "/var/spool/hylafax";

std::string run_cmd(const std::string &cmd)
{
    std::string out;
    if (FILE *f = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0)
            out.append(buf, n);
        pclose(f);
    }
    return out;
}

// Why these tests cannot run here, or "" when they can.
std::string missing_queue()
{
    for (const char *p : {"/usr/bin/sendfax", "/usr/bin/faxstat", "/usr/bin/faxrm", "/usr/bin/tr"})
        if (access(p, X_OK) != 0)
            return std::string(p) + " is not installed (Debian: hylafax-client hylafax-server)";
    if (access((spool + "/sendq").c_str(), R_OK | X_OK) != 0)
        return "the queue's sendq cannot be read here (hylafax-server missing, or not root)";
    if (run_cmd("FAXSERVER=127.0.0.1 timeout 10 faxstat -s </dev/null 2>&1").find("Running") ==
        std::string::npos)
        return std::string("no fax queue answers on 127.0.0.1 (ctest's fixture faxq.start "
                           "starts one as root; state in ") + FAXQ_STATE + ")";
    return "";
}

// The job file: each line "key:value"; postscript lines kept in order.
struct Job {
    std::map<std::string, std::string> v;
    std::vector<std::string> postscript;
};

Job read_job(const std::string &id)
{
    Job j;
    std::istringstream in(read_file(spool + "/sendq/q" + id));
    std::string line;
    while (std::getline(in, line)) {
        size_t c = line.find(':');
        if (c == std::string::npos)
            continue;
        std::string k = line.substr(0, c), val = line.substr(c + 1);
        if (k == "postscript")
            j.postscript.push_back(val);
        else if (!j.v.count(k))
            j.v[k] = val;
    }
    return j;
}

// "0::docq/doc12.ps.7" -> the file under the spool.
std::string doc_path(const std::string &ps)
{
    size_t c = ps.rfind(':');
    return spool + "/" + ps.substr(c + 1);
}

struct Submitted {
    int status = -1;
    std::string screen, job;
};

// Fills the form and accepts it; the job id comes from sendfax's report.
Submitted submit(const WorkDir &w, const Form &f)
{
    Submitted s;
    rig::Options o;
    o.argv = {"vorn"};
    o.term = "xterm";
    o.cwd = w.path.string();
    o.env["FAXSERVER"] = "127.0.0.1";
    rig::Pty p(o);
    if (!p.wait_text("Transmit Telefax") || !p.wait_idle()) {
        s.screen = p.screen();
        return s;
    }
    p.type(keys(f));
    s.status = p.wait_exit(60000);
    s.screen = p.screen();
    std::smatch m;
    static const std::regex id("request id is ([0-9]+)");
    if (std::regex_search(s.screen, m, id))
        s.job = m[1];
    EXPECT_TRUE(p.settings_restored());
    EXPECT_TRUE(dir_empty(p.tmpdir())) << "temporary file left behind";
    return s;
}

// Removes the job from the queue when the test is done with it.
struct Dequeue {
    std::string job;
    ~Dequeue()
    {
        if (!job.empty())
            run_cmd("FAXSERVER=127.0.0.1 timeout 10 faxrm " + job + " </dev/null >/dev/null 2>&1");
    }
};

const std::string doc_text = "page one\x04\nline two\x04\x04 end\n\x04";

TEST(EndToEnd, CoverPageJobReachesTheQueue)
{
    if (std::string why = missing_queue(); !why.empty())
        GTEST_SKIP() << why;
    WorkDir w;
    std::string name = "e2e-" + std::to_string(getpid()) + "-cover.txt";
    write_file(w / name, doc_text);
    Form f{"5551234", name, "Jane Doe", "Acme $Co", "Q3 `report` & more", "23:59", true,
           {"first", "", "third", ""}};
    time_t before = time(nullptr);
    Submitted s = submit(w, f);
    Dequeue dq{s.job};
    ASSERT_EQ(s.status, 0) << s.screen;
    ASSERT_FALSE(s.job.empty()) << s.screen;

    Job j = read_job(s.job);
    EXPECT_EQ(j.v["number"], "5551234");
    EXPECT_EQ(j.v["receiver"], "Jane Doe");
    EXPECT_EQ(j.v["company"], "Acme $Co");
    EXPECT_EQ(j.v["regarding"], "Q3 `report` & more");
    EXPECT_EQ(j.v["jobtag"], name);
    EXPECT_EQ(j.v["notify"], "when done+requeued");
    // The next 23:59 local time.
    time_t tts = std::stol(j.v["tts"].empty() ? "0" : j.v["tts"]);
    struct tm lt;
    localtime_r(&tts, &lt);
    EXPECT_EQ(lt.tm_hour, 23);
    EXPECT_EQ(lt.tm_min, 59);
    EXPECT_GE(tts, before - 60);
    EXPECT_LE(tts, before + 24 * 3600 + 60);

    ASSERT_EQ(j.postscript.size(), 2u) << "a cover page and the document";
    std::string cover = read_file(doc_path(j.postscript[0]));
    EXPECT_NE(j.postscript[0].find(".cover"), std::string::npos) << j.postscript[0];
    EXPECT_NE(cover.find("/to (Jane Doe) def"), std::string::npos);
    EXPECT_NE(cover.find("/comments (first third) def"), std::string::npos);
    std::string doc = read_file(doc_path(j.postscript[1]));
    EXPECT_NE(doc.find("(page one)"), std::string::npos);
    EXPECT_NE(doc.find("(line two end)"), std::string::npos);
    EXPECT_EQ(doc.find('\x04'), std::string::npos);
}

TEST(EndToEnd, JobWithoutCoverPage)
{
    if (std::string why = missing_queue(); !why.empty())
        GTEST_SKIP() << why;
    WorkDir w;
    std::string name = "e2e-" + std::to_string(getpid()) + "-plain.txt";
    write_file(w / name, doc_text);
    Form f{"5550123", name};
    time_t before = time(nullptr);
    Submitted s = submit(w, f);
    Dequeue dq{s.job};
    ASSERT_EQ(s.status, 0) << s.screen;
    ASSERT_FALSE(s.job.empty()) << s.screen;

    Job j = read_job(s.job);
    EXPECT_EQ(j.v["number"], "5550123");
    EXPECT_EQ(j.v["jobtag"], name);
    EXPECT_EQ(j.v["notify"], "when done");
    EXPECT_EQ(j.v["receiver"], "");
    // Sent as soon as possible: no time given.
    time_t tts = std::stol(j.v["tts"].empty() ? "0" : j.v["tts"]);
    EXPECT_TRUE(tts == 0 || (tts >= before - 60 && tts <= time(nullptr) + 60)) << tts;
    ASSERT_EQ(j.postscript.size(), 1u) << "the document only";
    EXPECT_EQ(j.postscript[0].find(".cover"), std::string::npos);
    std::string doc = read_file(doc_path(j.postscript[0]));
    EXPECT_NE(doc.find("(page one)"), std::string::npos);
    EXPECT_NE(doc.find("(line two end)"), std::string::npos);
    EXPECT_EQ(doc.find('\x04'), std::string::npos);
}

// The queue's protocol takes no double quote in the Subject: sendfax
// fails, and the program says so.
TEST(EndToEnd, SendfaxRefusalIsReported)
{
    if (std::string why = missing_queue(); !why.empty())
        GTEST_SKIP() << why;
    WorkDir w;
    write_file(w / "doc.txt", doc_text);
    Submitted s = submit(w, Form{"5550123", "doc.txt", "", "", "Q3 \"report\""});
    Dequeue dq{s.job};
    EXPECT_EQ(s.status, 255) << s.screen;
    EXPECT_EQ(s.screen.rfind("fax not sent."), s.screen.find_last_not_of('\n') - 12) << s.screen;
    EXPECT_TRUE(s.job.empty()) << s.screen;
}

TEST(EndToEnd, MissingDocumentQueuesNothing)
{
    if (std::string why = missing_queue(); !why.empty())
        GTEST_SKIP() << why;
    WorkDir w;
    Submitted s = submit(w, Form{"5550123", "no-such-document.txt"});
    Dequeue dq{s.job};
    EXPECT_EQ(s.status, 255) << s.screen;
    EXPECT_NE(s.screen.find("fax not sent."), std::string::npos) << s.screen;
    EXPECT_TRUE(s.job.empty()) << s.screen;
}

}  // namespace
