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
// cursor moves, the characters (a wide one advances the cursor two
// columns), the fill character for a blank, the scroll signs '<' and '>'
// in the field's attributes; the bell (byte 7), and the arrows' `nd` and
// backspace (byte 8) in a hidden field, straight into standard output.
// Nothing is flushed. A hidden field (no echo) shows nothing of its text.
#include "form/form_priv.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vornform {

namespace {

// The byte offset of a cell of a text of `room` bytes.
size_t offset_in(const char *text, size_t room, int cell)
{
    return mb_cell_offset(text, room, cell);
}

// The cells of a text one character at a time: `at` its bytes, `col` its
// first column. Past the text's NUL every byte is a cell of one column.
struct walk {
    const char *s;
    size_t room, at;
    int col;
    size_t bytes() const
    {
        return s[at] == '\0' ? 1 : mb_cell_bytes(s + at, room - at);
    }
    int cols() const
    {
        return s[at] == '\0' ? 1 : mb_cell_cols(s + at, room - at);
    }
    void next()
    {
        const int c = cols();
        at += bytes();
        col += c;
    }
};
walk walk_from(const char *text, size_t room, int col)
{
    walk w{text, room, 0, 0};
    w.at = mb_col_offset(text, room, col, &w.col);
    return w;
}

// The `pre` blanks, the n bytes at ch and the `post` blanks, at dst.
void put_run(char *dst, int pre, const char *ch, size_t n, int post)
{
    // Most edits have no blanks and one byte: no call for nothing.
    if (pre > 0)
        memset(dst, ' ', static_cast<size_t>(pre));
    for (size_t i = 0; i < n; i++)
        dst[pre + i] = ch[i];
    if (post > 0)
        memset(dst + pre + n, ' ', static_cast<size_t>(post));
}

// Puts `total` bytes at `at` in place of the `old` bytes there: `pre`
// blanks, the n bytes at ch, `post` blanks; the rest of the text moves
// along. False, nothing changed, when the result would not fit in room.
bool splice(char *text, size_t room, size_t at, size_t old, int pre, const char *ch, size_t n, int post)
{
    if (at + old > room)
        return false;
    const size_t put = static_cast<size_t>(pre) + n + static_cast<size_t>(post);
    // As many bytes as go (the common edit: a character over one of as
    // many bytes): the rest stays where it is, its end too, and is not
    // looked at.
    if (put != old) {
        const size_t tail = strnlen(text + at + old, room - at - old);
        if (at + put + tail > room)
            return false;
        memmove(text + at + put, text + at + old, tail);
        text[at + put + tail] = '\0';
    }
    put_run(text + at, pre, ch, n, post);
    return true;
}

// set_cell on any text of `room` bytes (and its NUL), from the walk to the
// cell on it: the characters that cover the cells the new one takes go,
// and what they covered beside it becomes blank.
bool put_cell_at(char *text, size_t room, walk w, int cell, const char *ch, size_t n)
{
    const int cols = n > 0 ? mb_cell_cols(ch, n) : 1;
    const size_t at = w.at;
    const int first = w.col;
    while (w.col < cell + cols && w.at < room)
        w.next();
    return splice(text, room, at, w.at - at, cell - first, ch, n, w.col > cell + cols ? w.col - cell - cols : 0);
}

// The same, walking to the cell.
bool put_cell(char *text, size_t room, int cell, const char *ch, size_t n)
{
    return put_cell_at(text, room, walk_from(text, room, cell), cell, ch, n);
}

// The text of `cols` columns with the n bytes at ch (of `w` columns) put in
// at the cell, the w blank columns at its end dropped; false when they are
// not blank or it would not fit.
bool insert_in(char *text, size_t room, int cols, int cell, const char *ch, size_t n, int w)
{
    walk end = walk_from(text, room, cols - w);
    if (end.col != cols - w)
        return false;
    for (walk k = end; k.col < cols; k.next())
        if (k.at >= room || (text[k.at] != ' ' && text[k.at] != '\0'))
            return false;
    const size_t cut = mb_cell_offset(text, room, cols) - end.at;
    if (!splice(text, room, end.at, cut, 0, "", 0, 0))
        return false;
    const size_t at = mb_cell_offset(text, room, cell);
    return splice(text, room, at, 0, 0, ch, n, 0);
}

// The text of `cols` columns without the character at the cell, blanks
// for its columns at the end.
void close_in(char *text, size_t room, int cols, int cell)
{
    walk w = walk_from(text, room, cell);
    const int gone = w.cols();
    splice(text, room, w.at, w.bytes(), 0, "", 0, 0);
    const size_t end = mb_cell_offset(text, room, cols - gone);
    splice(text, room, end, 0, gone, "", 0, 0);
}

// A blank of the stored value: a space; in an open list, where the value
// is one word, any ASCII white space.
bool stored_blank(const fld_t *f, const char *c, size_t n)
{
    if (n != 1)
        return false;
    const unsigned char b = static_cast<unsigned char>(c[0]);
    return f->type == F_OPEN ? ascii_space(b) : b == ' ';
}

// The end of a text of `room` bytes without its trailing spaces, many
// bytes to a step: a field that scrolls is long and mostly blank, and this
// is asked on every key.
size_t end_of_text(const char *text, size_t room)
{
    static const char blanks[32] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                    ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    size_t len = strnlen(text, room);
    while (len >= 32 && memcmp(text + len - 32, blanks, 32) == 0)
        len -= 32;
    while (len >= 8 && memcmp(text + len - 8, blanks, 8) == 0)
        len -= 8;
    while (len > 0 && text[len - 1] == ' ')
        len--;
    return len;
}

// Is the text blank from `from` on, and its NUL at `last` or before?
// (A NUL before `from` ends it sooner still.)
bool blank_to_nul(const char *text, size_t from, size_t last)
{
    for (size_t i = from; i <= last; i++) {
        if (text[i] == '\0')
            return true;
        if (text[i] != ' ')
            return false;
    }
    return false;
}

// stored_span of any text of `room` bytes laid out as f's: from the first
// non-blank (from the start where leading blanks are kept) to the last.
text_span span_of(const fld_t *f, const char *text, size_t room)
{
    // Past the last byte that is not a space there are only blanks.
    const size_t len = end_of_text(text, room);
    const int cols = fld_cols(f);
    text_span s{0, 0};
    bool any = false;
    size_t at = 0;
    for (int k = 0; k < cols && at < len;) {
        const size_t cl = mb_cell_bytes(text + at, len - at);
        if (cl == 0)
            break;
        const bool blank = stored_blank(f, text + at, cl);
        if (blank && f->type == F_OPEN)
            break;
        if (!blank) {
            if (!any)
                s.first = f->keep_blanks ? 0 : at;
            any = true;
            s.end = at + cl;
        }
        k += mb_cell_cols(text + at, len - at);
        at += cl;
    }
    return s;
}

// A copy of a field's text to try an edit on: a buffer kept for the
// largest field seen (a field that scrolls may be large).
char *scratch(size_t n)
{
    static char *buf;
    static size_t size;
    if (n > size) {
        char *b = static_cast<char *>(realloc(buf, n));
        if (!b)
            return nullptr;
        buf = b;
        size = n;
    }
    return buf;
}

// Would the text, stored by the rule, fit the variable?
bool stored_fits(const fld_t *f, const char *text, size_t room)
{
    const text_span s = span_of(f, text, room);
    return s.end - s.first < fld_vsize(f);
}

bool scrolls(const fld_t *f)
{
    return f->span > f->width;
}

// The column after the last character that is not blank; the walk stops
// at the last byte that is not a space.
int text_end(const fld_t *f)
{
    const size_t room = buf_room(f);
    const size_t last = end_of_text(f->buf, room);
    const int cols = fld_cols(f);
    int end = 0;
    for (walk w{f->buf, room, 0, 0}; w.at < last && w.col < cols;) {
        // A byte below 0x80 is a cell of one byte and one column.
        if (static_cast<unsigned char>(f->buf[w.at]) < 0x80) {
            if (f->buf[w.at] != ' ')
                end = w.col + 1;
            w.at++;
            w.col++;
            continue;
        }
        end = w.col + w.cols();
        w.next();
    }
    return end;
}

// The first cell of the character that covers the cell.
int char_start(const fld_t *f, int cell)
{
    int start;
    mb_col_offset(f->buf, buf_room(f), cell, &start);
    return start;
}

int cols_at(const fld_t *f, int cell)
{
    const size_t at = cell_at(f, cell);
    return f->buf[at] == '\0' ? 1 : mb_cell_cols(f->buf + at, buf_room(f) - at);
}

// A field that scrolls moves its text so that the character at the cell
// is shown whole, clear of the signs; true when it moved.
bool keep_in_view(fld_t *f, int cell)
{
    if (!scrolls(f))
        return false;
    const int old = f->scroll;
    if (cell < f->scroll + (f->scroll > 0 ? 1 : 0))
        f->scroll = cell > 0 ? cell - 1 : 0;
    // Clear of the last column the sign there does not matter: the text's
    // end is looked for only when it might, and the character's width only
    // when a wide one might reach it.
    if (cell + 2 <= f->scroll + f->width - 1)
        return f->scroll != old;
    const int w = cols_at(f, cell);
    if (cell + w <= f->scroll + f->width - 1)
        return f->scroll != old;
    const int end = text_end(f);
    auto right_sign = [&](int s) { return end > s + f->width; };
    while (cell + w > f->scroll + f->width - (right_sign(f->scroll) ? 1 : 0) && f->scroll < f->span - f->width)
        f->scroll++;
    return f->scroll != old;
}

// After an edit of the cell, the cursor going to `next`: does the field
// that scrolls keep its window? The cell is clear of where a sign may be.
bool same_view(fld_t *f, int cell, int next)
{
    if (cell < f->scroll + (f->scroll > 0 ? 1 : 0) || cell >= f->scroll + f->width - 1)
        return false;
    return !keep_in_view(f, next);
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

// One cell along inside f, to column col. A hidden field's screen cursor
// stays where its typing left it, so there the arrow steps it from there
// (`step`: `nd`, or a backspace), around the model.
void step_cursor(const fld_t *f, const char *step, int col)
{
    if (f->echo) {
        term_move(f->row, col);
        return;
    }
    writeterm(step);
    term_unknown();
}

// n cells of the fill character written out, whatever the model knows of
// them: the painter draws a field's cells after text it wrote itself.
void write_fill(const fld_t *f, int n)
{
    char run[FLD_MAX_WIDTH];
    memset(run, f->fill, sizeof run);
    for (int k; n > 0; n -= k) {
        k = n < FLD_MAX_WIDTH ? n : FLD_MAX_WIDTH;
        term_text(run, static_cast<size_t>(k), k);
    }
}

// After an edit or a move the window does not show as it was: the field
// shown again, the cursor to the cell.
int show_at(fld_t *f, int cell)
{
    keep_in_view(f, cell);
    show_field(f);
    const int col = column_of(f, cell);
    term_move(f->row, col);
    return col;
}

}  // namespace

// ---------------------------------------------------------------- scrolling

int fld_scroll_cols(int type, int width, size_t vsize)
{
    if (type != F_STRING || width < 3)
        return 0;
    const size_t widest = static_cast<size_t>(width) * MB_CELL_MAX + 1;
    return vsize > widest ? static_cast<int>(vsize - 1) : 0;
}

void scroll_text_init(fld_t *f, int preset)
{
    const size_t room = buf_room(f);
    size_t k = 0;
    int cols = 0;
    if (preset && f->value) {
        const char *v = static_cast<const char *>(f->value);
        const size_t n = strnlen(v, fld_vsize(f));
        size_t i = 0;
        while (i < n && locale_space(static_cast<unsigned char>(v[i])))
            i++;
        f->filled = i < n;
        if (f->keep_blanks && f->filled)
            i = 0;
        while (i < n) {
            const int c = mb_char_len(v + i, n - i);
            if (c == 0)
                break;      // as far as the text is characters
            const int w = mb_cell_cols(v + i, n - i);
            if (cols + w > f->span || k + static_cast<size_t>(c) + static_cast<size_t>(f->span - cols - w) > room)
                break;
            memcpy(f->buf + k, v + i, static_cast<size_t>(c));
            k += static_cast<size_t>(c);
            i += static_cast<size_t>(c);
            cols += w;
        }
    }
    const size_t pad = static_cast<size_t>(f->span - cols) < room - k ? static_cast<size_t>(f->span - cols) : room - k;
    memset(f->buf + k, ' ', pad);
    f->buf[k + pad] = '\0';
    f->scroll = 0;
}

int cell_of(const fld_t *f, int col)
{
    return col - f->col + f->scroll;
}

int column_of(const fld_t *f, int cell)
{
    return f->col + cell - f->scroll;
}

void show_cells(const fld_t *f)
{
    if (!f->echo) {
        write_fill(f, f->width);
        return;
    }
    if (!scrolls(f)) {
        // A value formatted past the width (a number with a bound beyond
        // it) is shown whole: the field holds it so.
        write_fill(f, f->width - mb_put(f->buf, buf_room(f), f->fill));
        return;
    }
    const int first = f->scroll, last = f->scroll + f->width;     // [first, last)
    const bool left = first > 0;
    const bool right = text_end(f) > last;
    const int shown = last - (right ? 1 : 0);     // columns a character may use
    walk w = walk_from(f->buf, buf_room(f), first);
    int c = first;
    if (left) {
        term_text("<", 1, 1);
        c++;
    }
    int fill = 0;       // fill cells owed, sent as one run before the next text
    while (c < shown) {
        while (w.col + w.cols() <= c && w.at < w.room)
            w.next();
        if (w.at >= w.room || f->buf[w.at] == '\0' || w.col < c || w.col + w.cols() > shown) {
            fill++;         // no text here, or only part of a character
            c++;
            continue;
        }
        write_fill(f, fill);
        fill = 0;
        // One byte a cell, as mb_put would put them one by one.
        const size_t left = static_cast<size_t>(shown - c) < w.room - w.at ? static_cast<size_t>(shown - c)
                                                                            : w.room - w.at;
        const size_t plain = mb_put_plain(f->buf + w.at, left, f->fill);
        if (plain) {
            w.at += plain;
            w.col += static_cast<int>(plain);
            c += static_cast<int>(plain);
            continue;
        }
        mb_put(f->buf + w.at, w.bytes(), f->fill);
        c += w.cols();
        w.next();
    }
    write_fill(f, fill);
    if (right)
        term_text(">", 1, 1);
}

void show_field(const fld_t *f)
{
    move_first(f);
    show_cells(f);
}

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
    for (size_t at = s.first; at < s.end;) {
        const size_t c = mb_cell_bytes(f->buf + at, s.end - at);
        if (c == 0 || k + c >= size)
            break;
        memcpy(v + k, f->buf + at, c);
        cells += mb_cell_cols(f->buf + at, s.end - at);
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
    if (f->width >= 0 && static_cast<size_t>(fld_cols(f)) * (n > most ? n : most) < whole)
        return true;
    // Nor where the text after the edit is short and has room: it grows by
    // no more than the new bytes and a blank on each side of them (in place
    // of a wide character's other half), and its last non-blank is then no
    // further than that past its last now or the cell. A field that scrolls
    // is long and mostly blank: only the blanks from where the value would
    // be too long to its NUL are looked at, and a cell's bytes are at most
    // MB_CELL_MAX a column.
    if (!cut && n + 2 < whole) {
        const size_t limit = whole - n - 2;
        const bool cell_before = static_cast<size_t>(cell) * MB_CELL_MAX < limit || cell_at(f, cell) < limit;
        if (cell_before && blank_to_nul(f->buf, limit - 1, buf_room(f) - n - 2))
            return true;
    }
    // The text as it would be, measured by the rule the value is stored by.
    const size_t room = buf_room(f);
    char *text = scratch(room + 1);
    if (!text)
        return false;
    memcpy(text, f->buf, room + 1);
    if (cut)
        for (int j = cell; j < f->width && text[offset_in(text, room, j)] != ' '; j++)
            put_cell(text, room, j, " ", 1);
    return put_cell(text, room, cell, ch, n) && stored_fits(f, text, room);
}

bool insert_fits(const fld_t *f, int cell, const char *ch, size_t n)
{
    const size_t room = buf_room(f);
    char *text = scratch(room + 1);
    if (!text)
        return false;
    memcpy(text, f->buf, room + 1);
    return insert_in(text, room, fld_cols(f), cell, ch, n, mb_cell_cols(ch, n)) && stored_fits(f, text, room);
}

bool fits_at(const fld_t *f, int col, int cols, bool insert)
{
    const int cell = cell_of(f, col);
    if (cell < 0 || cell + cols > fld_cols(f))
        return false;
    if (!insert)
        return true;
    for (walk w = walk_from(f->buf, buf_room(f), fld_cols(f) - cols); w.col < fld_cols(f); w.next())
        if (w.at >= w.room || (f->buf[w.at] != ' ' && f->buf[w.at] != '\0'))
            return false;
    return true;
}

// ---------------------------------------------------------------- edits

int fieldchar(fld_t *f, int ch, int column)
{
    char c = static_cast<char>(ch);
    return fieldchars(f, &c, 1, column);
}

int fieldchars(fld_t *f, const char *ch, size_t n, int column, bool insert)
{
    const int cell = cell_of(f, column);
    const int w = mb_cell_cols(ch, n);
    const int cols = fld_cols(f);
    if (cell < 0 || cell + w > cols || column < f->col || column >= f->col + f->width)
        return column;      // no such cell
    // One narrow character over another, where the field shows the same
    // window after it (an edit inside the window changes no sign): it
    // alone is echoed.
    const size_t room = buf_room(f);
    const walk here = walk_from(f->buf, room, cell);
    const bool narrow = !insert && w == 1 && here.col == cell && here.cols() == 1;
    const bool stored = insert ? insert_in(f->buf, room, cols, cell, ch, n, w) : put_cell_at(f->buf, room, here, cell, ch, n);
    if (!stored)
        return column;      // no room: nothing to write
    const int next = cell + w < cols ? cell + w : cell;    // the last character stays under the cursor
    if (!narrow || (scrolls(f) && !same_view(f, cell, next)))
        return show_at(f, next);
    if (f->echo) {
        if (n == 1 && ch[0] == ' ')
            put_fill(f, 1);
        else
            term_text(ch, n, 1);
    }
    if (next != cell)
        return column + 1;
    if (f->echo)
        term_move(f->row, column);
    return column;
}

int cell_before(const fld_t *f, int col)
{
    const int cell = cell_of(f, col);
    return cell > 0 ? char_start(f, cell - 1) : -1;
}

void replace_char(fld_t *f, int cell, const char *ch, size_t n, int col)
{
    set_cell(f, cell, ch, n);
    show_field(f);
    term_move(f->row, col);
}

bool cursor_right(fld_t *f, int *col)
{
    const int cell = cell_of(f, *col);
    const int next = cell + cols_at(f, cell);
    // A field that scrolls goes on as far as its text and one cell past it.
    const int end = scrolls(f) ? (text_end(f) > f->width - 1 ? text_end(f) : f->width - 1) : f->width - 1;
    if (next > end || next >= fld_cols(f))
        return false;
    if (keep_in_view(f, next) || cols_at(f, cell) > 1 || column_of(f, next) != *col + 1) {
        *col = show_at(f, next);
    } else {
        step_cursor(f, fm.nd, ++*col);
    }
    return true;
}

bool cursor_left(fld_t *f, int *col)
{
    const int prev = cell_before(f, *col);
    if (prev < 0)
        return false;
    if (keep_in_view(f, prev) || column_of(f, prev) != *col - 1) {
        *col = show_at(f, prev);
    } else {
        step_cursor(f, "\b", --*col);
    }
    return true;
}

void cursor_end(fld_t *f, int *col)
{
    // Behind the last character; on the last cell when that is full.
    const int n = text_end(f);
    const int cols = scrolls(f) ? fld_cols(f) : f->width;
    const int cell = n < cols ? n : char_start(f, cols - 1);
    if (keep_in_view(f, cell))
        show_field(f);
    *col = column_of(f, cell);
    term_move(f->row, *col);
}

void cursor_start(fld_t *f, int *col)
{
    if (f->scroll != 0) {
        f->scroll = 0;
        show_field(f);
    }
    *col = f->col;
    move_first(f);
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

void erase_cell(fld_t *f, int col, bool close)
{
    const int cell = char_start(f, cell_of(f, col));
    const bool plain = !close && !scrolls(f) && cols_at(f, cell) == 1;
    if (close)
        close_in(f->buf, buf_room(f), fld_cols(f), cell);
    else
        set_cell(f, cell, " ", 1);
    if (!plain) {
        show_at(f, cell);
        return;
    }
    if (f->echo) {
        term_move(f->row, col);
        put_fill(f, 1);
        term_move(f->row, col);
    }
}

void erase_back(fld_t *f, int *col, bool close)
{
    const int cell = cell_of(f, *col);
    const int prev = cell_before(f, *col);
    if (prev < 0) {
        putchar_unlocked('\a');
    } else if (cell + cols_at(f, cell) >= fld_cols(f) && !cell_is(f, cell, ' ')) {
        erase_cell(f, *col, close);     // the filled last cell, in place
    } else if (!close && !scrolls(f) && prev == cell - 1 && cols_at(f, prev) == 1) {
        --*col;
        erase_cell(f, *col);
    } else {
        if (close)
            close_in(f->buf, buf_room(f), fld_cols(f), prev);
        else
            set_cell(f, prev, " ", 1);
        *col = show_at(f, prev);
    }
    if (is_list(f))
        f->item_whole = 0;
}

void clear_field(fld_t *f, int *col)
{
    f->scroll = 0;
    move_first(f);
    char blank = is_list(f) ? static_cast<char>(f->fill) : ' ';
    // The cells become one byte each; what follows them moves up.
    const size_t room = buf_room(f);
    const int cols = fld_cols(f);
    const size_t w = static_cast<size_t>(cols);
    const size_t end = cell_at(f, cols);
    size_t tail = end < room ? strnlen(f->buf + end, room - end) : 0;
    if (w + tail > room)
        tail = room > w ? room - w : 0;
    memmove(f->buf + w, f->buf + end, tail);
    f->buf[w + tail] = '\0';
    for (int i = 0; i < cols; i++)
        f->buf[i] = blank;
    put_fill(f, f->width);
    if (is_list(f))
        f->item_whole = 0;
    *col = f->col;
    move_first(f);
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

}  // namespace vornform
