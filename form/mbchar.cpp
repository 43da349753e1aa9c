// SPDX-License-Identifier: MIT
// mbchar - the characters of the terminal's encoding as the field editor
// sees them: how many bytes one takes, whether it fills exactly one cell,
// and where the cells of a field's text lie in its bytes.
//
// The encoding is the current locale's (LC_CTYPE, which a program sets
// with setlocale(LC_CTYPE, "") at start, as with curses):
// - UTF-8: a character is a complete, valid, shortest sequence of a
//   printable character one or two columns wide (CJK, emoji: two); C1
//   controls, zero-width and combining characters fill no cell and are none.
// - a single-byte encoding (ISO-8859-x): a byte printable in it.
// - the C locale and any other encoding: the printable ASCII bytes only.
//
// A text is read as a row of cells (columns): a character takes one or
// two, or else one byte takes one (a NUL,
// or a byte of a file name the encoding cannot show, which is shown as '?'
// so that it can send nothing to the terminal). Past the text's first NUL
// every byte is a cell of its own, so what lies beyond the end of a text
// never moves the cells inside it.
#include "form_priv.h"

#include <langinfo.h>

#include <bit>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>

namespace vornform {

static bool held;
static int held_codeset;

static int codeset_now()
{
    const char *cs = nl_langinfo(CODESET);
    if (strcmp(cs, "UTF-8") == 0)
        return MB_UTF8;
    // glibc names the C locale's encoding ANSI_X3.4-1968; a multi-byte
    // encoding other than UTF-8 is not understood, so it keeps to ASCII too.
    if (MB_CUR_MAX == 1 && strcmp(cs, "ANSI_X3.4-1968") != 0 && strcmp(cs, "ASCII") != 0)
        return MB_SINGLE;
    return MB_ASCII;
}

void mb_hold(bool hold)
{
    if (hold)
        held_codeset = codeset_now();
    held = hold;
}

int mb_codeset()
{
    return held ? held_codeset : codeset_now();
}

int mb_seqlen(int lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;       // a continuation byte, or one that begins no sequence
}

bool mb_is_cont(int b)
{
    return b >= 0x80 && b <= 0xBF;
}

static bool one_cell(wint_t wc)
{
    return wc != WEOF && iswprint(wc) && wcwidth(static_cast<wchar_t>(wc)) == 1;
}

// The columns of a printable character: 1 or 2; 0 when it fills none.
static int char_cols(wint_t wc)
{
    if (wc == WEOF || !iswprint(wc))
        return 0;
    const int w = wcwidth(static_cast<wchar_t>(wc));
    return w == 1 || w == 2 ? w : 0;
}

static int char_len(int cs, const char *s, size_t n)
{
    if (n == 0)
        return 0;
    const int b = static_cast<unsigned char>(s[0]);
    if (b < 0x80)
        return b >= ' ' && b <= '~' ? 1 : 0;
    if (cs == MB_SINGLE)
        return one_cell(btowc(b)) ? 1 : 0;
    if (cs != MB_UTF8)
        return 0;
    const int len = mb_seqlen(b);
    if (len < 2 || static_cast<size_t>(len) > n)
        return 0;
    for (int i = 1; i < len; i++)
        if (!mb_is_cont(static_cast<unsigned char>(s[i])))
            return 0;
    // mbrtowc refuses overlong forms, surrogates and values past U+10FFFF.
    mbstate_t st{};
    wchar_t wc;
    if (mbrtowc(&wc, s, static_cast<size_t>(len), &st) != static_cast<size_t>(len))
        return 0;
    return char_cols(static_cast<wint_t>(wc)) ? len : 0;
}

// The columns of the UTF-8 character of len bytes at s (a valid one).
static int utf8_cols(const char *s, size_t len)
{
    mbstate_t st{};
    wchar_t wc;
    if (mbrtowc(&wc, s, len, &st) != len)
        return 1;
    const int w = char_cols(static_cast<wint_t>(wc));
    return w ? w : 1;
}

int mb_char_len(const char *s, size_t n)
{
    // A byte below 0x80 is the same character in every encoding.
    if (n > 0 && static_cast<unsigned char>(s[0]) < 0x80)
        return char_len(MB_ASCII, s, n);
    return char_len(mb_codeset(), s, n);
}

// The cell at s: a character, or one byte. Within a text, before its NUL.
static size_t cell_len(int cs, const char *s, size_t n)
{
    int len = char_len(cs, s, n);
    return len > 0 ? static_cast<size_t>(len) : 1;
}

// How many of the (up to) eight bytes at s, from the first, are ASCII and
// no NUL: each is a cell of one column in every encoding. A field's text
// is mostly such bytes, and a cell's offset is asked several times a key.
static size_t ascii_lead(const char *s)
{
    constexpr uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
    uint64_t w;
    memcpy(&w, s, sizeof w);
    // A NUL always sets its high bit in w - ones (0xff, or 0xfe after a
    // borrow); a byte of 1 to 0x7f sets none unless a NUL's borrow reaches
    // it, which only ever makes the run found shorter.
    const uint64_t bad = (w | (w - ones)) & highs;
    if (bad == 0)
        return 8;
    const int bit = std::endian::native == std::endian::little ? std::countr_zero(bad) : std::countl_zero(bad);
    return static_cast<size_t>(bit) / 8;
}

size_t mb_col_offset(const char *s, size_t cap, int col, int *start)
{
    const int cs = mb_codeset();
    // Outside UTF-8 every cell is one byte and one column.
    if (cs != MB_UTF8) {
        const size_t at = col > 0 ? static_cast<size_t>(col) : 0;
        if (start)
            *start = col > 0 ? col : 0;
        return at < cap ? at : cap;
    }
    size_t at = 0;
    int k = 0;
    while (k < col && at < cap) {
        if (cap - at >= 8) {
            const size_t run = ascii_lead(s + at);
            const int step = run < static_cast<size_t>(col - k) ? static_cast<int>(run) : col - k;
            if (step > 0) {
                at += static_cast<size_t>(step);
                k += step;
                continue;
            }
        }
        if (s[at] == '\0') {
            const size_t left = static_cast<size_t>(col - k);
            k = col;
            at = at + left < cap ? at + left : cap;
            break;
        }
        // Any other byte below 0x80 is one cell of one column: most of a
        // text is such bytes, and every key asks for a cell's offset.
        if (static_cast<unsigned char>(s[at]) < 0x80) {
            at++;
            k++;
            continue;
        }
        const int len = char_len(cs, s + at, cap - at);
        const int w = len > 1 ? utf8_cols(s + at, static_cast<size_t>(len)) : 1;
        if (k + w > col)
            break;          // col is the second column of this character
        at += len > 0 ? static_cast<size_t>(len) : 1;
        k += w;
    }
    if (start)
        *start = k;
    return at < cap ? at : cap;
}

size_t mb_cell_offset(const char *s, size_t cap, int cell)
{
    return mb_col_offset(s, cap, cell, nullptr);
}

size_t mb_cell_bytes(const char *s, size_t cap)
{
    if (cap == 0)
        return 0;
    // A byte below 0x80 (the NUL too) is one cell in every encoding: the
    // editor asks for every cell on every key, so the locale is not asked.
    if (static_cast<unsigned char>(s[0]) < 0x80)
        return 1;
    return cell_len(mb_codeset(), s, cap);
}

int mb_cell_cols(const char *s, size_t cap)
{
    if (cap == 0 || static_cast<unsigned char>(s[0]) < 0x80)
        return 1;
    const int cs = mb_codeset();
    const int len = char_len(cs, s, cap);
    return cs == MB_UTF8 && len > 1 ? utf8_cols(s, static_cast<size_t>(len)) : 1;
}

int mb_cells(const char *s, size_t n)
{
    int cs = -1;        // asked of the locale at the first byte that needs it
    int cells = 0;
    for (size_t at = 0; at < n;) {
        // A byte below 0x80 is one cell of one column in every encoding:
        // a template's text is mostly such bytes.
        if (static_cast<unsigned char>(s[at]) < 0x80) {
            cells++;
            at++;
            continue;
        }
        if (cs < 0)
            cs = mb_codeset();
        const size_t len = cell_len(cs, s + at, n - at);
        cells += len > 1 ? utf8_cols(s + at, len) : 1;
        at += len;
    }
    return cells;
}

int mb_shown(int b)
{
    if (b >= ' ' && b <= '~')
        return b;
    if (b >= 0x80 && b <= 0xFF && mb_codeset() == MB_SINGLE && one_cell(btowc(b)))
        return b;
    return '?';
}

// Shown as itself in every encoding: a printable ASCII byte (a blank only
// where it stays a blank).
static bool plain_cell(char c, int fill)
{
    return (c > ' ' && c <= '~') || (c == ' ' && (fill == 0 || fill == ' '));
}

int mb_put(const char *s, size_t n, int fill)
{
    const int cs = mb_codeset();
    int cells = 0;
    for (size_t at = 0; at < n && s[at] != '\0';) {
        // A run of plain cells goes out in one piece.
        size_t run = at;
        while (run < n && plain_cell(s[run], fill))
            run++;
        if (run > at) {
            term_text(s + at, run - at, static_cast<int>(run - at));
            cells += static_cast<int>(run - at);
            at = run;
            continue;
        }
        cells++;
        int len = char_len(cs, s + at, n - at);
        if (len > 1) {
            // A wide character fills two cells.
            const int cols = utf8_cols(s + at, static_cast<size_t>(len));
            term_text(s + at, static_cast<size_t>(len), cols);
            cells += cols - 1;
            at += static_cast<size_t>(len);
            continue;
        }
        int b = static_cast<unsigned char>(s[at++]);
        const char shown = static_cast<char>(fill && ascii_space(static_cast<unsigned char>(b)) ? fill : len == 1 ? b : mb_shown(b));
        term_text(&shown, 1, 1);
    }
    return cells;
}

size_t mb_put_plain(const char *s, size_t n, int fill)
{
    size_t run = 0;
    while (run < n && plain_cell(s[run], fill))
        run++;
    if (run)
        term_chars(s, run);
    return run;
}

// ---------------------------------------------------------------- composition
//
// A base character and a combining mark typed after it become the one
// character that is their canonical composition, when there is one (as
// text pasted from a system that sends decomposed letters arrives). The
// tables are made from the Unicode Character Database at build time.

namespace {

struct compose_t {
    uint32_t base, mark, composite;
};
struct mark_range_t {
    uint32_t first, last;
};
#include "compose_table.inc"

// The code point of the complete UTF-8 sequence of n bytes at s; 0 when it is none.
uint32_t utf8_code(const char *s, size_t n)
{
    mbstate_t st{};
    wchar_t wc;
    if (n == 0 || mbrtowc(&wc, s, n, &st) != n)
        return 0;
    return static_cast<uint32_t>(wc);
}

}  // namespace

bool mb_is_mark(const char *s, size_t n)
{
    if (mb_codeset() != MB_UTF8)
        return false;
    const uint32_t c = utf8_code(s, n);
    for (const mark_range_t &r : mark_ranges)
        if (c >= r.first && c <= r.last)
            return true;
    return false;
}

size_t mb_compose(const char *base, size_t bn, const char *mark, size_t mn, char *out)
{
    if (mb_codeset() != MB_UTF8)
        return 0;
    const uint32_t b = utf8_code(base, bn), m = utf8_code(mark, mn);
    for (const compose_t &c : compose_table) {
        if (c.base != b || c.mark != m)
            continue;
        mbstate_t st{};
        const size_t len = wcrtomb(out, static_cast<wchar_t>(c.composite), &st);
        // The composite must itself be a character the editor takes.
        if (len == static_cast<size_t>(-1) || len > MB_CELL_MAX || mb_char_len(out, len) != static_cast<int>(len))
            return 0;
        return len;
    }
    return 0;
}

// ---------------------------------------------------------------- case

size_t mb_upper(const char *s, size_t n, char *out)
{
    const int cs = mb_codeset();
    if (n == 1 && static_cast<unsigned char>(s[0]) < 0x80) {
        out[0] = static_cast<char>(toupper(static_cast<unsigned char>(s[0])));
        return 1;
    }
    wint_t wc = WEOF;
    if (cs == MB_SINGLE && n == 1)
        wc = btowc(static_cast<unsigned char>(s[0]));
    else if (cs == MB_UTF8)
        wc = utf8_code(s, n) ? static_cast<wint_t>(utf8_code(s, n)) : WEOF;
    if (wc == WEOF) {
        memcpy(out, s, n);
        return n;
    }
    const wint_t up = towupper(wc);
    if (cs == MB_SINGLE) {
        const int b = wctob(up);
        out[0] = static_cast<char>(b == EOF ? static_cast<unsigned char>(s[0]) : b);
        return 1;
    }
    char tmp[MB_LEN_MAX];
    mbstate_t st{};
    const size_t len = wcrtomb(tmp, static_cast<wchar_t>(up), &st);
    // The upper case must fill the same cells to stand in for the letter.
    if (len == static_cast<size_t>(-1) || len > MB_CELL_MAX ||
        mb_char_len(tmp, len) != static_cast<int>(len) || mb_cell_cols(tmp, len) != mb_cell_cols(s, n)) {
        memcpy(out, s, n);
        return n;
    }
    memcpy(out, tmp, len);
    return len;
}

}  // namespace vornform
