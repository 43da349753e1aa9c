// SPDX-License-Identifier: MIT
// harness.h - what the fuzz targets share: a terminal capability table
// of readable markers (no real terminal is opened), standard output sent to
// /dev/null, a small fixed directory for directory lists and alias files,
// template errors turned into an exception, and the argument script that
// supplies putform() arguments of every kind; input fed on descriptor 0.
#ifndef FUZZ_HARNESS_H
#define FUZZ_HARNESS_H

#include "form/form_priv.h"
#include "tests/support/argscript.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <atomic>
#include <thread>
#include <sys/types.h>
#include <vector>

namespace fuzz {

// Thrown by the template-error hook instead of ending the process.
struct FormFatal {
    int how;
};

// Key-string sets for fm; the output capabilities are always markers.
enum KeySet { KEYS_ANSI, KEYS_LF_DOWN, KEYS_SPARSE, KEYS_LONG, KEYS_COUNT };

// One-time set-up (idempotent): stdout to /dev/null, the hook, the fixed
// directory (exported as FUZZDIR, and HOME; it holds a few documents and an
// empty directory "empty"), fm filled with `keys`. The
// working directory stays: libFuzzer's corpus paths may be relative.
void setup(KeySet keys = KEYS_ANSI);
void load_fm(KeySet keys);
const std::string &fixed_dir();

// Puts `bytes` on descriptor 0 through a pipe whose write end is closed
// (the pipe holds the whole input at once).
void feed(const void *bytes, size_t n);

// Puts `bytes` on descriptor 0 through a pipe that stays open, so the last
// of them is the last byte waiting (a CR there accepts). Once the form has
// read everything and sleeps for a key, `then` follows and the pipe is
// closed; `then` never comes when the form ended first. Ends with the
// object (destroy it once the form has returned).
class Deferred {
public:
    Deferred(const void *bytes, size_t n, std::string then);
    ~Deferred();
    Deferred(const Deferred &) = delete;
    Deferred &operator=(const Deferred &) = delete;

private:
    void follow();
    std::string then_;
    int write_end_ = -1;
    pid_t reader_ = 0;
    std::atomic<bool> done_{false};
    std::thread helper_;
};

// Bytes read ahead stay on the decoder's push-back stack for the next form;
// delivers them (nothing the filler begins is a key string), so every input
// starts alike.
void drain_read_ahead();

// The argument script: one argument per line (at most 64), each in the
// letters of tests/support/argscript.h; lines it does not understand are
// skipped.
class Args : public support::ArgScript {
public:
    explicit Args(std::string_view script) : ArgScript(lines(script)) {}

private:
    static std::vector<std::string_view> lines(std::string_view script);
};

}  // namespace fuzz

#endif
