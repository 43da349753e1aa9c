// SPDX-License-Identifier: MIT
// field_text - the text of one input field as cells: reading and replacing
// a cell, the rule for how much of the text the caller's variable
// receives (the validator stores by it, the editor refuses a character by
// it), and the edits that change cells and echo them.
//
// A cell is one character and may take several bytes (mbchar); the text
// stays a whole number of characters inside the record's buffer.
//
// Sends, through the screen model (so a move to where the cursor is costs
// nothing, and the field's attributes go out only before its text): the
// cursor moves, the characters, the fill character for a blank; the bell
// (byte 7) straight into standard output. Nothing is flushed. A hidden
// field (no echo) shows nothing of its text.
#include "form/form_priv.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// The byte offset of a cell of a text of `room` bytes.
size_t offset_in(const char *text, size_t room, int cell)
{
    return mb_cell_offset(text, room, cell);
}

// set_cell on any text of `room` bytes (and its NUL).
bool put_cell(char *text, size_t room, int cell, const char *ch, size_t n)
{
    const size_t at = offset_in(text, room, cell);
    const size_t old = mb_cell_bytes(text + at, room - at);
    if (at + old > room)
        return false;
    const size_t tail = strnlen(text + at + old, room - at - old);
    if (at + n + tail > room)
        return false;
    memmove(text + at + n, text + at + old, tail);
    memcpy(text + at, ch, n);
    text[at + n + tail] = '\0';
    return true;
}

// A blank of the stored value: a space; in an open list, where the value
// is one word, any ASCII white space.
bool stored_blank(const fld_t *f, const char *c, size_t n)
{
    if (n != 1)
        return false;
    const unsigned char b = static_cast<unsigned char>(c[0]);
    return f->type == F_OPEN ? b < 0x80 && isspace(b) : b == ' ';
}

// stored_span of any text of `room` bytes laid out as f's.
text_span span_of(const fld_t *f, const char *text, size_t room)
{
    const size_t len = strnlen(text, room);
    text_span s{0, 0};
    bool any = false;
    size_t at = 0;
    for (int k = 0; k < f->width && at < len; k++) {
        const size_t cl = mb_cell_bytes(text + at, len - at);
        if (cl == 0)
            break;
        const bool blank = stored_blank(f, text + at, cl);
        if (blank && f->type == F_OPEN)
            break;
        if (!blank) {
            if (!any)
                s.first = at;
            any = true;
            s.end = at + cl;
        }
        at += cl;
    }
    return s;
}

void move_first(const fld_t *f)
{
    term_move(f->row, f->col);
}

// n cells of the fill character, in the attributes asked for.
void put_fill(const fld_t *f, int n)
{
    if (f->fill == ' ') {
        term_blanks(n);
        return;
    }
    const char c = static_cast<char>(f->fill);
    for (int i = 0; i < n; i++)
        term_text(&c, 1, 1);
}

}  // namespace

// ---------------------------------------------------------------- cells

size_t buf_room(const fld_t *f)
{
    return static_cast<size_t>(fld_textmax(f));
}

size_t cell_at(const fld_t *f, int cell)
{
    return offset_in(f->buf, buf_room(f), cell);
}

bool cell_is(const fld_t *f, int cell, char c)
{
    return f->buf[cell_at(f, cell)] == c;
}

bool cell_holds(const fld_t *f, int cell, const char *ch, size_t n)
{
    size_t at = cell_at(f, cell);
    return mb_cell_bytes(f->buf + at, buf_room(f) - at) == n && memcmp(f->buf + at, ch, n) == 0;
}

bool set_cell(fld_t *f, int cell, const char *ch, size_t n)
{
    return put_cell(f->buf, buf_room(f), cell, ch, n);
}

// ---------------------------------------------------------------- the stored value

size_t fld_vsize(const fld_t *f)
{
    return f->vsize ? f->vsize : static_cast<size_t>(f->width) + 1;
}

text_span stored_span(const fld_t *f)
{
    return span_of(f, f->buf, buf_room(f));
}

int stored_copy(const fld_t *f, char *v, size_t size, size_t *bytes)
{
    const text_span s = stored_span(f);
    size_t k = 0;
    int cells = 0;
    for (size_t at = s.first; at < s.end; cells++) {
        const size_t c = mb_cell_bytes(f->buf + at, s.end - at);
        if (c == 0 || k + c >= size)
            break;
        memcpy(v + k, f->buf + at, c);
        k += c;
        at += c;
    }
    v[k] = '\0';
    *bytes = k;
    return cells;
}

// The caller's buffer counts bytes, the field counts cells: a character of
// several bytes may be one too many for it.
bool value_fits(const fld_t *f, int cell, const char *ch, size_t n, bool cut)
{
    // Where every cell at its widest still fits the variable, nothing can
    // outgrow it, and the look at every cell on every key is spared.
    const size_t most = mb_codeset() == MB_UTF8 ? MB_CELL_MAX : 1;
    const size_t whole = fld_vsize(f);
    if (f->width >= 0 && static_cast<size_t>(f->width) * (n > most ? n : most) < whole)
        return true;
    // The text as it would be, measured by the rule the value is stored by.
    char text[fld_bufsize(FLD_MAX_WIDTH + FLD_SLACK)];
    const size_t room = buf_room(f);
    if (room >= sizeof text)
        return false;
    memcpy(text, f->buf, room + 1);
    if (cut)
        for (int j = cell; j < f->width && text[offset_in(text, room, j)] != ' '; j++)
            put_cell(text, room, j, " ", 1);
    if (!put_cell(text, room, cell, ch, n))
        return false;
    const text_span s = span_of(f, text, room);
    return s.end - s.first < whole;
}

// ---------------------------------------------------------------- edits

int fieldchar(fld_t *f, int ch, int column)
{
    char c = static_cast<char>(ch);
    return fieldchars(f, &c, 1, column);
}

int fieldchars(fld_t *f, const char *ch, size_t n, int column)
{
    int cell = column - f->col;
    if (cell < 0 || cell >= f->width || !set_cell(f, cell, ch, n))
        return column;      // no such cell, or no room: nothing to write
    if (f->echo) {
        if (n == 1 && ch[0] == ' ')
            put_fill(f, 1);
        else
            term_text(ch, n, 1);
    }
    if (cell < f->width - 1)
        return column + 1;
    if (f->echo)
        term_move(f->row, column);
    return column;
}

void fieldstring(fld_t *f, const char *text)
{
    // The copy ends inside buf, and never inside a character.
    const size_t room = buf_room(f);
    size_t n = 0;
    while (text[n] != '\0') {
        size_t c = mb_cell_bytes(text + n, room - n);
        if (c == 0 || n + c > room)
            break;
        n += c;
    }
    memcpy(f->buf, text, n);
    f->buf[n] = '\0';

    move_first(f);
    const int shown = mb_put(f->buf, n, 0);
    put_fill(f, f->width - shown);
    move_first(f);
}

void erase_cell(fld_t *f, int col)
{
    set_cell(f, col - f->col, " ", 1);
    if (f->echo) {
        term_move(f->row, col);
        put_fill(f, 1);
        term_move(f->row, col);
    }
}

void erase_back(fld_t *f, int *col)
{
    int last = f->col + f->width - 1;
    if (*col <= f->col) {
        putchar('\a');
    } else if (*col == last && !cell_is(f, *col - f->col, ' ')) {
        erase_cell(f, *col);
    } else {
        --*col;
        erase_cell(f, *col);
    }
    if (is_list(f))
        f->item_whole = 0;
}

void clear_field(fld_t *f, int *col)
{
    move_first(f);
    char blank = is_list(f) ? static_cast<char>(f->fill) : ' ';
    // The cells become one byte each; what follows them moves up.
    const size_t room = buf_room(f);
    const size_t w = static_cast<size_t>(f->width);
    const size_t end = cell_at(f, f->width);
    size_t tail = end < room ? strnlen(f->buf + end, room - end) : 0;
    if (w + tail > room)
        tail = room > w ? room - w : 0;
    memmove(f->buf + w, f->buf + end, tail);
    f->buf[w + tail] = '\0';
    for (int i = 0; i < f->width; i++)
        f->buf[i] = blank;
    put_fill(f, f->width);
    if (is_list(f))
        f->item_whole = 0;
    *col = f->col;
    move_first(f);
}

void show_cells(const fld_t *f)
{
    // A value formatted past the width (a number with a bound beyond it)
    // is shown whole: the field holds it so.
    const int k0 = f->echo ? mb_put(f->buf, buf_room(f), f->fill) : 0;
    for (int k = k0; k < f->width; k++)
        putchar(f->fill);
}

void paint_fill(const fld_t *f)
{
    move_first(f);
    put_fill(f, f->width);
    move_first(f);
}

void blank_list(fld_t *f)
{
    f->item_whole = 0;
    move_first(f);
    for (int i = 0; i < f->width; i++)
        f->buf[i] = static_cast<char>(f->fill);
    put_fill(f, f->width);
    if (f->width >= 0)
        f->buf[f->width] = '\0';
    move_first(f);
}
