// SPDX-License-Identifier: MIT
// writeterm - sends one capability string to the terminal; move_to sends
// the cursor address (`cm`) of a 1-based screen position.
//
// Only a string with a delay ("$<") goes through tputs, which turns the
// delay into time, each string's delays capped at one second in all; tputs copies every other string byte for byte, so those
// go straight into the buffered standard output stream. Nothing here
// flushes: getKchar does before it waits, so a whole screen update reaches
// the terminal at once.
//
// move_to gives the bytes tgoto gives, without parsing `cm` for every
// move: the usual terminfo address is read once and filled in with the two
// numbers; any other is asked of tgoto once per position and the answer
// kept (a form's positions are fixed).
#include "form/form_priv.h"

#include <termcap.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

static int writechar(int c)
{
    putc(c, stdout);
    return static_cast<signed char>(c);
}

// The padding of one string, all its delays together, is at most this:
// more than any real terminal asks for (a slow clear is some 50 ms), and
// an entry that asks for more cannot hold the start-up for long.
constexpr long PAD_CAP_MS = 1000;

// s with each delay of "$<ms[.d][*][/]>" cut to what is left of the cap;
// the rest, and every delay within it, unchanged. A number never grows,
// so the copy is no longer than s.
static std::string capped_delays(const char *s)
{
    std::string out;
    long left = PAD_CAP_MS;
    for (const char *p = s; *p;) {
        const bool spec = p[0] == '$' && p[1] == '<' && isdigit(static_cast<unsigned char>(p[2])) &&
                          strchr(p + 2, '>');
        if (!spec) {
            out += *p++;
            continue;
        }
        out += "$<";
        p += 2;
        long ms = 0;
        for (; isdigit(static_cast<unsigned char>(*p)); p++)
            ms = ms < PAD_CAP_MS ? ms * 10 + (*p - '0') : ms;
        if (ms > left)
            ms = left;
        left -= ms;
        out += std::to_string(ms);
    }
    return out;
}

// tputs for a string with a delay, the delays capped.
static void send_padded(const char *s)
{
    tputs(capped_delays(s).c_str(), 1, writechar);
}

static bool has_delay(const char *s)
{
    for (; *s; s++)
        if (s[0] == '$' && s[1] == '<')
            return true;
    return false;
}

// Capabilities are a few bytes and are sent several times per key: a byte
// loop into the stream's buffer costs less than a library call's set-up.
static void put_bytes(const char *s, size_t n)
{
    for (size_t i = 0; i < n; i++)
        putc_unlocked(s[i], stdout);
}

void writeterm(const char *capability)
{
    // A slot not loaded yet sends nothing, as an empty capability does.
    if (!capability || !*capability)
        return;
    size_t n = 0;
    for (; capability[n]; n++)
        if (capability[n] == '$' && capability[n + 1] == '<') {
            send_padded(capability);
            return;
        }
    put_bytes(capability, n);
}

namespace {

// What the addresses are made from: `cm` (by content, as initform may load
// another entry into the same area) and the strings tgoto may append to a
// termcap-style address (BC and UP, which tgetent sets).
char kept_cm[64];
const char *kept_bc, *kept_up;

// ---------------------------------------------------------------- compiled

// The usual terminfo address, e.g. "\E[%i%p1%d;%p2%dH": text, "%%", "%i"
// before any parameter, and the row (%p1) or column (%p2) in decimal (%d).
// tgoto hands such a string to tparm, which gives exactly this; anything
// else in it (and every termcap-style address) is left to tgoto.
struct piece_t {
    uint8_t off, len;      // text: bytes of kept_cm
    uint8_t what;          // TEXT, ROW or COL
};
enum { TEXT, ROW, COL };
struct compiled_t {
    bool ok;
    bool delay;            // "$<" in it: sent through tputs
    int inc;               // %i: both numbers count from 1
    int n;
    piece_t piece[16];
};
compiled_t compiled;

bool add(compiled_t &c, size_t off, size_t len, int what)
{
    if (c.n == 16)
        return false;
    c.piece[c.n++] = {static_cast<uint8_t>(off), static_cast<uint8_t>(len), static_cast<uint8_t>(what)};
    return true;
}

compiled_t compile(const char *cm)
{
    compiled_t c{};
    bool param = false;
    size_t i = 0, text = 0;
    for (; cm[i]; i++) {
        if (cm[i] != '%')
            continue;
        if (i > text && !add(c, text, i - text, TEXT))
            return {};
        if (cm[i + 1] == '%') {
            text = ++i;            // the second '%' starts the next text
            continue;
        }
        if (cm[i + 1] == 'i' && !param && !c.inc) {
            c.inc = 1;
            text = ++i + 1;
            continue;
        }
        if (cm[i + 1] == 'p' && (cm[i + 2] == '1' || cm[i + 2] == '2') && cm[i + 3] == '%' &&
            cm[i + 4] == 'd') {
            if (!add(c, 0, 0, cm[i + 2] == '1' ? ROW : COL))
                return {};
            param = true;
            i += 4;
            text = i + 1;
            continue;
        }
        return {};
    }
    if (i > text && !add(c, text, i - text, TEXT))
        return {};
    c.ok = param;
    c.delay = has_delay(cm);
    return c;
}

char *put_number(char *out, int v)
{
    char digits[12];
    int n = 0;
    unsigned u = v < 0 ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
    do
        digits[n++] = static_cast<char>('0' + u % 10);
    while (u /= 10);
    if (v < 0)
        *out++ = '-';
    while (n)
        *out++ = digits[--n];
    return out;
}

// The address of 0-based (col, row) into out (at least 16 bytes per piece).
size_t expand(const compiled_t &c, int col, int row, char *out)
{
    char *o = out;
    for (int k = 0; k < c.n; k++) {
        const piece_t &p = c.piece[k];
        if (p.what == TEXT) {
            memcpy(o, kept_cm + p.off, p.len);
            o += p.len;
        } else {
            o = put_number(o, (p.what == ROW ? row : col) + c.inc);
        }
    }
    *o = '\0';
    return static_cast<size_t>(o - out);
}

// tgoto's own answer at one position (two numbers of two digits, apart)
// confirms the reading above for this string; if it differs, tgoto does
// every address.
bool agrees(const compiled_t &c)
{
    char mine[16 * 16 + 1];
    expand(c, 79, 23, mine);
    const char *theirs = tgoto(kept_cm, 79, 23);
    return theirs && strcmp(mine, theirs) == 0;
}

// ---------------------------------------------------------------- kept

// One kept address. key 0 is a free slot; an address too long for text is
// not kept (tgoto gives it each time).
struct goto_t {
    uint32_t key;          // row and column, each plus 1, in 16 bits
    uint8_t len;
    bool delay;            // "$<" in it: sent through tputs
    char text[26];
};

// Enough for every position a screen of forms moves to; a full table keeps
// what it has and the rest go through tgoto as before.
constexpr unsigned GOTO_BITS = 8;
constexpr unsigned NGOTO = 1u << GOTO_BITS;
goto_t kept[NGOTO];
unsigned nkept;

bool same_source()
{
    return kept_bc == BC && kept_up == UP && strcmp(kept_cm, fm.cm) == 0;
}

void forget_all()
{
    if (nkept) {
        memset(kept, 0, sizeof kept);
        nkept = 0;
    }
    kept_bc = BC;
    kept_up = UP;
    compiled = {};
    if (strlen(fm.cm) < sizeof kept_cm) {
        strcpy(kept_cm, fm.cm);
        compiled = compile(kept_cm);
        if (compiled.ok && !agrees(compiled))
            compiled = {};
    } else {
        kept_cm[0] = '\0';    // too long to compare: nothing is kept
    }
}

void send(const char *text, size_t len, bool delay)
{
    if (delay)
        send_padded(text);
    else
        put_bytes(text, len);
}

}  // namespace

void move_to(int row, int col)
{
    // tgoto gives nothing for a table not loaded yet.
    if (!fm.cm)
        return;
    const unsigned r = static_cast<unsigned>(row), c = static_cast<unsigned>(col);
    if (r >= 0xffff || c >= 0xffff) {
        writeterm(tgoto(fm.cm, col - 1, row - 1));
        return;
    }
    if (!same_source())
        forget_all();
    if (compiled.ok) {
        char out[16 * 16 + 1];
        send(out, expand(compiled, col - 1, row - 1, out), compiled.delay);
        return;
    }
    const uint32_t key = (r + 1) << 16 | (c + 1);
    unsigned i = (key * 2654435761u) >> (32 - GOTO_BITS);   // Fibonacci hashing
    for (unsigned n = 0; n < NGOTO && kept[i].key; n++, i = (i + 1) % NGOTO)
        if (kept[i].key == key) {
            send(kept[i].text, kept[i].len, kept[i].delay);
            return;
        }
    const char *s = tgoto(fm.cm, col - 1, row - 1);
    const size_t len = s ? strlen(s) : 0;
    if (s && kept_cm[0] && nkept < NGOTO * 3 / 4 && len < sizeof kept[i].text && !kept[i].key) {
        goto_t &g = kept[i];
        g.key = key;
        g.len = static_cast<uint8_t>(len);
        g.delay = has_delay(s);
        memcpy(g.text, s, len + 1);
        nkept++;
    }
    writeterm(s);
}
