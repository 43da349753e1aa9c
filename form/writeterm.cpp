// SPDX-License-Identifier: MIT
// writeterm - sends capability strings to the terminal, and keeps the
// screen model: cursor moves (move_to, term_move), text and blanks
// (term_text, term_blanks), clears (term_clear, term_clear_eol,
// term_clear_eos), and term_unknown.
//
// Only a string with a delay ("$<") goes through tputs, which turns the
// delay into time, each string's delays capped at one second in all; tputs
// copies every other string byte for byte, so those go straight into the
// buffered standard output stream. Nothing here flushes: getKchar does
// before it waits, so a whole screen update reaches the terminal at once.
//
// Addresses are the bytes tgoto gives, without parsing `cm` for every
// move: the usual terminfo address is read once and filled in with the two
// numbers; any other is asked of tgoto once per position and the answer
// kept (a form's positions are fixed).
//
// The model (form_term.model) knows where the cursor is, which rows are
// blank and which attributes are in force, so term_move sends nothing to
// where the cursor is and otherwise the fewest bytes of the address and
// the entry's relative moves; term_blanks skips blanks over blank cells and
// uses `rp` or `ec` where they are cheaper than spaces; the clears skip
// what is blank already. Output written with stdio around these routines
// is not seen: its writers call term_unknown (move_to does it itself).
#include "form/form_priv.h"

#include <termcap.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>

static int writechar(int c)
{
    putc(c, stdout);
    return static_cast<signed char>(c);
}

// The padding of one string, all its delays together, is at most this:
// more than any real terminal asks for (a slow clear is some 50 ms), and
// an entry that asks for more cannot hold the start-up for long.
constexpr long PAD_CAP_MS = 1000;

// tputs for a string with a delay, each delay of "$<ms[.d][*][/]>" cut
// to what is left of the cap. The text goes straight out, each delay
// through tputs on its own (what tputs would do with the whole string);
// a number is never made longer.
static void send_padded(const char *s)
{
    long left = PAD_CAP_MS;
    for (const char *p = s; *p;) {
        const bool spec = p[0] == '$' && p[1] == '<' &&
                          (isdigit(static_cast<unsigned char>(p[2])) || p[2] == '.') && strchr(p + 2, '>');
        if (!spec) {
            putc_unlocked(*p++, stdout);
            continue;
        }
        p += 2;
        long ms = 0;
        for (; isdigit(static_cast<unsigned char>(*p)); p++)
            ms = ms < PAD_CAP_MS ? ms * 10 + (*p - '0') : ms;
        if (ms > left)
            ms = left;
        left -= ms;
        char delay[40];
        int n = snprintf(delay, sizeof delay, "$<%ld", ms);
        // The tenths, the flags, and the one byte tputs steps over after
        // them (the '>').
        if (*p == '.') {
            delay[n++] = *p++;
            if (isdigit(static_cast<unsigned char>(*p)))
                delay[n++] = *p++;
            while (isdigit(static_cast<unsigned char>(*p)))
                p++;
        }
        while ((*p == '*' || *p == '/') && n < 36)
            delay[n++] = *p++;
        if (*p)
            delay[n++] = *p++;
        delay[n] = '\0';
        tputs(delay, 1, writechar);
    }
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

// The addresses made so far live in form_term.addresses (see form_priv.h).
term_addresses_t &addr = form_term.addresses;

// ---------------------------------------------------------------- compiled

// The usual terminfo address, e.g. "\E[%i%p1%d;%p2%dH": text, "%%", "%i"
// before any parameter, and the row (%p1) or column (%p2) in decimal (%d).
// tgoto hands such a string to tparm, which gives exactly this; anything
// else in it (and every termcap-style address) is left to tgoto.
using piece_t = term_addr_piece_t;
using compiled_t = term_addr_compiled_t;
enum { TEXT, ROW, COL };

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
            memcpy(o, addr.cm + p.off, p.len);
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
    const char *theirs = tgoto(addr.cm, 79, 23);
    return theirs && strcmp(mine, theirs) == 0;
}

// ---------------------------------------------------------------- kept

using goto_t = term_addr_kept_t;
constexpr unsigned GOTO_BITS = TERM_ADDR_BITS;
constexpr unsigned NGOTO = 1u << GOTO_BITS;

bool same_source()
{
    return addr.bc == BC && addr.up == UP && strcmp(addr.cm, fm.cm) == 0;
}

void forget_all()
{
    if (addr.nkept) {
        memset(addr.kept, 0, sizeof addr.kept);
        addr.nkept = 0;
    }
    addr.bc = BC;
    addr.up = UP;
    addr.compiled = {};
    if (strlen(fm.cm) < sizeof addr.cm) {
        strcpy(addr.cm, fm.cm);
        addr.compiled = compile(addr.cm);
        if (addr.compiled.ok && !agrees(addr.compiled))
            addr.compiled = {};
    } else {
        addr.cm[0] = '\0';    // too long to compare: nothing is kept
    }
}

void send(const char *text, size_t len, bool delay)
{
    if (delay)
        send_padded(text);
    else
        put_bytes(text, len);
}

// The cursor address of a 1-based position into out (ADDRESS_MAX bytes);
// its length, and whether it carries a delay. 0 when there is none.
constexpr size_t ADDRESS_MAX = 16 * 16 + 1;

size_t address(int row, int col, char *out, bool *delay)
{
    *delay = false;
    const unsigned r = static_cast<unsigned>(row), c = static_cast<unsigned>(col);
    const char *s;
    if (r >= 0xffff || c >= 0xffff) {
        s = tgoto(fm.cm, col - 1, row - 1);
    } else {
        if (!same_source())
            forget_all();
        if (addr.compiled.ok) {
            *delay = addr.compiled.delay;
            return expand(addr.compiled, col - 1, row - 1, out);
        }
        const uint32_t key = (r + 1) << 16 | (c + 1);
        unsigned i = (key * 2654435761u) >> (32 - GOTO_BITS);   // Fibonacci hashing
        for (unsigned n = 0; n < NGOTO && addr.kept[i].key; n++, i = (i + 1) % NGOTO)
            if (addr.kept[i].key == key) {
                *delay = addr.kept[i].delay;
                memcpy(out, addr.kept[i].text, addr.kept[i].len + 1);
                return addr.kept[i].len;
            }
        s = tgoto(fm.cm, col - 1, row - 1);
        const size_t len = s ? strlen(s) : 0;
        if (s && addr.cm[0] && addr.nkept < NGOTO * 3 / 4 && len < sizeof addr.kept[i].text && !addr.kept[i].key) {
            goto_t &g = addr.kept[i];
            g.key = key;
            g.len = static_cast<uint8_t>(len);
            g.delay = has_delay(s);
            memcpy(g.text, s, len + 1);
            addr.nkept++;
        }
    }
    if (!s)
        return 0;
    size_t len = strlen(s);
    if (len >= ADDRESS_MAX)
        len = 0;    // longer than any address: nothing rather than a part
    memcpy(out, s, len);
    out[len] = '\0';
    *delay = has_delay(out);
    return len;
}

// ---------------------------------------------------------------- model

term_model_t &model = form_term.model;

// Past the form's last column a write may have wrapped: the cursor's place
// is then not known.
constexpr int FORM_COLS = 80;

// A string the model may use for a relative move: loaded and without delay.
bool usable(const char *cap)
{
    return cap && *cap && !has_delay(cap);
}

constexpr size_t NO_WAY = static_cast<size_t>(-1) / 4;

// n steps one way: n times the single step, or the parameterised string
// once (tgoto's %p1 is its second number); the cheaper, and its cost.
struct steps_t {
    const char *one;
    const char *many;      // null: the single step is cheaper
    int n;
    size_t cost;
};

steps_t steps(const char *one, const char *many, int n)
{
    steps_t st{one, nullptr, n, NO_WAY};
    if (n == 0) {
        st.cost = 0;
        return st;
    }
    if (usable(one))
        st.cost = strlen(one) * static_cast<size_t>(n);
    if (usable(many) && (n > 1 || st.cost == NO_WAY)) {
        const char *s = tgoto(many, 0, n);
        if (s && strlen(s) < st.cost) {
            st.cost = strlen(s);
            st.many = many;
        }
    }
    return st;
}

void send_steps(const steps_t &st)
{
    if (st.many) {
        writeterm(tgoto(st.many, 0, st.n));
        return;
    }
    for (int k = 0; k < st.n; k++)
        writeterm(st.one);
}

// The cheapest relative way from the known place to (row, col): a vertical
// part, then a horizontal one (from the column, or from a carriage return).
struct relative_t {
    steps_t vert, horiz;
    bool cr;
    size_t cost;
};

relative_t relative(int row, int col)
{
    const form_term_t &t = form_term;
    relative_t best{};
    best.vert = row > model.row ? steps(t.down, t.down_n, row - model.row)
                                : steps(t.up, t.up_n, model.row - row);
    steps_t h = col > model.col ? steps(fm.nd, t.right_n, col - model.col)
                                : steps(t.left, t.left_n, model.col - col);
    steps_t from_cr = steps(fm.nd, t.right_n, col - 1);
    const size_t cr_cost = usable(t.cr) ? strlen(t.cr) + from_cr.cost : NO_WAY;
    best.cr = cr_cost < h.cost;
    best.horiz = best.cr ? from_cr : h;
    best.cost = best.vert.cost + (best.cr ? cr_cost : h.cost);
    return best;
}

// Attributes cannot be carried across a move on every terminal (no `ms`):
// there they are switched off first and come back with the next text.
void attr_off_for_move()
{
    if (!form_term.move_safe && model.attr_sent != 0) {
        writeterm(fm.me);
        model.attr_sent = 0;
    }
}

}  // namespace

void move_to(int row, int col)
{
    // tgoto gives nothing for a table not loaded yet.
    if (!fm.cm)
        return;
    char out[ADDRESS_MAX];
    bool delay;
    const size_t len = address(row, col, out, &delay);
    send(out, len, delay);
    // Its callers write with stdio after it: the model cannot follow.
    term_unknown();
}

void term_unknown()
{
    model.known = false;
    model.blank_row = 0;
}

void term_move(int row, int col)
{
    if (!fm.cm)
        return;
    if (model.known && model.row == row && model.col == col)
        return;
    attr_off_for_move();
    char out[ADDRESS_MAX];
    bool delay;
    const size_t len = address(row, col, out, &delay);
    const relative_t rel = model.known ? relative(row, col) : relative_t{{}, {}, false, NO_WAY};
    if (rel.cost < len) {
        send_steps(rel.vert);
        if (rel.cr)
            writeterm(form_term.cr);
        send_steps(rel.horiz);
    } else {
        send(out, len, delay);
    }
    model.known = true;
    model.row = row;
    model.col = col;
}

// Text (and blanks) on a row make it no longer blank.
static void cells_written(int cells)
{
    if (!model.known) {
        model.blank_row = 0;
        return;
    }
    if (model.blank_row && model.row >= model.blank_row)
        model.blank_row = model.row + 1;
    model.col += cells;
    if (model.col > FORM_COLS)
        model.known = false;
}

void term_text(const char *s, size_t n, int cells)
{
    term_attr_apply();
    put_bytes(s, n);
    cells_written(cells);
}

// tgoto(cap, col, row) copied into out (32 bytes); 0 when there is none or
// it is longer.
static size_t kept_tgoto(const char *cap, int col, int row, char *out)
{
    const char *s = tgoto(cap, col, row);
    const size_t len = s ? strlen(s) : 0;
    if (len == 0 || len >= 32)
        return 0;
    memcpy(out, s, len + 1);
    return len;
}

void term_blanks(int n)
{
    if (n <= 0)
        return;
    // Plain blanks over cells known blank: only the cursor moves.
    if (model.known && model.attr_want == 0 && model.blank_row && model.row >= model.blank_row &&
        model.col + n <= FORM_COLS) {
        term_move(model.row, model.col + n);
        return;
    }
    term_attr_apply();
    const form_term_t &t = form_term;
    // `rp` writes the blanks in the attributes in force; `ec` erases
    // without moving, and an erased cell has no attributes, so it is used
    // for plain blanks only.
    // tgoto's answer lasts until its next call: each is kept here.
    char rp_text[32], ec_text[32];
    const size_t rp_len = usable(t.repeat) && n > 1 ? kept_tgoto(t.repeat, n, ' ', rp_text) : 0;
    const size_t ec_len = model.known && model.attr_sent == 0 && model.col + n <= FORM_COLS &&
                                  usable(t.erase_n)
                              ? kept_tgoto(t.erase_n, 0, n, ec_text)
                              : 0;
    const size_t rp_cost = rp_len ? rp_len : NO_WAY;
    const size_t ec_cost = ec_len ? ec_len + steps(fm.nd, t.right_n, n).cost : NO_WAY;
    if (rp_cost < static_cast<size_t>(n) && rp_cost <= ec_cost) {
        put_bytes(rp_text, rp_len);
        cells_written(n);
    } else if (ec_cost < static_cast<size_t>(n)) {
        put_bytes(ec_text, ec_len);
        const int row = model.row, col = model.col;
        cells_written(0);
        term_move(row, col + n);
    } else {
        for (int k = 0; k < n; k++)
            putc_unlocked(' ', stdout);
        cells_written(n);
    }
}

void term_clear()
{
    writeterm(fm.cl);
    model.known = true;
    model.row = 1;
    model.col = 1;
    model.blank_row = 1;
}

void term_clear_eol()
{
    if (model.known && model.blank_row && model.row >= model.blank_row)
        return;
    writeterm(fm.ce);
}

void term_clear_eos()
{
    if (model.known && model.blank_row && model.row >= model.blank_row)
        return;
    writeterm(fm.cd);
    if (model.known)
        model.blank_row = model.col == 1 ? model.row : model.row + 1;
}
