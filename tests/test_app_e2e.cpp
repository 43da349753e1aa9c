// SPDX-License-Identifier: MIT
// The entry program end to end with its real peers: the real tr, and the
// real sendfax of hylafax-client submitting to the tests' own fax queue
// (rig/faxqueue.h: faxq and hfaxd on a spool under the build tree, on
// 127.0.0.1 and a port of their own). The form is filled in on a
// pseudo-terminal; the queued job's file in that spool then shows what the
// queue made of it: number, receiver, company, regarding, job tag, time to
// send, notification, cover page or none, and the document's text, which
// must arrive without its Ctrl-D bytes. Nothing may land in another queue:
// not in one on the default port, not in the system spool.
#include "test_app_form.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <regex>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "rig/faxqueue.h"

using namespace app_test;

namespace {

const std::string system_spool = "/var/spool/hylafax";

// Job files in `spool` that carry `tag` (every test tags its job with a
// name of its own): a job that went to the wrong queue.
std::vector<std::string> jobs_tagged(const std::string &spool, const std::string &tag)
{
    std::vector<std::string> found;
    for (const char *d : {"sendq", "doneq"}) {
        std::error_code ec;
        for (fs::directory_iterator it(spool + "/" + d, ec), end; !ec && it != end; it.increment(ec))
            if (read_file(it->path().string()).find("jobtag:" + tag + "\n") != std::string::npos)
                found.push_back(it->path().string());
    }
    return found;
}

// "" when the tests' queue may take jobs here; otherwise why not.
std::string missing_tools()
{
    return faxqueue::missing({{"/usr/bin/sendfax", "hylafax-client"},
                              {"/usr/bin/faxstat", "hylafax-client"},
                              {"/usr/bin/tr", "hylafax-client"}});
}

#define REQUIRE_QUEUE(q) FAXQUEUE_REQUIRE_WITH(q, missing_tools())

struct Submitted {
    int status = -1;
    std::string screen, job;
};

// Fills the form and accepts it, vorn's environment being the client's of
// the tests' queue plus `env`; the job id comes from sendfax's report.
Submitted submit(const WorkDir &w, const Form &f, const std::map<std::string, std::string> &env)
{
    Submitted s;
    rig::Options o;
    o.argv = {"vorn"};
    o.term = "xterm";
    o.cwd = w.path.string();
    o.env = env;
    rig::Pty p(o);
    if (!form_shown(p)) {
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

Submitted submit(const WorkDir &w, const Form &f) { return submit(w, f, faxqueue::shared().client_env()); }

// The system spool, where it exists, holds no job of this test's.
struct SystemSpoolUntouched {
    std::string tag;
    ~SystemSpoolUntouched()
    {
        if (!tag.empty()) {
            EXPECT_EQ(jobs_tagged(system_spool, tag), std::vector<std::string>{});
        }
    }
};

const std::string doc_text = "page one\x04\nline two\x04\x04 end\n\x04";

// A document name no other test run uses; it is also the job's tag.
std::string unique_name(const std::string &what)
{
    return "e2e-" + std::to_string(getpid()) + "-" + what + ".txt";
}

// The job `s` left in `q`, with what every accepted submission shows: status
// 0, the request id sendfax reported is the newest job's, the job carries
// the test's tag, and its last document holds the text without the Ctrl-D
// bytes. Nothing when there is no such job (the failure is recorded).
std::optional<faxqueue::Job> queued(const faxqueue::Queue &q, const Submitted &s, const std::string &tag)
{
    EXPECT_EQ(s.status, 0) << s.screen;
    std::optional<faxqueue::Job> j = faxqueue::newest_job(q);
    if (!j) {
        ADD_FAILURE() << "no job in " << q.spool << "/sendq\n" << s.screen;
        return j;
    }
    EXPECT_EQ(std::to_string(j->id), s.job) << s.screen;
    EXPECT_EQ(j->get("jobtag"), tag);
    if (j->documents.empty()) {
        ADD_FAILURE() << "the job has no document";
        return j;
    }
    std::string doc = faxqueue::read(j->documents.back().path);
    EXPECT_NE(doc.find("(page one)"), std::string::npos);
    EXPECT_NE(doc.find("(line two end)"), std::string::npos);
    EXPECT_EQ(doc.find('\x04'), std::string::npos);
    return j;
}

TEST(EndToEnd, CoverPageJobReachesTheQueue)
{
    const faxqueue::Queue &q = faxqueue::shared();
    REQUIRE_QUEUE(q);
    WorkDir w;
    std::string name = unique_name("cover");
    SystemSpoolUntouched untouched{name};
    write_file(w / name, doc_text);
    Form f{"5551234", name, "Jane Doe", "Acme $Co", "Q3 `report` & more", "23:59", true,
           {"first", "", "third", ""}};
    time_t before = time(nullptr);
    std::optional<faxqueue::Job> j = queued(q, submit(w, f), name);
    ASSERT_TRUE(j);
    EXPECT_EQ(j->get("number"), "5551234");
    EXPECT_EQ(j->get("receiver"), "Jane Doe");
    EXPECT_EQ(j->get("company"), "Acme $Co");
    EXPECT_EQ(j->get("regarding"), "Q3 `report` & more");
    EXPECT_EQ(j->get("notify"), "when done+requeued");
    // The next 23:59 local time.
    time_t tts = std::stol(j->get("tts").empty() ? "0" : j->get("tts"));
    struct tm lt;
    localtime_r(&tts, &lt);
    EXPECT_EQ(lt.tm_hour, 23);
    EXPECT_EQ(lt.tm_min, 59);
    EXPECT_GE(tts, before - 60);
    EXPECT_LE(tts, before + 24 * 3600 + 60);

    ASSERT_EQ(j->documents.size(), 2u) << "a cover page and the document";
    EXPECT_NE(j->documents[0].path.find(".cover"), std::string::npos) << j->documents[0].path;
    std::string cover = faxqueue::read(j->documents[0].path);
    EXPECT_NE(cover.find("/to (Jane Doe) def"), std::string::npos);
    EXPECT_NE(cover.find("/comments (first third) def"), std::string::npos);
}

TEST(EndToEnd, JobWithoutCoverPage)
{
    const faxqueue::Queue &q = faxqueue::shared();
    REQUIRE_QUEUE(q);
    WorkDir w;
    std::string name = unique_name("plain");
    SystemSpoolUntouched untouched{name};
    write_file(w / name, doc_text);
    Form f{"5550123", name};
    time_t before = time(nullptr);
    std::optional<faxqueue::Job> j = queued(q, submit(w, f), name);
    ASSERT_TRUE(j);
    EXPECT_EQ(j->get("number"), "5550123");
    EXPECT_EQ(j->get("notify"), "when done");
    EXPECT_EQ(j->get("receiver"), "");
    // Sent as soon as possible: no time given.
    time_t tts = std::stol(j->get("tts").empty() ? "0" : j->get("tts"));
    EXPECT_TRUE(tts == 0 || (tts >= before - 60 && tts <= time(nullptr) + 60)) << tts;
    ASSERT_EQ(j->documents.size(), 1u) << "the document only";
    EXPECT_EQ(j->documents[0].path.find(".cover"), std::string::npos);
}

// Refused submissions: nothing is queued, and no document is left in docq.
struct Refused {
    const char *name;
    Form form;              // "@DOC@" in the file field: the document written for the test
    const char *message;    // what the screen ends with
};

void PrintTo(const Refused &r, std::ostream *os) { *os << r.name; }

class Refusal : public ::testing::TestWithParam<Refused> {};

TEST_P(Refusal, NothingIsQueued)
{
    const faxqueue::Queue &q = faxqueue::shared();
    REQUIRE_QUEUE(q);
    WorkDir w;
    Form f = GetParam().form;
    if (f.file == "@DOC@") {
        f.file = unique_name(GetParam().name);
        write_file(w / f.file, doc_text);
    }
    SystemSpoolUntouched untouched{f.file};
    std::vector<int> jobs = faxqueue::job_ids(q);
    std::vector<std::string> docs = faxqueue::docq(q);
    Submitted s = submit(w, f);
    EXPECT_EQ(s.status, 255) << s.screen;
    std::string screen = s.screen.substr(0, s.screen.find_last_not_of('\n') + 1);
    EXPECT_EQ(screen.substr(screen.rfind('\n') + 1), GetParam().message) << s.screen;
    EXPECT_TRUE(s.job.empty()) << s.screen;
    EXPECT_EQ(faxqueue::job_ids(q), jobs);
    EXPECT_EQ(faxqueue::docq(q), docs);
}

INSTANTIATE_TEST_SUITE_P(
    EndToEnd, Refusal,
    ::testing::Values(
        // The queue's protocol takes no double quote in the Subject:
        // sendfax fails, and the program says so.
        Refused{"QuoteInSubject", Form{"5550123", "@DOC@", "", "", "Q3 \"report\""}, "fax not sent."}),
    [](const ::testing::TestParamInfo<Refused> &i) { return std::string(i.param.name); });

// vorn's client finds the tests' queue however it is pointed there: by the
// HOME whose .hylarc names the queue (with no FAXSERVER, and with one that
// points elsewhere), or by FAXSERVER through a HOME that leaves the server
// to it. Where the pinned HOME must win, FAXSERVER names a decoy queue on a
// port of the test's own, which a wrong route would reach: it must get
// nothing. A route that lost HOME or FAXSERVER goes by hyla.conf to the
// default port 4559, where no queue of the tests' is (no test binds it):
// the job is then not in the tests' queue.
struct Route {
    const char *name;
    bool open_home;          // HOME with Host "" (FAXSERVER decides)
    const char *faxserver;   // nullptr: unset; "@Q@": the tests' queue; "@DECOY@": the decoy
};

void PrintTo(const Route &r, std::ostream *os) { *os << r.name; }

class Routing : public ::testing::TestWithParam<Route> {};

TEST_P(Routing, JobReachesTheTestsQueueOnly)
{
    const faxqueue::Queue &q = faxqueue::shared();
    REQUIRE_QUEUE(q);
    faxqueue::Own decoy("decoy");
    FAXQUEUE_REQUIRE(decoy.queue());
    ASSERT_NE(decoy.queue().port, q.port);
    WorkDir w;
    std::string name = unique_name(GetParam().name);
    SystemSpoolUntouched untouched{name};
    write_file(w / name, doc_text);
    std::map<std::string, std::string> env{{"HOME", GetParam().open_home ? q.open_home : q.home}};
    if (const char *fs = GetParam().faxserver)
        env["FAXSERVER"] = std::string(fs) == "@Q@" ? q.server : std::string(fs) == "@DECOY@" ? decoy.queue().server : fs;
    EXPECT_TRUE(queued(q, submit(w, Form{"5550123", name}, env), name));
    EXPECT_EQ(faxqueue::job_ids(decoy.queue()), std::vector<int>{});
}

INSTANTIATE_TEST_SUITE_P(
    EndToEnd, Routing,
    ::testing::Values(Route{"PinnedHome", false, nullptr},
                      Route{"PinnedHomeBeatsFaxserver", false, "@DECOY@"},
                      Route{"Faxserver", true, "@Q@"}),
    [](const ::testing::TestParamInfo<Route> &i) { return std::string(i.param.name); });

// The queue's own promises: its spool is under the build tree and not the
// system's, it listens on 127.0.0.1 only, and a run starts from an empty
// queue even where a killed run left jobs and daemons behind.
TEST(FaxQueue, PrivateSpoolOnLoopback)
{
    const faxqueue::Queue &q = faxqueue::shared();
    REQUIRE_QUEUE(q);
    EXPECT_EQ(q.spool.rfind(rig::bin_dir() + "/", 0), 0u) << q.spool;
    EXPECT_NE(fs::weakly_canonical(q.spool), fs::path(system_spool));
    EXPECT_NE(q.port, 4559);
    EXPECT_EQ(q.server, "127.0.0.1:" + std::to_string(q.port));
    // Listening sockets on the port: local address 127.0.0.1 (0100007F) only.
    char hex[8];
    snprintf(hex, sizeof hex, "%04X", q.port);
    std::istringstream tcp(read_file("/proc/net/tcp") + read_file("/proc/net/tcp6"));
    std::string line;
    int listening = 0;
    while (std::getline(tcp, line)) {
        std::istringstream f(line);
        std::string sl, local, remote, st;
        f >> sl >> local >> remote >> st;
        if (st == "0A" && local.size() > 5 && local.substr(local.size() - 4) == hex) {
            listening++;
            EXPECT_EQ(local, std::string("0100007F:") + hex);
        }
    }
    EXPECT_EQ(listening, 1);
    // The configuration can never dial.
    std::string config = read_file(q.spool + "/etc/config");
    EXPECT_NE(config.find("ModemGroup:     \"any:^$\""), std::string::npos) << config;
    EXPECT_NE(config.find("SendFaxCmd:     /bin/false"), std::string::npos) << config;
}

sockaddr_in loopback(int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// One client session on the queue's port, a command and its reply a line.
class Session {
public:
    explicit Session(int port)
    {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = loopback(port);
        if (fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~Session()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    std::string reply()
    {
        std::string line;
        char c;
        while (read(fd_, &c, 1) == 1 && c != '\n')
            line += c;
        return line.substr(0, line.find('\r'));
    }
    std::string command(const std::string &c)
    {
        std::string l = c + "\r\n";
        if (write(fd_, l.data(), l.size()) != static_cast<ssize_t>(l.size()))
            return "";
        return reply();
    }

private:
    int fd_ = -1;
};

// hfaxd reloads a job whose file is newer than its own note of the job's
// last change; a job made in the first milliseconds of a second must keep
// what its client set on it (hfaxd's clock running behind the file stamps
// lost it, and the submission failed for want of a dial string).
TEST(FaxQueue, JobMadeAsASecondBeginsKeepsItsParameters)
{
    const faxqueue::Queue &q = faxqueue::shared();
    REQUIRE_QUEUE(q);
    for (int i = 0; i < 10; i++) {
        Session s(q.port);
        ASSERT_TRUE(s.ok()) << q.server;
        ASSERT_EQ(s.reply().substr(0, 3), "220");
        ASSERT_EQ(s.command("USER root").substr(0, 3), "230");
        // Just past the start of the next second.
        timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        timespec until{0, 1000000000L - now.tv_nsec + 300000};
        nanosleep(&until, nullptr);
        ASSERT_EQ(s.command("JNEW").substr(0, 3), "200");
        ASSERT_EQ(s.command("JPARM DIALSTRING \"5550100\"").substr(0, 3), "213");
        std::string r = s.command("JSUBM");
        EXPECT_EQ(r.find("DIALSTRING"), std::string::npos) << "try " << i << ": " << r;
    }
}

// A daemon of the given process id is gone (ended, or a zombie no one
// reaped yet).
bool gone(const std::string &pid)
{
    std::string stat = read_file("/proc/" + pid + "/stat");
    size_t p = stat.rfind(") ");
    return stat.empty() || p == std::string::npos || stat[p + 2] == 'Z' || stat[p + 2] == 'X';
}

void kill_daemon(const std::string &pid)
{
    std::string comm = read_file("/proc/" + pid + "/comm");
    if (!pid.empty() && !gone(pid) && (comm == "faxq\n" || comm == "hfaxd\n"))
        kill(std::stoi(pid), SIGKILL);
}

std::vector<std::string> daemon_pids(const faxqueue::Queue &q)
{
    std::vector<std::string> pids;
    for (const char *d : {"faxq", "hfaxd"}) {
        std::string pid = read_file(q.dir + "/state/" + d + ".pid");
        pids.push_back(pid.substr(0, pid.find('\n')));
    }
    return pids;
}

// What a killed run leaves (daemons running, a job queued) is gone when the
// next run starts a queue in the same place, and CTest's sweep after the
// tests removes a queue whose owner has ended.
TEST(FaxQueue, KilledRunIsCleanedUp)
{
    if (std::string why = missing_tools(); !why.empty())
        GTEST_SKIP() << why;
    std::string dir = rig::bin_dir() + "/faxqueue/killed-" + std::to_string(getpid());
    faxqueue::Queue first = faxqueue::start_in(dir);
    FAXQUEUE_REQUIRE(first);
    WorkDir w;
    std::string name = unique_name("killed");
    write_file(w / name, doc_text);
    Submitted s = submit(w, Form{"5550123", name}, first.client_env());
    ASSERT_EQ(s.status, 0) << s.screen;
    ASSERT_EQ(faxqueue::job_ids(first), std::vector<int>{1});
    std::vector<std::string> first_pids = daemon_pids(first);

    faxqueue::Queue next = faxqueue::start_in(dir);
    ASSERT_TRUE(next.running()) << next.why;
    for (const std::string &pid : first_pids)
        EXPECT_TRUE(gone(pid)) << "daemon " << pid << " of the killed run still runs";
    EXPECT_EQ(faxqueue::job_ids(next), std::vector<int>{});
    EXPECT_EQ(faxqueue::docq(next), std::vector<std::string>{});

    // Its owner ended (a start time that is not pid 1's stands for a
    // process id that has been reused since). Two sweeps at once, as when
    // another test starts its queue meanwhile: whichever returns first, the
    // queue is gone.
    std::vector<std::string> next_pids = daemon_pids(next);
    write_file(dir + "/owner", "1 0\n");
    bool left[2] = {true, true};
    std::thread other([&] {
        faxqueue::sweep();
        left[1] = fs::exists(dir);
    });
    faxqueue::sweep();
    left[0] = fs::exists(dir);
    other.join();
    for (const std::string &pid : next_pids)
        EXPECT_TRUE(gone(pid)) << "daemon " << pid << " of an ended owner still runs";
    EXPECT_FALSE(left[0]);
    EXPECT_FALSE(left[1]);
    // Whatever the sweep left running (when it failed) is ended here.
    for (const std::string &pid : first_pids)
        kill_daemon(pid);
    for (const std::string &pid : next_pids)
        kill_daemon(pid);
    faxqueue::remove(next);
}

// A port of 127.0.0.1 that a socket is bound to and does not listen on: in
// no table of listeners or connections, so only hfaxd's bind finds it taken.
class BoundOnly {
public:
    BoundOnly()
    {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = loopback(0);
        socklen_t len = sizeof a;
        if (fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
            getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &len) == 0)
            port = ntohs(a.sin_port);
    }
    ~BoundOnly()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    BoundOnly(const BoundOnly &) = delete;
    BoundOnly &operator=(const BoundOnly &) = delete;
    int port = 0;

private:
    int fd_ = -1;
};

// A port held by another program, listening (another queue) or only bound:
// a clear message, no daemon left behind.
TEST(FaxQueue, BusyPortIsRefused)
{
    const faxqueue::Queue &q = faxqueue::shared();
    REQUIRE_QUEUE(q);
    BoundOnly bound;
    ASSERT_GT(bound.port, 0) << "cannot bind a socket to 127.0.0.1";
    for (int port : {q.port, bound.port}) {
        SCOPED_TRACE(port == q.port ? "listening" : "bound only");
        std::string dir = rig::bin_dir() + "/faxqueue/busy-" + std::to_string(getpid());
        faxqueue::Queue busy = faxqueue::start_in(dir, port);
        EXPECT_FALSE(busy.running());
        EXPECT_FALSE(busy.missing);
        EXPECT_NE(busy.why.find("port " + std::to_string(port) + " is in use"), std::string::npos) << busy.why;
        for (const char *d : {"faxq", "hfaxd"})
            EXPECT_FALSE(fs::exists(dir + "/state/" + d + ".pid")) << d;
        faxqueue::remove(busy);
    }
}

// A build tree the fax user cannot reach (a clone in root's home, mode
// 700): the spool goes under /var/tmp, the queue directory links to it, jobs
// arrive there, and removing the queue removes that spool too.
TEST(FaxQueue, ClosedBuildTreeSpoolsOutsideIt)
{
    if (std::string why = missing_tools(); !why.empty())
        GTEST_SKIP() << why;
    std::string dir = rig::bin_dir() + "/faxqueue/closed-" + std::to_string(getpid());
    fs::create_directories(dir);
    fs::permissions(dir, fs::perms::owner_all);
    faxqueue::Queue q = faxqueue::start_in(dir);
    FAXQUEUE_REQUIRE(q);
    ASSERT_TRUE(fs::is_symlink(q.spool)) << q.spool;
    std::string target = fs::read_symlink(q.spool).string();
    EXPECT_EQ(target.rfind("/var/tmp/vorn-faxqueue/", 0), 0u) << target;
    WorkDir w;
    std::string name = unique_name("closed");
    write_file(w / name, doc_text);
    EXPECT_TRUE(queued(q, submit(w, Form{"5550123", name}, q.client_env()), name));
    faxqueue::remove(q);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_FALSE(fs::exists(dir));
}

// ------------------------------------------------------------ make run

// What `make run` runs after the build (tools/run.sh BUILD_DIR), on a build
// directory of the test's own that holds only a link to vorn, so the
// private queue it starts lives there. For a run as another user, who may
// not reach the build tree (a clone in root's home), the directory is a
// fresh one under /tmp holding copies of vorn and the scripts instead.
struct RunDir {
    std::string dir, tools;
    explicit RunDir(const std::string &name, bool for_others = false)
        : dir(rig::bin_dir() + "/make-run-" + name), tools(rig::source_dir() + "/tools")
    {
        if (for_others) {
            char tmpl[] = "/tmp/vorn-make-run.XXXXXX";
            if (mkdtemp(tmpl) == nullptr)
                throw std::runtime_error("mkdtemp");
            dir = tmpl;
            tools = dir + "/tools";
            fs::create_directory(tools);
            for (const char *f : {"run.sh", "deps.sh", "faxqueue.sh"})
                fs::copy_file(rig::source_dir() + "/tools/" + f, tools + "/" + f);
            fs::copy_file(rig::bin_dir() + "/vorn", dir + "/vorn");
            for (const std::string &d : {dir, tools})
                fs::permissions(d, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
            return;
        }
        remove_queue();
        std::error_code ec;
        fs::remove_all(dir, ec);
        fs::create_directories(dir);
        fs::create_symlink(rig::bin_dir() + "/vorn", dir + "/vorn");
    }
    ~RunDir()
    {
        remove_queue();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void remove_queue() const
    {
        std::string cmd = "sh '" + rig::source_dir() + "/tools/faxqueue.sh' remove '" + dir +
                          "/faxqueue-run' </dev/null >/dev/null 2>&1";
        EXPECT_EQ(system(cmd.c_str()), 0);
    }
    std::string queue() const { return dir + "/faxqueue-run"; }
    std::vector<std::string> argv() const { return {"/bin/sh", tools + "/run.sh", dir}; }
};

// Processes whose command line names `text` (the queue's daemons name
// their spool), zombies left out.
std::vector<std::string> processes_naming(const std::string &text)
{
    std::vector<std::string> found;
    std::error_code ec;
    for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        std::string pid = it->path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos || gone(pid))
            continue;
        for (const std::string &a : split_nul(read_file("/proc/" + pid + "/cmdline")))
            if (a.find(text) != std::string::npos) {
                found.push_back(pid + " " + a);
                break;
            }
    }
    return found;
}

// As root with Debian's sendfax: vorn submits into a private queue, the job
// is shown and kept, the daemons are stopped; the next run starts from an
// empty queue.
TEST(MakeRun, SubmitsIntoAPrivateQueueAndKeepsTheJob)
{
    const faxqueue::Queue &q = faxqueue::shared();
    REQUIRE_QUEUE(q);
    RunDir run("private");
    WorkDir w;
    std::string name = unique_name("make-run");
    SystemSpoolUntouched untouched{name};
    write_file(w / name, doc_text);
    std::string job = run.queue() + "/spool/sendq/q1";
    {
        rig::Options o;
        o.argv = run.argv();
        o.term = "xterm";
        o.cwd = w.path.string();
        rig::Pty p(o);
        ASSERT_TRUE(p.wait_text("Transmit Telefax", faxqueue::kStartMs) && p.wait_idle()) << p.screen();
        EXPECT_NE(p.raw().find("run.sh: private fax queue on 127.0.0.1:"), std::string::npos) << p.raw();
        p.type(keys(Form{"5550123", name, "Jane Doe"}));
        EXPECT_EQ(p.wait_exit(60000), 0) << p.screen();
        std::string screen = p.screen();
        EXPECT_NE(screen.find("request id is 1 "), std::string::npos) << screen;
        EXPECT_NE(screen.find("HylaFAX scheduler on"), std::string::npos) << screen;
        EXPECT_NE(p.raw().find("Kept until the next make run: the job file\r\n  " + job), std::string::npos)
            << screen;
        EXPECT_NE(screen.find("the private fax queue is stopped)"), std::string::npos) << screen;
    }
    faxqueue::Queue kept;
    kept.dir = run.queue();
    kept.spool = kept.dir + "/spool";
    std::optional<faxqueue::Job> j = faxqueue::job(kept, 1);
    ASSERT_TRUE(j) << job;
    EXPECT_EQ(j->get("jobtag"), name);
    EXPECT_EQ(j->get("receiver"), "Jane Doe");
    EXPECT_EQ(processes_naming(run.queue()), std::vector<std::string>{});

    rig::Options o;
    o.argv = run.argv();
    o.term = "xterm";
    rig::Pty p(o);
    ASSERT_TRUE(p.wait_text("Transmit Telefax", faxqueue::kStartMs) && p.wait_idle()) << p.screen();
    EXPECT_FALSE(fs::exists(job)) << "the last run's job is still queued";
    p.type("\x05");
    EXPECT_EQ(p.wait_exit(60000), 0) << p.screen();
    EXPECT_EQ(p.raw().find("Kept until"), std::string::npos) << p.screen();
    EXPECT_EQ(processes_naming(run.queue()), std::vector<std::string>{});
}

// Where no private queue is wanted or possible, vorn runs with the sendfax
// there is, the run says which, and no queue is started.
struct NoQueue {
    const char *name;
    bool as_nobody;          // run as the user nobody (not root)
    bool own_sendfax;        // a sendfax of the user's own first on PATH
    const char *faxserver;   // nullptr: unset
    const char *says;        // in the run's output before the form
    const char *after;       // on the screen after vorn's own last words
};

void PrintTo(const NoQueue &c, std::ostream *os) { *os << c.name; }

class MakeRunWithout : public ::testing::TestWithParam<NoQueue> {};

TEST_P(MakeRunWithout, RunsVornWithTheSendfaxThereIs)
{
    if (std::string why = missing_tools(); !why.empty())
        GTEST_SKIP() << why;
    const NoQueue &c = GetParam();
    if (c.as_nobody && getuid() != 0)
        GTEST_SKIP() << "needs root to run the case as the user nobody";
    RunDir run(c.name, c.as_nobody);
    rig::Options o;
    o.argv = run.argv();
    o.term = "xterm";
    if (c.as_nobody) {
        o.argv.insert(o.argv.begin(), {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"});
    }
    WorkDir bin;
    if (c.own_sendfax) {
        write_file(bin / "sendfax", "#!/bin/sh\necho \"my sendfax $*\" >\"$0.args\"\n");
        fs::permissions(bin / "sendfax", fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read |
                                             fs::perms::group_exec | fs::perms::others_exec);
        o.env["PATH"] = bin.path.string() + ":/usr/local/bin:/usr/bin:/bin";
    }
    if (c.faxserver)
        o.env["FAXSERVER"] = c.faxserver;
    rig::Pty p(o);
    ASSERT_TRUE(p.wait_text("Transmit Telefax", faxqueue::kStartMs) && p.wait_idle()) << p.raw();
    EXPECT_NE(p.raw().find(c.says), std::string::npos) << p.raw();
    if (c.own_sendfax) {
        write_file(p.cwd() + "/doc.txt", doc_text);
        p.type(keys(Form{"5550123", "doc.txt"}));
        EXPECT_EQ(p.wait_exit(60000), 0) << p.screen();
        EXPECT_NE(read_file(bin / "sendfax.args").find("my sendfax "), std::string::npos) << p.screen();
    } else {
        p.type("\x05");
        EXPECT_EQ(p.wait_exit(60000), 0) << p.screen();
        EXPECT_NE(p.screen().find("No fax sent."), std::string::npos) << p.screen();
    }
    if (c.after) {   // after vorn's last message: no clearing of the form's reaches it
        const std::string &raw = p.raw();
        size_t last = raw.rfind("No fax sent.");
        ASSERT_NE(last, std::string::npos) << raw;
        EXPECT_NE(raw.find(c.after, last), std::string::npos) << raw;
    }
    EXPECT_FALSE(fs::exists(run.queue())) << "a queue was set up";
    EXPECT_EQ(p.raw().find("queue is stopped"), std::string::npos) << p.raw();
}

INSTANTIATE_TEST_SUITE_P(
    MakeRun, MakeRunWithout,
    ::testing::Values(
        NoQueue{"NotRoot", true, false, nullptr,
                "run.sh: no private fax queue could be started: that needs root (faxq insists on it)\r\n"
                "run.sh: vorn runs with /usr/bin/sendfax, which sends where it is configured to",
                "run.sh: no private fax queue could be started: that needs root (faxq insists on it)"},
        NoQueue{"OwnSendfax", false, true, nullptr, "run.sh: vorn submits through your own ", nullptr},
        NoQueue{"Faxserver", false, false, "127.0.0.1:1",
                "run.sh: FAXSERVER=127.0.0.1:1: vorn submits there through /usr/bin/sendfax", nullptr}),
    [](const ::testing::TestParamInfo<NoQueue> &i) { return std::string(i.param.name); });

#ifndef DEPS_RECORD
#define DEPS_RECORD ""
#endif

// The system's fax services as tools/deps.sh sees them: units enabled for a
// target, the System V script started in a runlevel, and fax daemons on the
// system spool (not started with a -q spool of their own).
std::set<std::string> enabled_fax_services()
{
    std::set<std::string> on;
    std::error_code ec;
    for (fs::directory_iterator it("/etc/systemd/system", ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() != ".wants")
            continue;
        for (const char *u : {"faxq.service", "hfaxd.service", "hylafax.service"})
            if (fs::is_symlink(it->path() / u, ec) || fs::exists(it->path() / u, ec))
                on.insert(u);
    }
    for (const char *rl : {"2", "3", "4", "5"})
        for (fs::directory_iterator it(std::string("/etc/rc") + rl + ".d", ec), end; !ec && it != end;
             it.increment(ec)) {
            std::string n = it->path().filename().string();
            if (n[0] == 'S' && n.size() > 7 && n.substr(n.size() - 7) == "hylafax")
                on.insert("hylafax.init");
        }
    return on;
}

std::set<std::string> system_fax_daemons()
{
    std::set<std::string> pids;
    std::error_code ec;
    for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        std::string pid = it->path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::string comm = read_file("/proc/" + pid + "/comm");
        if ((comm != "faxq\n" && comm != "hfaxd\n") || gone(pid))
            continue;
        std::vector<std::string> args = split_nul(read_file("/proc/" + pid + "/cmdline"));
        if (std::find(args.begin(), args.end(), "-q") == args.end())
            pids.insert(pid);
    }
    return pids;
}

std::set<std::string> words_after(const std::string &text, const std::string &key)
{
    std::set<std::string> w;
    size_t p = text.find(key);
    if (p == std::string::npos)
        return w;
    std::istringstream in(text.substr(p + key.size(), text.find('\n', p) - p - key.size()));
    for (std::string x; in >> x;)
        w.insert(x);
    return w;
}

// Installing hylafax-server (which `make test` and `make run` do as root)
// left no system fax service enabled or running that was not before.
TEST(FaxQueue, InstallLeftTheSystemsFaxServicesAsTheyWere)
{
    std::string record = read_file(DEPS_RECORD);
    if (record.empty())
        GTEST_SKIP() << "hylafax-server was not installed by this tree's set-up (it was there before, "
                        "or the tests were built by hand): no record " << DEPS_RECORD << " to compare with";
    std::set<std::string> was_on = words_after(record, "enabled:"), ran = words_after(record, "running:");
    for (const std::string &u : enabled_fax_services())
        EXPECT_TRUE(was_on.count(u)) << u << " is enabled now and was not before the install";
    for (const std::string &pid : system_fax_daemons())
        EXPECT_TRUE(ran.count(pid)) << "the system's " << read_file("/proc/" + pid + "/comm") << " runs ("
                                    << pid << ") and did not before the install";
    if (access("/run/systemd/system", F_OK) == 0 && was_on.empty() && ran.empty())
        for (const char *u : {"faxq", "hfaxd", "hylafax"}) {
            std::string cmd = std::string("systemctl is-active --quiet ") + u + " 2>/dev/null";
            EXPECT_NE(system(cmd.c_str()), 0) << u << " is active";
        }
}

}  // namespace
