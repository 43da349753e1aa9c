// SPDX-License-Identifier: MIT
// fuzz_keys - arbitrary byte streams through the key decoder and the field
// editor, on a form with one field of every kind.
//
// Input: one byte choosing the terminal's key strings (harness.h KeySet,
// the byte modulo 4) and the form (bit 2: a form of directory lists that
// found nothing, whose fields are 0 wide and which can never be accepted),
// then the bytes the user types. They reach getKchar() through a pipe on
// descriptor 0, all at once: a CR with more input waiting moves to the
// next field and never accepts. They are followed by CR (which moves on
// too) and ^E (leave), so the form always ends before the input does: the
// decoder ends the program at end of input. After an accepted form every
// char array must still be terminated inside its size.
//
// Bit 4 makes the CR the last byte waiting, so it accepts: the form's
// other keys come only once it sleeps for one (fuzz::Deferred). Every value
// of an accepted form is then checked against its field (check_stored).
//
// Bit 3 of the first byte makes the rest a key storm instead (storm()):
// lower-case letters, editing keys, pastes of letters and line ends, and
// random escape sequences of every ECMA-48 shape whose bytes are never
// lower-case letters, on a form of text fields. It ends with a CR as the
// last byte, which accepts. Whatever the decoder makes of the sequences,
// no byte of one may end up in a field: an accepted form holds lower-case
// letters and blanks only.
#include "fuzz/harness.h"

#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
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

// A paste left open is closed first (outside one the end string is a
// sequence of no key, rung off).
const char suffix[] = "\x1b[201~\r\x05\x05\x05";
const char storm_suffix[] = "\x1b[201~\r";

const char storm_template[] =
    "@1;1;One %20s@2;1;Two ^R%12s~R@3;1;Hidden %?8s@4;1;Four %30s";

// The storm's bytes: a sequence's bytes come from these sets, so that a
// leaked one shows as a byte that is not a lower-case letter.
const char params[] = "0123456789;:<=>?";
const char inter[] = " !\"#$%&'()*+,-./";
const char finals[] = "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`";
const char *const edits[] = {"\t", "\b", "\x7f", "\x15", "\x1b[D", "\x1b[C", "\x1b[A",
                             "\x1b[B", "\x1b[3~", "\x1b[Z", "\x1b[F", "\x0c", " "};

// The key storm described by `in`, one step per byte (with the bytes a
// step takes for its choices).
std::string storm(const uint8_t *in, size_t n)
{
    std::string out;
    size_t i = 0;
    auto next = [&]() -> unsigned { return i < n ? in[i++] : 0u; };
    auto pick = [&](const char *set, size_t len) { out += set[next() % len]; };
    while (i < n) {
        unsigned b = next();
        if (b < 0x80) {
            out += static_cast<char>('a' + b % 26);
        } else if (b < 0xa0) {
            out += '\x1b';
            switch (b % 4) {
            case 0:     // CSI: parameters, intermediates, final
                out += '[';
                for (unsigned k = next() % 6; k > 0; k--)
                    pick(params, sizeof params - 1);
                for (unsigned k = next() % 3; k > 0; k--)
                    pick(inter, sizeof inter - 1);
                pick(finals, sizeof finals - 1);
                break;
            case 1:     // SS3 and one byte
                out += 'O';
                pick(finals, sizeof finals - 1);
                break;
            case 2:     // intermediates and a final
                for (unsigned k = next() % 3; k > 0; k--)
                    pick(inter, sizeof inter - 1);
                pick(finals, sizeof finals - 1);
                break;
            default:    // broken off by a control byte, or a lone ESC
                if (next() % 2)
                    out += '[';
                out += static_cast<char>(next() % 2 ? 0x01 : 0x1b);
                break;
            }
        } else if (b < 0xc0) {
            out += edits[next() % (sizeof edits / sizeof edits[0])];
        } else {
            out += "\x1b[200~";
            for (unsigned k = b % 32; k > 0; k--) {
                unsigned c = next();
                out += c % 8 == 0 ? '\n' : c % 8 == 1 ? '\t' : c % 8 == 2 ? '\x02'
                                                                      : static_cast<char>('a' + c % 26);
            }
            out += "\x1b[201~";
        }
    }
    return out;
}

[[noreturn]] void wrong(const char *what);

void check_storm(const fuzz::Args &a)
{
    for (size_t k = 0; k < 4; k++)
        for (const char *s = a.arg(k).cp; *s; s++)
            if (*s != ' ' && (*s < 'a' || *s > 'z'))
                wrong("a byte of an escape sequence or a control byte in a field");
}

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The pipe holds the whole input at once.
    if (size < 1 || size > 32768)
        return 0;
    fuzz::setup(static_cast<fuzz::KeySet>(data[0] % fuzz::KEYS_COUNT));

    const bool stormy = (data[0] & 8) != 0;
    const bool accept_last = (data[0] & 16) != 0;
    std::string typed = stormy ? storm(data + 1, size - 1)
                               : std::string(reinterpret_cast<const char *>(data) + 1, size - 1);
    typed += stormy || accept_last ? storm_suffix : suffix;
    std::optional<fuzz::Deferred> deferred;
    if (!stormy && accept_last)
        deferred.emplace(typed.data(), typed.size(), "\x05\x05\x05");
    else
        fuzz::feed(typed.data(), typed.size());

    if (stormy) {
        // Leaving is refused, so an accept always ends it (text fields
        // take anything); the suffix's CR, the last byte, comes.
        fuzz::Args args("c21:\nc13:\nc9:\nc31:");
        int r = putformv(1, 1, 1, storm_template, args.cursor());
        if (r != 0) {
            fprintf(stderr, "storm: putform returned %d\n", r);
            abort();
        }
        check_storm(args);
        return 0;
    }

    const bool empty = (data[0] & 4) != 0;
    fuzz::Args args(empty ? "c128:a.ps\nc128:\nc128:zz.x\nc11:abc"
                          : "c25:555 1234\nI42\nL123456\nf3.14\nD2.718\nU255\nI1\nc128:c.ps\n"
                            "c40:green\nc17:secret\ni100\ni-5\nI7\nsread only");
    int r = putformv(1, 0, 1, empty ? empty_template : form_template, args.cursor());
    deferred.reset();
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
    fuzz::drain_read_ahead();
    return 0;
}
