// SPDX-License-Identifier: MIT
// writeterm - sends capability strings to the terminal, and keeps the
// screen model: cursor moves (move_to, term_move), text and blanks
// (term_text, term_chars, term_blanks), clears (term_clear, term_clear_eol,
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
// blank (and the blank tail of the row last written), and which attributes
// are in force, so term_move sends nothing to where the cursor is and
// otherwise the fewest bytes of the address and the entry's relative
// moves; term_blanks moves over blank cells where that is shorter and uses
// `rp` or `ec` where they are cheaper than spaces (term_text sends a long
// run of blanks inside a text so too); the clears skip what is blank
// already. The usual parameterised moves and `rp` are made here, without
// tgoto: a paint asks for many. Output written with stdio around these routines
// is not seen: its writers call term_unknown (move_to does it itself).
#include "form/form_priv.h"

#include <termcap.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace vornform {

static int writechar(int c)
{
    putc_unlocked(c, stdout);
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
// A long text (a paint's) goes in one call.
constexpr size_t LONG_RUN = 32;

static inline void put_bytes(const char *s, size_t n)
{
    if (n >= LONG_RUN) {
        fwrite(s, 1, n, stdout);
        return;
    }
    for (size_t i = 0; i < n; i++)
        putc_unlocked(s[i], stdout);
}

extern "C" void writeterm(const char *capability)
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
    c.text_len += len;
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
    // A screen's rows and columns, and most counts: one or two digits.
    if (v >= 0 && v < 100) {
        if (v >= 10)
            *out++ = static_cast<char>('0' + v / 10);
        *out++ = static_cast<char>('0' + v % 10);
        return out;
    }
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
            // A few bytes: copied here rather than by a call.
            for (int b = 0; b < p.len; b++)
                *o++ = addr.cm[p.off + b];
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
    if (const size_t n = strlen(fm.cm); n < sizeof addr.cm) {
        memcpy(addr.cm, fm.cm, n + 1);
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

// The compiled address may serve a 1-based position (a new `cm` is read
// first).
bool compiled_for(int row, int col)
{
    const unsigned r = static_cast<unsigned>(row), c = static_cast<unsigned>(col);
    if (r >= 0xffff || c >= 0xffff)
        return false;
    if (!same_source())
        forget_all();
    return addr.compiled.ok;
}

size_t address(int row, int col, char *out, bool *delay)
{
    *delay = false;
    const unsigned r = static_cast<unsigned>(row), c = static_cast<unsigned>(col);
    const char *s;
    if (r >= 0xffff || c >= 0xffff) {
        s = tgoto(fm.cm, col - 1, row - 1);
    } else {
        if (compiled_for(row, col)) {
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

// The usual parameterised step, e.g. "\E[%p1%dC": text, the count in
// decimal, text; made here without tgoto (a paint asks for many). Any other
// form is left to tgoto.
struct one_number_t {
    size_t pre;            // bytes before the number
    const char *post;      // null: not of this form
};

one_number_t one_number(const char *cap)
{
    const char *p = strchr(cap, '%');
    if (!p || strncmp(p, "%p1%d", 5) != 0 || strchr(p + 5, '%'))
        return {0, nullptr};
    return {static_cast<size_t>(p - cap), p + 5};
}

size_t digits(int n)
{
    if (n < 10)
        return 1;
    if (n < 100)
        return 2;
    size_t d = 3;
    for (n /= 1000; n > 0; n /= 10)
        d++;
    return d;
}

// The strings the move search and the blank runs use: one step (cr, do,
// up, nd, le), n steps (DO, UP, RI, LE), and `ec`.
enum step_id { S_CR, S_DOWN, S_UP, S_RIGHT, S_LEFT, S_DOWN_N, S_UP_N, S_RIGHT_N, S_LEFT_N, S_ERASE, NSTEPS };

inline const char *step_cap(step_id id)
{
    const form_term_t &t = form_term;
    switch (id) {
    case S_CR: return t.cr;
    case S_DOWN: return t.down;
    case S_UP: return t.up;
    case S_RIGHT: return fm.nd;
    case S_LEFT: return t.left;
    case S_DOWN_N: return t.down_n;
    case S_UP_N: return t.up_n;
    case S_RIGHT_N: return t.right_n;
    case S_LEFT_N: return t.left_n;
    default: return t.erase_n;
    }
}

// What the move search needs of a step string, worked out once per string
// rather than on every move: whether it may be used, its length, and the
// form of a parameterised one. Kept per slot with the string's address
// (a table filled by hand may point a slot elsewhere), and forgotten when
// an entry is loaded (term_steps_reset).
struct step_info_t {
    const char *cap;
    bool known;
    bool usable;
    size_t len;
    one_number_t num;
    size_t post_len;
};
step_info_t step_info[NSTEPS];

// Out of line: rare, and the look-up below stays small enough to inline.
[[gnu::noinline]] const step_info_t &refill(step_info_t &i, const char *cap)
{
    i = {cap, true, usable(cap), 0, {0, nullptr}, 0};
    if (i.usable) {
        i.len = strlen(cap);
        i.num = one_number(cap);
        i.post_len = i.num.post ? strlen(i.num.post) : 0;
    }
    return i;
}

inline const step_info_t &info_of(step_id id)
{
    const char *cap = step_cap(id);
    step_info_t &i = step_info[id];
    return i.known && i.cap == cap ? i : refill(i, cap);
}

// The parameterised string for n, into out (32 bytes); its length, 0 when
// there is none or it is longer.
size_t make_many(const step_info_t &m, int n, char *out)
{
    if (!m.num.post) {
        const char *s = tgoto(m.cap, 0, n);
        const size_t len = s ? strlen(s) : 0;
        if (len == 0 || len >= 32)
            return 0;
        memcpy(out, s, len + 1);
        return len;
    }
    if (m.num.pre + digits(n) + m.post_len >= 32)
        return 0;
    memcpy(out, m.cap, m.num.pre);
    char *o = put_number(out + m.num.pre, n);
    memcpy(o, m.num.post, m.post_len + 1);
    return static_cast<size_t>(o - out) + m.post_len;
}

// The length of the parameterised string for n; 0 when there is none.
size_t many_cost(const step_info_t &m, int n)
{
    if (m.num.post)
        return m.num.pre + digits(n) + m.post_len;
    const char *s = tgoto(m.cap, 0, n);
    return s ? strlen(s) : 0;
}

void send_many(const step_info_t &m, int n)
{
    if (!m.num.post) {
        writeterm(tgoto(m.cap, 0, n));
        return;
    }
    char out[16];
    put_bytes(m.cap, m.num.pre);
    put_bytes(out, static_cast<size_t>(put_number(out, n) - out));
    put_bytes(m.num.post, m.post_len);
}

// n steps one way: n times the single step, or the parameterised string
// once (tgoto's %p1 is its second number); the cheaper, and its cost.
struct steps_t {
    step_id one;
    step_id many;
    bool use_many;         // false: the single step is cheaper
    int n;
    size_t cost;
};

inline steps_t steps(step_id one, step_id many, int n)
{
    steps_t st{one, many, false, n, NO_WAY};
    if (n == 0) {
        st.cost = 0;
        return st;
    }
    const step_info_t &o = info_of(one);
    if (o.usable)
        st.cost = o.len * static_cast<size_t>(n);
    if (n > 1 || st.cost == NO_WAY) {
        const step_info_t &m = info_of(many);
        if (!m.usable)
            return st;
        const size_t len = many_cost(m, n);
        if (len && len < st.cost) {
            st.cost = len;
            st.use_many = true;
        }
    }
    return st;
}

void send_steps(const steps_t &st)
{
    if (st.use_many) {
        send_many(info_of(st.many), st.n);
        return;
    }
    const step_info_t &o = info_of(st.one);
    for (int k = 0; k < st.n; k++)
        put_bytes(o.cap, o.len);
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
    relative_t best{};
    best.vert = row > model.row ? steps(S_DOWN, S_DOWN_N, row - model.row)
                                : steps(S_UP, S_UP_N, model.row - row);
    best.horiz = col > model.col ? steps(S_RIGHT, S_RIGHT_N, col - model.col)
                                 : steps(S_LEFT, S_LEFT_N, model.col - col);
    // Rightwards the steps from column 1 are no fewer than from here: a
    // carriage return first only pays going left.
    if (col < model.col) {
        const step_info_t &cr = info_of(S_CR);
        const steps_t from_cr = steps(S_RIGHT, S_RIGHT_N, col - 1);
        if (cr.usable && cr.len + from_cr.cost < best.horiz.cost) {
            best.cr = true;
            best.horiz = from_cr;
        }
    }
    const size_t cr_cost = best.cr ? info_of(S_CR).len : 0;
    best.cost = best.vert.cost + cr_cost + best.horiz.cost;
    return best;
}

// `rp` as the blank runs need it, read once per string (as the steps are):
// whether it may be used, and the pieces of its usual form,
// "%p1%c\E[%p2%{1}%-%db" (the character, then the count of repeats after
// it); any other form goes through tgoto.
struct repeat_form_t {
    const char *cap;
    bool known;
    bool usable;
    const char *mid;       // null: not the usual form
    size_t mid_len;
    const char *post;
    size_t post_len;
};
repeat_form_t repeat_form;

const repeat_form_t &repeat_of(const char *rp)
{
    repeat_form_t &r = repeat_form;
    if (r.known && r.cap == rp)
        return r;
    r = {rp, true, usable(rp), nullptr, 0, nullptr, 0};
    if (!r.usable)
        return r;
    static const char head[] = "%p1%c", count[] = "%p2%{1}%-%d";
    const char *mid = rp + sizeof head - 1;
    const char *c = strncmp(rp, head, sizeof head - 1) == 0 ? strstr(mid, count) : nullptr;
    const char *post = c ? c + sizeof count - 1 : nullptr;
    if (!c || span_to(mid, "%") < static_cast<size_t>(c - mid) || strchr(post, '%') ||
        static_cast<size_t>(c - mid) + strlen(post) > 16)
        return r;
    r.mid = mid;
    r.mid_len = static_cast<size_t>(c - mid);
    r.post = post;
    r.post_len = strlen(post);
    return r;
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

void term_steps_reset()
{
    for (step_info_t &i : step_info)
        i.known = false;
    repeat_form.known = false;
}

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
    model.tail_row = 0;
}

// Are the cells from (row, col) to the end of the row known blank?
static bool blank_on(int row, int col)
{
    return term_row_blank(row) || (model.tail_row == row && col >= model.tail_col);
}

// The cursor's row is blank from its column on.
static void tail_blank()
{
    model.tail_row = model.row;
    model.tail_col = model.col;
}

// The cheapest way from the known place (if any) to (row, col): the
// address, or the relative moves when they cost less. The usual address is
// measured by its numbers' digits and made only when it is sent.
struct way_t {
    int row, col;
    size_t len;
    bool made;             // address holds it (else the compiled one is made when sent)
    bool delay;
    relative_t rel;
    char address[ADDRESS_MAX];
    size_t cost() const { return rel.cost < len ? rel.cost : len; }
};

static void find_way(int row, int col, way_t &w)
{
    w.row = row;
    w.col = col;
    if (compiled_for(row, col)) {
        const term_addr_compiled_t &c = addr.compiled;
        w.len = c.text_len + digits(row - 1 + c.inc) + digits(col - 1 + c.inc);
        w.delay = c.delay;
        w.made = false;
    } else {
        w.len = address(row, col, w.address, &w.delay);
        w.made = true;
    }
    w.rel = model.known ? relative(row, col) : relative_t{{}, {}, false, NO_WAY};
}

static void go(way_t &w)
{
    attr_off_for_move();
    if (w.rel.cost < w.len) {
        send_steps(w.rel.vert);
        if (w.rel.cr)
            writeterm(form_term.cr);
        send_steps(w.rel.horiz);
    } else {
        if (!w.made)
            w.len = expand(addr.compiled, w.col - 1, w.row - 1, w.address);
        send(w.address, w.len, w.delay);
    }
    model.known = true;
    model.row = w.row;
    model.col = w.col;
}

void term_move(int row, int col)
{
    if (!fm.cm)
        return;
    if (model.known && model.row == row && model.col == col)
        return;
    way_t w;
    find_way(row, col, w);
    go(w);
}

// Text (and blanks) on a row make it no longer blank up to their end.
static void cells_written(int cells)
{
    if (!model.known) {
        term_unknown();
        return;
    }
    const int row = model.row, end = model.col + cells;
    if (end > FORM_COLS + 1) {
        term_unknown();    // wrapped onto the next row
        return;
    }
    if (term_row_blank(row)) {
        // Written top down, the rows below stay blank, and this one after
        // the text.
        model.blank_row = row + 1;
        model.tail_row = row;
        model.tail_col = end;
    } else if (model.tail_row == row && end > model.tail_col) {
        model.tail_col = end;
    }
    model.col = end;
    if (model.col > FORM_COLS)
        model.known = false;
}

static void text_run(const char *s, size_t n, int cells)
{
    term_attr_apply();
    put_bytes(s, n);
    cells_written(cells);
}

void term_chars(const char *s, size_t n)
{
    text_run(s, n, static_cast<int>(n));
}

// Fewer blanks than this inside a text go out as spaces: no other way is
// shorter.
constexpr size_t SHORT_BLANKS = 5;

void term_text(const char *s, size_t n, int cells)
{
    if (static_cast<size_t>(cells) != n || n < SHORT_BLANKS) {
        text_run(s, n, cells);
        return;
    }
    // One byte a cell: a long run of blanks inside goes through
    // term_blanks, which may skip it over blank cells or repeat it. Every
    // run of SHORT_BLANKS holds a byte at one of the probes, SHORT_BLANKS
    // apart, so only those are looked at until one is a blank.
    size_t from = 0;
    for (size_t i = SHORT_BLANKS - 1; i < n;) {
        if (s[i] != ' ') {
            i += SHORT_BLANKS;
            continue;
        }
        size_t start = i, end = i + 1;
        while (start > from && s[start - 1] == ' ')
            start--;
        while (end < n && s[end] == ' ')
            end++;
        if (end - start >= SHORT_BLANKS) {
            text_run(s + from, start - from, static_cast<int>(start - from));
            term_blanks(static_cast<int>(end - start));
            from = end;
        }
        // s[end] is no blank: the next run starts after it.
        i = end + SHORT_BLANKS;
    }
    text_run(s + from, n - from, static_cast<int>(n - from));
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

// `rp` of n blanks into out (32 bytes): its usual form made here, any
// other through tgoto.
static size_t repeat_blanks(const repeat_form_t &r, int n, char *out)
{
    if (!r.mid)
        return kept_tgoto(r.cap, n, ' ', out);
    char *o = out;
    *o++ = ' ';
    memcpy(o, r.mid, r.mid_len);
    o = put_number(o + r.mid_len, n - 1);
    memcpy(o, r.post, r.post_len + 1);
    return static_cast<size_t>(o - out) + r.post_len;
}

void term_blanks(int n)
{
    if (n <= 0)
        return;
    // Plain blanks over cells known blank: only the cursor moves, unless
    // the spaces cost no more than the move.
    if (model.known && model.attr_want == 0 && blank_on(model.row, model.col) && model.col + n <= FORM_COLS &&
        fm.cm && (form_term.move_safe || model.attr_sent == 0)) {
        way_t w;
        find_way(model.row, model.col + n, w);
        if (w.cost() < static_cast<size_t>(n)) {
            go(w);
            return;
        }
    }
    term_attr_apply();
    const form_term_t &t = form_term;
    // `rp` writes the blanks in the attributes in force; `ec` erases
    // without moving, and an erased cell has no attributes, so it is used
    // for plain blanks only.
    // tgoto's answer lasts until its next call: each is kept here.
    char rp_text[32], ec_text[32];
    // Neither is shorter than a few blanks: below that, tgoto is not asked.
    const bool long_run = static_cast<size_t>(n) >= SHORT_BLANKS;
    const repeat_form_t *rp = long_run ? &repeat_of(t.repeat) : nullptr;
    const size_t rp_len = rp && rp->usable ? repeat_blanks(*rp, n, rp_text) : 0;
    const step_info_t *ec = long_run && model.known && model.attr_sent == 0 && model.col + n <= FORM_COLS
                                ? &info_of(S_ERASE)
                                : nullptr;
    const size_t ec_len = ec && ec->usable ? make_many(*ec, n, ec_text) : 0;
    const size_t rp_cost = rp_len ? rp_len : NO_WAY;
    const size_t ec_cost = ec_len ? ec_len + steps(S_RIGHT, S_RIGHT_N, n).cost : NO_WAY;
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
    model.tail_row = 0;
}

bool term_row_blank(int row)
{
    return model.blank_row && row >= model.blank_row;
}

void term_clear_eol()
{
    if (model.known && blank_on(model.row, model.col))
        return;
    writeterm(fm.ce);
    if (model.known)
        tail_blank();
}

void term_clear_eos()
{
    if (model.known && blank_on(model.row, model.col) && term_row_blank(model.row + 1))
        return;
    writeterm(fm.cd);
    if (model.known) {
        model.blank_row = model.col == 1 ? model.row : model.row + 1;
        tail_blank();
    }
}

}  // namespace vornform
