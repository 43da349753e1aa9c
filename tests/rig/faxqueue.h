// SPDX-License-Identifier: MIT
// faxqueue.h - a fax queue of the tests' own (tools/faxqueue.sh): faxq and
// hfaxd on a spool under the build tree, hfaxd on 127.0.0.1 and a free port,
// nothing dialled ever. Never the system spool, never a queue that runs
// already.
//
//   const faxqueue::Queue &q = faxqueue::shared();
//   FAXQUEUE_REQUIRE(q);            // skips (missing piece) or fails (broken)
//   rig::Options o;  o.env = q.client_env();   // HOME pinned to the queue
//   ... submit through vorn / sendfax ...
//   std::optional<faxqueue::Job> j = faxqueue::newest_job(q);
//   j->get("number"), j->documents[0].path, faxqueue::read(j->documents[0].path)
//
// shared() starts the queue at its first call in a test program and stops
// it when the program exits (each CTest test is a program run of its own, so
// in practice a queue per test). A run that was killed leaves its daemons
// and spool behind: the next start, and CTest's faxqueue.sweep after the
// tests, stop and remove them. Jobs stay queued (no modem), so the job
// file DIR/spool/sendq/q<N> and its documents in DIR/spool/docq can be read.
// Each spool numbers its jobs from 1.
//
// Where the fax user cannot reach the build tree (a closed home directory
// above it), `spool` is a link to a spool under /var/tmp/vorn-faxqueue,
// removed with the queue.
//
// Clients reach the queue with HOME=q.home: its .hylarc names 127.0.0.1 and
// the port, which wins over Debian's hyla.conf (Host: localhost, the port
// 4559 a system queue would use) and over FAXSERVER. A test of FAXSERVER
// itself uses HOME=q.open_home (its .hylarc says Host: "", so FAXSERVER
// decides) with FAXSERVER=q.server.
#ifndef TESTS_RIG_FAXQUEUE_H
#define TESTS_RIG_FAXQUEUE_H

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace faxqueue {

// How long a test waits for a queue that a program of its own starts
// (tools/run.sh) before that program goes on: longer than the start's own
// bounds, so that a start that cannot succeed says why on the terminal
// first; only a start that hangs reaches it.
constexpr int kStartMs = 240000;

struct Queue {
    std::string dir;         // holds spool/, home/, open-home/, state/
    std::string spool;       // the spool: sendq/, docq/, doneq/, ...
    std::string home;        // client HOME whose .hylarc pins this queue
    std::string open_home;   // client HOME whose .hylarc leaves the server to FAXSERVER
    std::string server;      // "127.0.0.1:PORT"
    int port = 0;
    // Not running: why (for the test's message). `missing`: it cannot run on
    // this machine (not root, package not installed): a reason to skip;
    // otherwise the queue is broken and the test fails.
    std::string why;
    bool missing = false;

    bool running() const { return why.empty(); }
    // HOME and FAXSERVER for a client of this queue (rig::Options::env).
    std::map<std::string, std::string> client_env() const;
};

// The test program's queue: started at the first call, stopped at exit.
const Queue &shared();

// A further queue of the caller's own in the build tree's queue directory
// under `name`, on `port` (0: a free one is picked); stopped and removed by
// the destructor. For instance a decoy that a wrong route would reach.
class Own {
public:
    explicit Own(const std::string &name, int port = 0);
    ~Own();
    Own(const Own &) = delete;
    Own &operator=(const Own &) = delete;
    const Queue &queue() const { return q_; }

private:
    Queue q_;
};

// The queue's own tests: a queue in `dir` (port 0: a free one) that nothing
// stops but stop(), and nothing removes but remove() (which stops it too);
// sweep() stops and removes every queue in the build tree's queue
// directory whose owner has ended.
Queue start_in(const std::string &dir, int port = 0);
void stop(const Queue &q);
void remove(const Queue &q);
void sweep();

struct Document {
    std::string kind;        // postscript, pdf, tiff, pcl, data (a '!' in front: already converted)
    std::string path;        // the file in the spool's docq
};

// One job file, "key:value" a line.
struct Job {
    int id = 0;
    std::string path;        // SPOOL/sendq/q<id>
    std::string text;        // the whole file
    std::map<std::string, std::string> fields;   // the first value of each key
    std::vector<Document> documents;             // in submission order; a cover page first
    // The value of `key`, "" when the file has none.
    std::string get(const std::string &key) const;
    bool has(const std::string &key) const { return fields.count(key) != 0; }
};

// Job ids now in the spool's sendq, ascending.
std::vector<int> job_ids(const Queue &q);
// The job with this id, or none when sendq has no such job file.
std::optional<Job> job(const Queue &q, int id);
// The highest-numbered job in sendq, or none when it is empty.
std::optional<Job> newest_job(const Queue &q);
// The files of the spool's docq (names only, sorted), "seqf" left out.
std::vector<std::string> docq(const Queue &q);
// A file's bytes ("" when it cannot be read).
std::string read(const std::string &path);

// A program a test runs beside the queue, and the Debian package it is
// installed from.
struct Program {
    const char *path, *package;
};
// "" when every one of `programs` can be run; otherwise why the first one
// cannot ("<path> is not installed (Debian: <package>)").
std::string missing(std::initializer_list<Program> programs);

}  // namespace faxqueue

// Skip the test when the queue cannot run on this machine, fail it when the
// queue should run and does not.
#define FAXQUEUE_REQUIRE(q)                                                \
    do {                                                                   \
        const ::faxqueue::Queue &faxqueue_q_ = (q);                        \
        if (!faxqueue_q_.running()) {                                      \
            if (faxqueue_q_.missing)                                       \
                GTEST_SKIP() << "no private fax queue: " << faxqueue_q_.why; \
            else                                                           \
                FAIL() << "private fax queue: " << faxqueue_q_.why;        \
        }                                                                  \
    } while (0)

// The same, after skipping the test when `missing_why` (what the test lacks
// besides the queue, "" when nothing) is not empty: the queue is then not
// started at all.
#define FAXQUEUE_REQUIRE_WITH(q, missing_why)                                   \
    do {                                                                        \
        if (std::string faxqueue_why_ = (missing_why); !faxqueue_why_.empty()) \
            GTEST_SKIP() << faxqueue_why_;                                      \
        FAXQUEUE_REQUIRE(q);                                                    \
    } while (0)

#endif
