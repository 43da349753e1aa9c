// SPDX-License-Identifier: MIT
// writeterm - sends one capability string to the terminal; move_to sends
// the cursor address (`cm`) of a 1-based screen position.
//
// Only a string with a delay ("$<") goes through tputs, which turns the
// delay into time; tputs copies every other string byte for byte, so those
// go straight into the buffered standard output stream. Nothing here
// flushes: getKchar does before it waits, so a whole screen update reaches
// the terminal at once.
//
// A form's positions are fixed, so move_to keeps the address tgoto gave
// for each position it has sent and sends the kept bytes the next time:
// the same bytes, without parsing `cm` again for every key.
#include "form/form_priv.h"

#include <termcap.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

static int writechar(int c)
{
    putc(c, stdout);
    return static_cast<signed char>(c);
}

static bool has_delay(const char *s)
{
    for (const char *d = strchr(s, '$'); d; d = strchr(d + 1, '$'))
        if (d[1] == '<')
            return true;
    return false;
}

void writeterm(const char *capability)
{
    // A slot not loaded yet sends nothing, as an empty capability does.
    if (!capability || !*capability)
        return;
    if (has_delay(capability))
        tputs(capability, 1, writechar);
    else
        fputs(capability, stdout);
}

namespace {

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

// What the kept addresses were made from: `cm` (by content, as initform
// may load another entry into the same area) and the strings tgoto may
// append (BC and UP, which tgetent sets).
char kept_cm[64];
const char *kept_bc, *kept_up;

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
    if (strlen(fm.cm) < sizeof kept_cm)
        strcpy(kept_cm, fm.cm);
    else
        kept_cm[0] = '\0';    // too long to compare: nothing is kept
}

void send(const goto_t &g)
{
    if (g.delay)
        tputs(g.text, 1, writechar);
    else
        fwrite(g.text, 1, g.len, stdout);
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
    const uint32_t key = (r + 1) << 16 | (c + 1);
    unsigned i = (key * 2654435761u) >> (32 - GOTO_BITS);   // Fibonacci hashing
    for (unsigned n = 0; n < NGOTO && kept[i].key; n++, i = (i + 1) % NGOTO)
        if (kept[i].key == key) {
            send(kept[i]);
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
