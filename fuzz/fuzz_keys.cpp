// SPDX-License-Identifier: MIT
// fuzz_keys - arbitrary byte streams through the key decoder and the field
// editor, on a form with one field of every kind.
//
// Input: one byte choosing the terminal's key strings (harness.h KeySet,
// the byte modulo 4) and the form (bit 2: a form of directory lists that
// found nothing, whose fields are 0 wide and which can never be accepted),
// then the bytes the user types. They reach getKchar() through a pipe on
// descriptor 0, followed by CR (accept) and ^E (leave, should the accept be
// refused), so the form always ends before the input does: the decoder
// ends the program at end of input. After an accepted form every char
// array must still be terminated inside its size.
#include "fuzz/harness.h"

#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {

const char form_template[] =
    "@1;1;Phone ^R%!*12s~R"
    "@2;1;Int %*6d@2;20;Long %*8l"
    "@3;1;Float ^_%*8.2f~_@3;20;Double %*10.3F"
    "@4;1;Hex %*8x@4;20;Notify ^R%*[No,yes,maybe]~R"
    "@5;1;Document %*{$FUZZDIR/*.ps}"
    "@6;1;Colour %*12(red,green,blue)"
    "@7;1;Secret %?*8s@7;20;Bounded %*5<$>$d"
    "@8;1;Shown %#10s ^SMarked~S";

// Directory lists with nothing in them: an empty directory, preset and
// not, and one that cannot be opened.
const char empty_template[] =
    "@1;1;Empty ^R%*{$FUZZDIR/empty/*.ps}~R@2;1;None %{$FUZZDIR/empty}"
    "@3;1;Missing ^_%*{$FUZZDIR/missing/*.x}~_@4;1;Text %*5s";

const char suffix[] = "\r\x05\x05\x05";

[[noreturn]] void wrong(const char *what)
{
    fprintf(stderr, "accepted form stored %s\n", what);
    abort();
}

bool int_ok(long v, long lo, long hi)
{
    return v == INT_MIN || (v >= lo && v <= hi);
}

bool real_ok(double v, double lo, double hi, double blank)
{
    // A float is rounded from the double that was checked.
    double slack = 1e-6 * (hi - lo);
    return v == blank || (v >= lo - slack && v <= hi + slack);
}

// What the accepted form stored, field by field (see form_template).
void check_stored(const fuzz::Args &a)
{
    if (strlen(a.arg(0).cp) != 12)
        wrong("a phone number that is not 12 characters");
    if (!int_ok(*a.arg(1).ip, -99999, 999999))
        wrong("an int outside the bounds of width 6");
    if (!int_ok(*a.arg(2).lp, -9999999, 99999999))
        wrong("a long outside the bounds of width 8");
    if (!real_ok(*a.arg(3).fp, -9999.99, 99999.99, -FLT_MAX))
        wrong("a float outside the bounds of 8.2");
    if (!real_ok(*a.arg(4).dp, -99999.999, 999999.999, -static_cast<double>(FLT_MAX)))
        wrong("a double outside the bounds of 10.3");
    if (*a.arg(6).ip < 0 || *a.arg(6).ip > 2)
        wrong("a choice number that is not one of the three items");
    const char *doc = a.arg(7).cp;
    size_t n = strlen(doc);
    if (n < 4 || doc[0] == '.' || strchr(doc, '/') || strcmp(doc + n - 3, ".ps") != 0 ||
        access((fuzz::fixed_dir() + "/" + doc).c_str(), F_OK) != 0)
        wrong("a document that is not a listed file");
    const char *word = a.arg(8).cp;
    if (strlen(word) > 12 || strpbrk(word, " \t\n\v\f\r"))
        wrong("an open-list value that is not one word of at most 12 characters");
    if (strlen(a.arg(9).cp) != 8)
        wrong("a hidden text that is not 8 characters");
    if (!int_ok(*a.arg(12).ip, -5, 100))
        wrong("a bounded int outside -5..100");
}

// Puts `bytes` on descriptor 0 through a pipe whose write end is closed.
void feed(const void *bytes, size_t n)
{
    int p[2];
    if (pipe(p) != 0)
        abort();
    const char *b = static_cast<const char *>(bytes);
    while (n > 0) {
        ssize_t w = write(p[1], b, n);
        if (w <= 0)
            abort();
        b += w;
        n -= static_cast<size_t>(w);
    }
    close(p[1]);
    if (dup2(p[0], STDIN_FILENO) < 0)
        abort();
    close(p[0]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The pipe holds the whole input at once.
    if (size < 1 || size > 32768)
        return 0;
    fuzz::setup(static_cast<fuzz::KeySet>(data[0] % fuzz::KEYS_COUNT));

    std::string typed(reinterpret_cast<const char *>(data) + 1, size - 1);
    typed += suffix;
    feed(typed.data(), typed.size());

    const bool empty = (data[0] & 4) != 0;
    fuzz::Args args(empty ? "c128:a.ps\nc128:\nc128:zz.x\nc11:abc"
                          : "c25:555 1234\nI42\nL123456\nf3.14\nD2.718\nU255\nI1\nc128:c.ps\n"
                            "c40:green\nc17:secret\ni100\ni-5\nI7\nsread only");
    int r = putformv(1, 0, 1, empty ? empty_template : form_template, args.cursor());
    static const bool verbose = getenv("FUZZ_VERBOSE") != nullptr;
    if (verbose)
        fprintf(stderr, "putform: %d\n", r);
    if (r != 0 && r != -1 && r != -3) {
        fprintf(stderr, "putform returned %d\n", r);
        abort();
    }
    if (r == 0 && empty)
        wrong("something although its lists offered nothing");
    if (r == 0) {
        if (!args.strings_terminated())
            wrong("a value without its terminating NUL");
        check_stored(args);
    }
    // Bytes read ahead stay on the decoder's push-back stack for the next
    // form; deliver them now (nothing here begins a key string), so every
    // input starts alike.
    if (getKchar_cnt() > 0) {
        std::string x(200, 'x');
        feed(x.data(), x.size());
        while (getKchar_cnt() > 0)
            getKchar();
    }
    return 0;
}
