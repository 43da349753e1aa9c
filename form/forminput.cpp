// SPDX-License-Identifier: MIT
// forminput - the field editor: the key loop of one form, moves between
// fields, the final check on accept, the type-ahead selection of list
// fields, and the routines that write into a field and report refused
// input (fieldchar, fieldstring, fbadchar, fbadlist). fldrelease frees a
// form's records.
//
// The key loop is split into steps: leaving keys, moves (arrows, Shift-Tab,
// End), Delete, typing, accept, and repainting (^L, or K_REPAINT from
// getKchar after a suspend or a new window size).
//
// Sends: `cm` (through tgoto) to place the cursor, `nd` for the right arrow
// inside a field, `ce` on the status line when the form is left, `me` and
// the attribute capabilities through reset_attr. Characters, backspaces
// (byte 8) and the bell (byte 7) go straight into standard output. Nothing
// here flushes: getKchar flushes before each wait, so one key costs one
// write; the attributes are off while the terminal waits.
//
// A key costs work for the current field only (its leaving check, its item
// ring); only accept visits every field.
#include "form/form_priv.h"

#include <termcap.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void move_first(const fld_t *f)
{
    move_to(f->row, f->col);
}

void bell()
{
    putchar('\a');
}

// The bytes of `buf` that may hold text: all but the last, which stays a
// NUL. A cell is one character and may take several bytes (mbchar).
size_t buf_room(const fld_t *f)
{
    return static_cast<size_t>(fld_textmax(f));
}

// The byte offset of a cell of f's text.
size_t cell_at(const fld_t *f, int cell)
{
    return mb_cell_offset(f->buf, buf_room(f), cell);
}

// Does the cell hold the single byte c?
bool cell_is(const fld_t *f, int cell, char c)
{
    return f->buf[cell_at(f, cell)] == c;
}

// Does the cell hold the character of n bytes at ch?
bool cell_holds(const fld_t *f, int cell, const char *ch, size_t n)
{
    size_t at = cell_at(f, cell);
    return mb_cell_bytes(f->buf + at, buf_room(f) - at) == n && memcmp(f->buf + at, ch, n) == 0;
}

// Puts the n bytes at ch in place of the cell, moving the rest of the text
// (up to its NUL) along; false, and nothing changed, when it would not fit.
bool set_cell(fld_t *f, int cell, const char *ch, size_t n)
{
    const size_t room = buf_room(f);
    const size_t at = cell_at(f, cell);
    const size_t old = mb_cell_bytes(f->buf + at, room - at);
    if (at + old > room)
        return false;
    const size_t tail = strnlen(f->buf + at + old, room - at - old);
    if (at + n + tail > room)
        return false;
    memmove(f->buf + at + n, f->buf + at + old, tail);
    memcpy(f->buf + at, ch, n);
    f->buf[at + n + tail] = '\0';
    return true;
}

// Upper case for the ASCII letters only, whatever the locale's case rules.
int ascii_upper(int c)
{
    return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

// Would the value still fit the caller's variable with the n bytes at ch in
// the cell (and, with `cut`, nothing after it in its word)? The value is
// what valid_field stores: a text field's cells from its first to its last
// that is not blank, an open list's first word. The caller's buffer counts
// bytes, the field counts cells: a character of several bytes may be one
// too many for it.
bool value_fits(const fld_t *f, int cell, const char *ch, size_t n, bool cut)
{
    // Where every cell at its widest still fits the variable, nothing can
    // outgrow it, and the scan of every cell on every key is spared.
    const size_t most = mb_codeset() == MB_UTF8 ? 4 : 1;
    const size_t whole = f->vsize ? f->vsize : static_cast<size_t>(f->width) + 1;
    if (f->width >= 0 && static_cast<size_t>(f->width) * (n > most ? n : most) < whole)
        return true;
    const size_t room = buf_room(f);
    size_t at = 0, total = 0, first = 0, end = 0;
    bool any = false;
    for (int k = 0; k < f->width; k++) {
        const size_t len = mb_cell_bytes(f->buf + at, room - at);
        const char *c = k == cell ? ch : f->buf + at;
        const size_t cl = k == cell ? n : len;
        const bool blank = cl == 1 && (c[0] == ' ' || c[0] == '\0');
        if (f->type == F_OPEN && (blank || (cut && k > cell)))
            break;
        if (!blank) {
            if (!any)
                first = total;
            any = true;
            end = total + cl;
        }
        total += cl;
        at += len;
    }
    return (any ? end - first : 0) < whole;
}

// A message about field f on the status line, shown without the field's
// attributes; the cursor then goes back to column col of the field.
void field_message(const fld_t *f, const char *msg, int col)
{
    reset_attr(0);
    logError(0, "%s", msg);
    reset_attr(f->attr);
    move_to(f->row, col);
}

// A character refused because the value would no longer fit.
void no_room(fld_t *f, int col)
{
    field_message(f, "No room for this character in the field!!\a", col);
}

// Blank every cell on the screen, leaving the cursor on the first cell.
void paint_fill(const fld_t *f)
{
    move_first(f);
    for (int i = 0; i < f->width; i++)
        putchar(f->fill);
    move_first(f);
}

// Leaves f for g once f passes the leaving check; otherwise stays on f.
// Either way the cursor goes to the first cell of the field returned.
fld_t *leave_field(fld_t *f, fld_t *g, int *row, int *col)
{
    const bool ok = valid_field(f, 0);
    if (!ok)
        g = f;
    move_first(g);
    *row = g->row;
    *col = g->col;
    if (ok)
        reset_attr(g->attr);
    return g;
}

fld_t *next_field(fldlist_t *list, fld_t *f, int *row, int *col)
{
    return leave_field(f, f->next ? f->next : list->first, row, col);
}

fld_t *prev_field(fldlist_t *list, fld_t *f, int *row, int *col)
{
    return leave_field(f, f->prev ? f->prev : list->last, row, col);
}

// Validates and stores every field in template order; the first that fails
// (or a required field left blank) is returned with the cursor on it.
fld_t *form_final_validate(fldlist_t *list)
{
    for (fld_t *f = list->first; f; f = f->next) {
        if (!valid_field(f, 1)) {
            if (is_list(f)) {
                memset(f->buf, 0, static_cast<size_t>(f->width) + 1);
                paint_fill(f);
            } else {
                move_first(f);
            }
            return f;
        }
        if (f->required && !f->filled) {
            field_message(f, "Field can not be blank!!\a", f->col);
            return f;
        }
    }
    return nullptr;
}

// Does the item's text begin with the typed pattern?
bool begins_with(const char *text, const char *pattern, size_t len)
{
    return strncmp(text, pattern, len) == 0;
}

// The typed prefix: the field's text before the cursor's cell, then ch;
// in capitals where the items are. Returns its length.
size_t typed_prefix(const fld_t *f, const char *ch, size_t n, int offset, char *pattern, size_t size)
{
    size_t len = strnlen(f->buf, cell_at(f, offset));
    if (len > size - 1 - n)
        len = size - 1 - n;
    memcpy(pattern, f->buf, len);
    memcpy(pattern + len, ch, n);
    len += n;
    pattern[len] = '\0';
    if (f->type == F_CHOICE || f->type == F_OPEN)
        to_caps(pattern);
    return len;
}

// Marks the items that begin with the pattern; returns how many do.
int mark_matches(fld_t *f, const char *pattern, size_t len)
{
    int count = 0;
    choice_t *c = f->choices;
    for (int i = 0; i < f->nchoice && c; i++, c = c->next) {
        c->mark = begins_with(c->text, pattern, len) ? 1 : 0;
        count += c->mark;
    }
    return count;
}

// The one marked item goes to *cur, its mark taken off.
void take_marked(fld_t *f, choice_t **cur)
{
    choice_t *c = f->choices;
    for (int i = 0; i < f->nchoice && c; i++, c = c->next) {
        if (c->mark) {
            *cur = c;
            c->mark = 0;
            return;
        }
    }
}

void clear_marks(fld_t *f)
{
    choice_t *c = f->choices;
    for (int i = 0; i < f->nchoice && c; i++, c = c->next)
        c->mark = 0;
}

// Several items match: the typed character joins the text. After an item
// was shown whole, the text starts again with the character alone.
// Otherwise it is appended to the first word, where the word ends at the
// cursor's own cell (typing on from the first cell). Where it ends
// elsewhere (the cursor moved back into it, or it runs on past the cursor,
// or past the field's last cell) nothing is stored: a character there
// would not be on the screen, yet would be accepted with the text.
// fieldchar stores the character at the cursor either way.
void keep_typed(fld_t *f, const char *ch, size_t n, int offset)
{
    if (f->listed == 1) {
        memset(f->buf, 0, static_cast<size_t>(f->width) + 1);
        memcpy(f->buf, ch, n);
        f->buf[n] = '\0';
        return;
    }
    const size_t room = buf_room(f);
    const char fill = static_cast<char>(f->fill);
    int i = 0;
    size_t at = 0;
    auto step = [&] {
        at += mb_cell_bytes(f->buf + at, room - at);
        i++;
    };
    if (f->buf[0] == fill)
        while (i < f->width && f->buf[at] == fill)
            step();
    while (i < f->width && at < room && f->buf[at] != '\0' && f->buf[at] != fill)
        step();
    if (i == offset && i < f->width && at + n < room) {
        memcpy(f->buf + at, ch, n);
        f->buf[at + n] = '\0';
    }
}

// Matches the typed prefix (the text before the cursor, then ch) against
// the items. Returns 1 when at least one item begins with it; `unique` is
// set when exactly one does, and `cur` then points to that item. The
// pattern is as long as the prefix, which the field's width bounds.
int islistentry(fld_t *f, const char *ch, size_t n, int offset, int *unique, choice_t **cur)
{
    // A field's text is far shorter than this (its width and the slack);
    // the copy stops at the buffer's end all the same.
    char pattern[512];
    const size_t len = typed_prefix(f, ch, n, offset, pattern, sizeof pattern);
    const int count = mark_matches(f, pattern, len);
    *unique = count == 1;
    if (count == 0)
        return 0;
    if (count == 1) {
        take_marked(f, cur);
        return 1;
    }
    clear_marks(f);
    keep_typed(f, ch, n, offset);
    return 1;
}

// A key a choice or directory list cannot take: the valid choices are
// listed and the cursor goes back to the first cell.
void refuse_list_key(fld_t *f, int *row, int *col)
{
    fbadlist(f);
    *row = f->row;
    *col = f->col;
}

// One item matches: it is shown whole. A choice list then waits on its
// first cell; an open or directory list steps on past the typed cell.
void show_matched_item(fld_t *f, int offset, int *row, int *col)
{
    fieldstring(f, f->curchoice->text);
    if (f->type == F_CHOICE) {
        *row = f->row;
        *col = f->col;
        f->listed = 1;
    } else {
        if (offset + 1 < f->width)
            ++*col;
        move_to(*row, *col);
        f->listed = 0;
    }
}

// Several items match: the character is typed, in capitals except in a
// directory list; an item shown whole is blanked first.
void type_toward_items(fld_t *f, const char *ch, size_t n, int *row, int *col)
{
    if (f->listed == 1) {
        paint_fill(f);
        *row = f->row;
        *col = f->col;
    }
    char c = static_cast<char>(f->type == F_DIR ? ch[0] : ascii_upper(ch[0]));
    if (n > 1)
        *col = fieldchars(f, ch, n, *col);
    else
        *col = fieldchars(f, &c, 1, *col);
    f->listed = 0;
}

// The space bar shows the item after the one shown last (the first at the
// start).
void show_next_item(fld_t *f, int *row, int *col)
{
    f->curchoice = f->curchoice ? f->curchoice->next : f->choices;
    fieldstring(f, f->curchoice->text);
    *row = f->row;
    *col = f->col;
    f->listed = 1;
}

// Open list: free text, in capitals. A character over a different one
// blanks the rest of that word first.
void type_free_text(fld_t *f, const char *ch, size_t n, int offset, int *row, int *col)
{
    char up[MB_CELL_MAX];
    memcpy(up, ch, n);
    if (n == 1)
        up[0] = static_cast<char>(ascii_upper(ch[0]));
    int i = offset;
    if (!cell_holds(f, i, up, n)) {
        const bool blank = cell_is(f, i, ' ');
        if (!value_fits(f, i, up, n, !blank)) {
            no_room(f, *col);
            return;
        }
        if (!blank) {
            int j = i;
            do {
                set_cell(f, j, " ", 1);
                putchar(' ');
                j++;
            } while (j < f->width && !cell_is(f, j, ' '));
        }
        move_to(*row, *col);
    }
    *col = fieldchars(f, up, n, *col);
    f->listed = 0;
}

// A character typed into a field of a list kind: n bytes at ch.
void list_key(fld_t *f, const char *ch, size_t n, int *row, int *col)
{
    const int offset = *col - f->col;
    int unique = 0;

    if (f->nchoice == 0 || !f->choices) {
        // Nothing to select: a choice or directory list refuses every key
        // (the message lists no item); an open list takes free text below.
        if (f->type != F_OPEN) {
            refuse_list_key(f, row, col);
            return;
        }
    } else if (islistentry(f, ch, n, offset, &unique, &f->curchoice)) {
        if (unique)
            show_matched_item(f, offset, row, col);
        else
            type_toward_items(f, ch, n, row, col);
        return;
    }

    // No item begins with the prefix.
    if (n == 1 && ch[0] == ' ' && f->choices &&
        (f->type != F_OPEN || offset == 0 || cell_is(f, offset, ' '))) {
        show_next_item(f, row, col);
        return;
    }
    if (f->type != F_OPEN)
        refuse_list_key(f, row, col);
    else
        type_free_text(f, ch, n, offset, row, col);
}

// Is ch accepted by a field of this type? -1: the type takes no typing.
int type_accepts(int type, int ch)
{
    switch (type) {
    case F_STRING:
        return 1;
    case F_INT:
    case F_LONG:
        return isdigit(ch) || ch == '+' || ch == '-' || ch == ' ';
    case F_FLOAT:
    case F_DOUBLE:
        return isdigit(ch) || ch == '.' || ch == '+' || ch == '-' || ch == ' ';
    case F_HEX:
        return isxdigit(ch) || ch == ' ';
    default:
        return -1;
    }
}

void erase_cell(fld_t *f, int col)
{
    set_cell(f, col - f->col, " ", 1);
    if (f->echo) {
        putchar(f->fill);
        putchar('\b');
    }
}

void erase_back(fld_t *f, int *col)
{
    int last = f->col + f->width - 1;
    if (*col <= f->col) {
        bell();
    } else if (*col == last && !cell_is(f, *col - f->col, ' ')) {
        erase_cell(f, *col);
    } else {
        --*col;
        if (f->echo)
            putchar('\b');
        erase_cell(f, *col);
    }
    if (is_list(f))
        f->listed = 0;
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
    for (int i = 0; i < f->width; i++) {
        putchar(f->fill);
        f->buf[i] = blank;
    }
    if (is_list(f))
        f->listed = 0;
    *col = f->col;
    move_first(f);
}

// The character a typed byte begins, into ch; its bytes, or 0 when it is
// none. In UTF-8 the rest of a sequence is read here, as keys: a key that
// cannot continue it ends it unfinished (refused) and is then taken as
// itself, so no key is lost to a broken sequence and none waits for time.
size_t take_char(int key, char *ch)
{
    ch[0] = static_cast<char>(key);
    if (key < 0x80 || mb_codeset() != MB_UTF8)
        return mb_char_len(ch, 1) == 1 ? 1 : 0;
    const int len = mb_seqlen(key);
    if (len < 2)
        return 0;
    for (int i = 1; i < len; i++) {
        int k = getKchar_more();
        if (k > 0xFF || !mb_is_cont(k)) {
            ungetKchar(k);
            return 0;
        }
        ch[i] = static_cast<char>(k);
    }
    return mb_char_len(ch, static_cast<size_t>(len)) == len ? static_cast<size_t>(len) : 0;
}

// A byte that is no character of the field (or begins none): the field's
// own message, and nothing stored. An open list has none of its own and
// says what a text field says; the other lists list their choices.
void bad_char(fld_t *f, int *row, int *col)
{
    if (f->type == F_CHOICE || f->type == F_DIR) {
        refuse_list_key(f, row, col);
    } else if (f->type == F_OPEN) {
        field_message(f, "Illegal character - Alphanumeric field!!\a", *col);
    } else {
        fbadchar(f, *col - f->col);
    }
}

// A printable byte, or the first byte of a character, typed into f.
void type_key(fld_t *f, int key, int *row, int *col)
{
    char ch[MB_CELL_MAX];
    const size_t n = take_char(key, ch);
    if (n == 0) {
        bad_char(f, row, col);
        return;
    }
    if (is_list(f)) {
        list_key(f, ch, n, row, col);
        return;
    }
    // Number fields take ASCII only.
    switch (n == 1 && key < 0x80 ? type_accepts(f->type, key) : f->type == F_STRING ? 1 : 0) {
    case 1:
        if (value_fits(f, *col - f->col, ch, n, false))
            *col = fieldchars(f, ch, n, *col);
        else
            no_room(f, *col);
        break;
    case 0:
        fbadchar(f, *col - f->col);
        break;
    default:
        break;
    }
}

}  // namespace

namespace {

// The editor's state for one forminput call.
struct editor {
    fldlist_t *list;
    fld_t *f;               // the current field
    int row, col;           // the cursor
    bool single;            // a form of one field: TAB accepts
    int noesc;
    // A pasted text fills a field up to its last cell; what follows up to
    // the next field is dropped (one bell), never written over that cell.
    bool paste_last;        // the paste has written the last cell
    bool paste_full;        // and has had its bell
};

constexpr int GO_ON = -100;     // from a step: the loop goes on

// The key loop changes neither the signal mask nor the locale, so what
// every key would ask the system for again is asked once, for the loop.
struct loop_hold {
    loop_hold()
    {
        getKchar_hold(true);
        mb_hold(true);
    }
    ~loop_hold()
    {
        getKchar_hold(false);
        mb_hold(false);
    }
    loop_hold(const loop_hold &) = delete;
    loop_hold &operator=(const loop_hold &) = delete;
};

int last_cell(const fld_t *f)
{
    return f->col + f->width - 1;
}

// The field the cursor went to (its first cell), maybe the same one.
void to_field(editor &e, fld_t *g)
{
    e.paste_last = e.paste_full = false;
    e.f = g;
}

// ^E and home leave the form unless that is refused.
int leave_key(editor &e, int key)
{
    if (e.noesc) {
        bell();
        return GO_ON;
    }
    writeterm(tgoto(fm.cm, 0, 0));
    writeterm(fm.ce);
    return key == 5 ? -1 : -3;
}

// Cursor movement inside a field and between fields.
void move_key(editor &e, int key)
{
    fld_t *f = e.f;
    switch (key) {
    case K_UP:
    case K_BTAB:
        to_field(e, prev_field(e.list, f, &e.row, &e.col));
        break;
    case K_DOWN:
        to_field(e, next_field(e.list, f, &e.row, &e.col));
        break;
    case K_RIGHT:
        if (e.col >= last_cell(f)) {
            to_field(e, next_field(e.list, f, &e.row, &e.col));
        } else {
            writeterm(fm.nd);
            e.col++;
        }
        break;
    case K_LEFT:
        if (e.col <= f->col) {
            to_field(e, prev_field(e.list, f, &e.row, &e.col));
        } else {
            putchar('\b');
            e.col--;
        }
        break;
    case K_END: {
        // Behind the last character; on the last cell when that is full.
        int n = f->width;
        while (n > 0 && (cell_is(f, n - 1, ' ') || cell_is(f, n - 1, '\0')))
            n--;
        e.col = f->col + (n < f->width ? n : f->width - 1);
        if (e.col < f->col)
            e.col = f->col;
        move_to(e.row, e.col);
        break;
    }
    default:
        break;
    }
}

// Delete: the character under the cursor goes; nothing moves.
void delete_key(editor &e)
{
    if (e.f->width > 0)
        erase_cell(e.f, e.col);
    if (is_list(e.f))
        e.f->listed = 0;
}

// A printable key: typed into the field by its kind.
void typed_key(editor &e, int key)
{
    if (getKchar_pasted()) {
        // The rest of a UTF-8 character is read by the typing itself.
        if (e.paste_last) {
            if (!e.paste_full)
                bell();
            e.paste_full = true;
            return;
        }
        if (e.col >= last_cell(e.f))
            e.paste_last = true;
    }
    type_key(e.f, key, &e.row, &e.col);
}

// CR, LF, and TAB on a single-field form: the final check of every field;
// the first that fails becomes the current field.
int accept(editor &e, int result)
{
    fld_t *bad = form_final_validate(e.list);
    if (!bad)
        return result;
    to_field(e, bad);
    e.row = bad->row;
    e.col = bad->col;
    return GO_ON;
}

// One key; a result ends the form, GO_ON goes on.
int dispatch(editor &e, int key)
{
    if (!getKchar_pasted())
        e.paste_last = e.paste_full = false;
    switch (key) {
    case 5:     // ^E
    case K_HOME:
        return leave_key(e, key);
    case 8:     // BS
    case 127:   // DEL
        erase_back(e.f, &e.col);
        return GO_ON;
    case 9:     // TAB
        if (e.single)
            return accept(e, 1);
        to_field(e, next_field(e.list, e.f, &e.row, &e.col));
        return GO_ON;
    case 10:
    case 13:
        return accept(e, 0);
    case 12:    // ^L
    case K_REPAINT:
        form_repaint(e.list, e.f, e.row, e.col);
        return GO_ON;
    case 21:    // ^U
        clear_field(e.f, &e.col);
        return GO_ON;
    case K_DELETE:
        delete_key(e);
        return GO_ON;
    case K_UP:
    case K_DOWN:
    case K_RIGHT:
    case K_LEFT:
    case K_BTAB:
    case K_END:
        move_key(e, key);
        return GO_ON;
    default:
        // Other control bytes and the special keys without an entry are
        // ignored; every other byte is, or begins, a character.
        if (key >= ' ' && key <= 0xFF)
            typed_key(e, key);
        return GO_ON;
    }
}

// Input field n (from 0) of the list; the first when there is no such field.
fld_t *nth_field(const fldlist_t *list, int n)
{
    fld_t *f = list->first;
    for (int i = 0; f && i < n; i++)
        f = f->next;
    return n >= 0 && f ? f : list->first;
}

}  // namespace

int forminput(fldlist_t *list, int start, int noesc, int edit)
{
    if (!list->first || edit <= 0)
        return 0;

    editor e{list, nth_field(list, start), 0, 0, false, noesc, false, false};
    e.single = list->first->next == nullptr;
    e.row = e.f->row;
    e.col = e.f->col;
    move_first(e.f);
    reset_attr(e.f->attr);

    loop_hold hold;
    for (;;) {
        reset_attr(0);
        int key = getKchar();
        reset_attr(e.f->attr);
        int r = dispatch(e, key);
        if (r != GO_ON)
            return r;
    }
}

// ---------------------------------------------------------------- painting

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
            putchar(f->fill);
        else
            fwrite(ch, 1, n, stdout);
    }
    if (cell < f->width - 1)
        return column + 1;
    if (f->echo)
        putchar('\b');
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
    for (int i = mb_put(f->buf, n, 0); i < f->width; i++)
        putchar(f->fill);
    move_first(f);
}

void fbadchar(fld_t *f, int offset)
{
    const char *msg;
    switch (f->type) {
    case F_STRING: msg = "Illegal character - Alphanumeric field!!\a"; break;
    case F_INT:
    case F_LONG: msg = "Illegal character - Integer field!!\a"; break;
    case F_FLOAT:
    case F_DOUBLE: msg = "Illegal character - Real number field!!\a"; break;
    case F_HEX: msg = "Illegal character - Hexidecimal field!!\a"; break;
    default: return;
    }
    field_message(f, msg, f->col + offset);
}

void fbadlist(fld_t *f)
{
    // The list text: items and ", " until the running total passes 139.
    // An item too long for the 512 bytes is cut so that its ", " (the
    // bell and the end) still fits. With no items the text is the bell
    // alone.
    enum { LIST_SIZE = 512 };
    char list[LIST_SIZE];
    size_t len = 0;
    int total = 0;
    choice_t *c = f->choices;
    for (int i = 0; i < f->nchoice && c; i++, c = c->next) {
        const size_t tl = strlen(c->text);
        const size_t room = LIST_SIZE - 3 - len;     // keep ", " and the NUL
        // Cell by cell, as the fields show them; an item is as long as its
        // cells.
        size_t at = 0, put = 0;
        while (at < tl) {
            size_t cb = mb_cell_bytes(c->text + at, tl - at);
            if (put + cb > room)
                break;
            if (cb > 1)
                memcpy(list + len + put, c->text + at, cb);
            else
                list[len + put] = static_cast<char>(mb_shown(static_cast<unsigned char>(c->text[at])));
            put += cb;
            at += cb;
        }
        len += put;
        list[len++] = ',';
        list[len++] = ' ';
        total += mb_cells(c->text, tl) + 2;
        if (i + 1 < f->nchoice && (total > 139 || len + 3 > LIST_SIZE))
            break;
    }
    if (len >= 2) {
        list[len - 2] = '\a';
        list[len - 1] = '\0';
    } else {
        list[0] = '\a';
        list[1] = '\0';
    }

    reset_attr(0);
    logError(0, "Valid choices: %s", list);
    f->listed = 0;
    move_first(f);
    for (int i = 0; i < f->width; i++) {
        putchar(f->fill);
        f->buf[i] = static_cast<char>(f->fill);
    }
    if (f->width >= 0)
        f->buf[f->width] = '\0';
    move_first(f);
    reset_attr(f->attr);
}

// ---------------------------------------------------------------- release

// Frees every record of the form with its choice ring: nchoice nodes from
// `choices`, each node's text before the node.
void fldrelease(fldlist_t *list)
{
    fld_t *f = list->first;
    while (f) {
        fld_t *next = f->next;
        choice_t *c = f->choices;
        for (int i = 0; i < f->nchoice && c; i++) {
            choice_t *cn = c->next;
            free(c->text);
            free(c);
            c = cn;
        }
        free(f);
        f = next;
    }
    list->last = nullptr;
    list->first = nullptr;
    reset_attr(0);
}
