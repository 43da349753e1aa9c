// SPDX-License-Identifier: MIT
// harness.h - what the three fuzz targets share: a terminal capability table
// of readable markers (no real terminal is opened), standard output sent to
// /dev/null, a small fixed directory for directory lists and alias files,
// template errors turned into an exception, and the argument script that
// supplies putform() arguments of every kind.
#ifndef FUZZ_HARNESS_H
#define FUZZ_HARNESS_H

#include "form/form_priv.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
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

// The argument script: one argument per line, a kind letter and its value.
//   i<int>  d<double>  I<int>  L<long>  U<unsigned>  f<float>  D<double>
//   c<size>:<text>   char array of <size> bytes the call can see (1..4096)
//   C<text>          char array of unknown size (a 4096-byte buffer)
//   s<text>          a constant string
// Every pointee is its own heap block of exactly its size, so a write past
// what the argument admits is caught by AddressSanitizer.
class Args {
public:
    explicit Args(std::string_view script);
    ~Args();
    Args(const Args &) = delete;
    Args &operator=(const Args &) = delete;
    form_args *cursor() { return &ap_; }
    // Every char array still holds a NUL inside its size.
    bool strings_terminated() const;
    // The i-th argument (0-based), as built from the script.
    const form_arg &arg(size_t i) const { return v_.at(i); }

private:
    std::vector<form_arg> v_;
    std::vector<void *> blocks_;
    struct Chars { char *p; size_t n; };
    std::vector<Chars> chars_;
    form_args ap_{nullptr, 0, 0};
};

}  // namespace fuzz

#endif
