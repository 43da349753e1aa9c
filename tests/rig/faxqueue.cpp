// SPDX-License-Identifier: MIT
// faxqueue.cpp - the tests' own fax queue, started and stopped through
// tools/faxqueue.sh, and the job files read back from its spool.
#include "rig/faxqueue.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "rig/rig.h"
#include "support/workdir.h"

namespace faxqueue {

namespace fs = std::filesystem;

namespace {

std::string root() { return rig::bin_dir() + "/faxqueue"; }
std::string script() { return rig::source_dir() + "/tools/faxqueue.sh"; }

// Wraps `s` for sh, where nothing is special inside single quotes except the quote itself; that
// one is closed, escaped and reopened, so it's becomes 'it'\''s'.
std::string quote(const std::string &s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// `status` is the script's exit status, or -1 when popen() failed or the shell was ended by a
// signal.
struct Ran {
    int status;
    std::string out;
};

// The script's own waits are bounded; its output and status come back.
Ran run_script(const std::string &args)
{
    // `args` goes into the command line as it is, so callers quote each path themselves. stderr is
    // merged into stdout so that a failure's message reaches `out`, which start_in() hands on as
    // `why`.
    std::string cmd = "FAXQUEUE_OWNER=" + std::to_string(getpid()) + " sh " + quote(script()) + " " +
                      args + " </dev/null 2>&1";
    Ran r{-1, ""};
    FILE *f = popen(cmd.c_str(), "r");
    if (!f) {
        r.out = "cannot run " + script();
        return r;
    }
    char buf[1024];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        r.out.append(buf, n);
    int ws = pclose(f);
    r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
    // start_in() takes the text after the last newline, so a trailing newline would leave it an
    // empty last line.
    while (!r.out.empty() && r.out.back() == '\n')
        r.out.pop_back();
    return r;
}

}  // namespace

void sweep() { run_script("sweep " + quote(root())); }

// A failed start comes back as a Queue with `why` set and the paths filled in, so running() is
// false but the directory can still be removed.
Queue start_in(const std::string &dir, int port)
{
    Queue q;
    q.dir = dir;
    q.spool = dir + "/spool";
    q.home = dir + "/home";
    q.open_home = dir + "/open-home";
    // Whatever a killed run left behind goes first.
    sweep();
    Ran r = run_script("start " + quote(dir) + (port ? " " + std::to_string(port) : ""));
    std::string last = r.out.substr(r.out.rfind('\n') == std::string::npos ? 0 : r.out.rfind('\n') + 1);
    if (r.status != 0 || last.rfind("127.0.0.1:", 0) != 0) {
        // `why` must not stay empty here, since running() tests just that; a silent failure
        // therefore gets a text of its own.
        q.why = r.out.empty() ? "tools/faxqueue.sh start failed with status " + std::to_string(r.status)
                              : r.out;
        // Exit status 3 is the script's way to say that the queue cannot run on this machine,
        // which FAXQUEUE_REQUIRE turns into a skip instead of a failure.
        q.missing = r.status == 3;
        return q;
    }
    q.server = last;
    q.port = std::atoi(last.c_str() + 10);
    std::error_code ec;
    fs::create_directories(q.open_home, ec);
    std::ofstream(q.open_home + "/.hylarc") << "Host: \"\"\n";
    return q;
}

void stop(const Queue &q) { run_script("stop " + quote(q.dir)); }

void remove(const Queue &q) { run_script("remove " + quote(q.dir)); }

namespace {

Queue *the_queue;

void stop_shared()
{
    if (the_queue)
        run_script("remove " + quote(the_queue->dir));
}

}  // namespace

std::map<std::string, std::string> Queue::client_env() const
{
    return {{"HOME", home}, {"FAXSERVER", server}};
}

const Queue &shared()
{
    // A failed start is kept too: later calls return the same Queue with its `why` and do not try
    // again.
    if (!the_queue) {
        std::string name = "shared-" + std::to_string(getpid());
        the_queue = new Queue(start_in(root() + "/" + name, 0));
        std::atexit(stop_shared);
    }
    return *the_queue;
}

// The process id in the directory name keeps test programs that run at the same time, and use the
// same `name`, apart.
Own::Own(const std::string &name, int port) : q_(start_in(root() + "/" + name + "-" + std::to_string(getpid()), port)) {}

Own::~Own() { run_script("remove " + quote(q_.dir)); }

std::string Job::get(const std::string &key) const
{
    auto it = fields.find(key);
    return it == fields.end() ? "" : it->second;
}

std::string read(const std::string &path) { return support::read_file(path); }

std::vector<int> job_ids(const Queue &q)
{
    std::vector<int> ids;
    std::error_code ec;
    for (fs::directory_iterator it(q.spool + "/sendq", ec), end; !ec && it != end; it.increment(ec)) {
        std::string n = it->path().filename().string();
        // Takes "q12" as 12, and passes over a bare "q" and names such as "q12.tmp".
        if (n.size() > 1 && n[0] == 'q' && n.find_first_not_of("0123456789", 1) == std::string::npos)
            ids.push_back(std::atoi(n.c_str() + 1));
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::optional<Job> job(const Queue &q, int id)
{
    Job j;
    j.id = id;
    j.path = q.spool + "/sendq/q" + std::to_string(id);
    if (access(j.path.c_str(), R_OK) != 0)
        return std::nullopt;
    j.text = support::read_file(j.path);
    std::istringstream in(j.text);
    std::string line;
    while (std::getline(in, line)) {
        // Splits at the first colon, so a value may hold colons itself; a line without one is
        // skipped.
        size_t c = line.find(':');
        if (c == std::string::npos)
            continue;
        std::string k = line.substr(0, c), v = line.substr(c + 1);
        // emplace() does not overwrite, so a repeated key keeps its first value; repeated document
        // lines are all collected below.
        j.fields.emplace(k, v);
        // A document line: "postscript:0::docq/doc1.ps.1", the file after
        // the last colon, relative to the spool.
        std::string kind = k[0] == '!' ? k.substr(1) : k;
        // For the value "0::docq/doc1.ps.1" the last colon is at 2 and the path starts at 3.
        // Without a colon, npos + 1 wraps to 0 and the whole value is the path.
        if (kind == "postscript" || kind == "pdf" || kind == "tiff" || kind == "pcl" || kind == "data")
            j.documents.push_back({k, q.spool + "/" + v.substr(v.rfind(':') + 1)});
    }
    return j;
}

std::optional<Job> newest_job(const Queue &q)
{
    std::vector<int> ids = job_ids(q);
    if (ids.empty())
        return std::nullopt;
    return job(q, ids.back());
}

std::vector<std::string> docq(const Queue &q)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(q.spool + "/docq", ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename() != "seqf")
            names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string missing(std::initializer_list<Program> programs)
{
    for (const Program &p : programs)
        if (access(p.path, X_OK) != 0)
            return std::string(p.path) + " is not installed (Debian: " + p.package + ")";
    return "";
}

}  // namespace faxqueue
