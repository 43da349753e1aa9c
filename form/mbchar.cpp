// SPDX-License-Identifier: MIT
// mbchar - the characters of the terminal's encoding as the field editor
// sees them: how many bytes one takes, whether it fills exactly one cell,
// and where the cells of a field's text lie in its bytes.
//
// The encoding is the current locale's (LC_CTYPE, which a program sets
// with setlocale(LC_CTYPE, "") at start, as with curses):
// - UTF-8: a character is a complete, valid, shortest sequence of a
//   printable character one column wide; C1 controls, zero-width,
//   combining and double-width characters fill no single cell and are none.
// - a single-byte encoding (ISO-8859-x): a byte printable in it.
// - the C locale and any other encoding: the printable ASCII bytes only.
//
// A text is read as a row of cells: a character, or else one byte (a NUL,
// or a byte of a file name the encoding cannot show, which is shown as '?'
// so that it can send nothing to the terminal). Past the text's first NUL
// every byte is a cell of its own, so what lies beyond the end of a text
// never moves the cells inside it.
#include "form_priv.h"

#include <langinfo.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>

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
    return one_cell(static_cast<wint_t>(wc)) ? len : 0;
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

size_t mb_cell_offset(const char *s, size_t cap, int cell)
{
    const int cs = mb_codeset();
    // Outside UTF-8 every cell is one byte.
    if (cs != MB_UTF8) {
        const size_t at = cell > 0 ? static_cast<size_t>(cell) : 0;
        return at < cap ? at : cap;
    }
    size_t at = 0;
    for (int k = 0; k < cell && at < cap; k++) {
        if (s[at] == '\0')
            return at + static_cast<size_t>(cell - k) < cap ? at + static_cast<size_t>(cell - k) : cap;
        at += cell_len(cs, s + at, cap - at);
    }
    return at < cap ? at : cap;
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

int mb_cells(const char *s, size_t n)
{
    const int cs = mb_codeset();
    int cells = 0;
    for (size_t at = 0; at < n; cells++)
        at += s[at] == '\0' ? 1 : cell_len(cs, s + at, n - at);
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
            term_text(s + at, static_cast<size_t>(len), 1);
            at += static_cast<size_t>(len);
            continue;
        }
        int b = static_cast<unsigned char>(s[at++]);
        const char shown = static_cast<char>(fill && b < 0x80 && isspace(b) ? fill : len == 1 ? b : mb_shown(b));
        term_text(&shown, 1, 1);
    }
    return cells;
}
