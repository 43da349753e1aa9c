// SPDX-License-Identifier: MIT
// forminput - the field editor's key loop: one form from its first key to
// its end. Each key is dispatched by its name to a step: leaving keys,
// moves (arrows, Shift-Tab, End), Delete, typing, accept, and repainting
// (^L, or K_REPAINT from getKchar after a suspend or a new window size).
// What a key does to a field's cells is the field text's (field_text), to
// a list's items the list selection's (list_select), and every message
// goes to the status line through messages.
//
// Sends, through the screen model: the cursor moves (the cheapest way
// there, nothing when it is there), `ce` on the status line when the form
// is left. The current field's attributes are only asked for: they go out
// before the first text written in them and stay on while the user types
// there (and across the wait), so a typed character costs the character
// alone and a move between fields the move alone. The bell (byte 7) and
// the cursor's look for the insert mode (`vs`, `ve`) go straight into
// standard output. Nothing here flushes: getKchar flushes
// before each wait, so one key costs one write.
//
// A key costs work for the current field only (its leaving check, its item
// ring); only accept visits every field.
#include "form/form_priv.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace vornform {

namespace {

// The control keys the editor knows, as getKchar returns them.
enum {
    KEY_CTRL_E = 0x05,      // leave the form
    KEY_BS = 0x08,
    KEY_TAB = 0x09,
    KEY_LF = 0x0a,
    KEY_CTRL_L = 0x0c,      // paint the screen again
    KEY_CR = 0x0d,
    KEY_CTRL_U = 0x15,      // clear the field
    KEY_DEL = 0x7f,
};

void move_first(const fld_t *f)
{
    term_move(f->row, f->col);
}

// The bell moves no cursor and changes no cell: the model holds across it.
void bell()
{
    putchar_unlocked('\a');
}

// Leaves f for g once f passes the leaving check; otherwise stays on f.
// Either way the cursor goes to the first cell of the field returned.
fld_t *leave_field(fld_t *f, fld_t *g, int *row, int *col)
{
    const bool ok = valid_field(f, 0);
    if (!ok)
        g = f;
    int first;
    if (ok && g != f && f->scroll != 0)
        cursor_start(f, &first);    // a field left shows its text from the start
    move_first(g);
    *row = g->row;
    *col = g->col;
    if (ok)
        term_attr(g->attr);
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
            field_message(f, f->col, "Field can not be blank!!\a");
            return f;
        }
    }
    return nullptr;
}

// The character a typed byte begins, into ch; its bytes, or 0 when it is
// none. In UTF-8 the rest of a sequence is read here, as keys: a key that
// cannot continue it ends it unfinished (refused) and is then taken as
// itself, so no key is lost to a broken sequence and none waits for time.
// A combining mark is no character of its own: *mark tells it apart.
size_t take_char(int key, char *ch, bool *mark)
{
    *mark = false;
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
    const size_t n = static_cast<size_t>(len);
    if (mb_char_len(ch, n) == len)
        return n;
    *mark = mb_is_mark(ch, n);
    return *mark ? n : 0;
}

// A byte that is no character of the field (or begins none): the field's
// own message, and nothing stored; a list without one lists its choices.
void bad_char(fld_t *f, int *row, int *col)
{
    if (type_of(f->type)->bad_char)
        fbadchar(f, *col - f->col);
    else
        refuse_list_key(f, row, col);
}

// Does the field take the character (its first byte key)? Number fields
// take ASCII only.
bool type_takes(const fld_t *f, int key, size_t n)
{
    const field_type *t = type_of(f->type);
    if (n == 1 && key < 0x80)
        return t->accepts(key);
    return t->kind == TK_TEXT;
}

// A combining mark after the character typed last (at cell `base`, -1:
// none): the two become their composite, which takes the character's place.
void compose_key(fld_t *f, const char *mark, size_t n, int base, int col)
{
    char comp[MB_CELL_MAX];
    size_t len = 0;
    if (base >= 0 && !is_list(f)) {
        const size_t at = cell_at(f, base);
        const size_t bn = mb_cell_bytes(f->buf + at, buf_room(f) - at);
        len = mb_compose(f->buf + at, bn, mark, n, comp);
        if (len && mb_cell_cols(comp, len) != mb_cell_cols(f->buf + at, bn))
            len = 0;
        if (len && !value_fits(f, base, comp, len, false)) {
            no_room(f, col);
            return;
        }
    }
    if (len)
        replace_char(f, base, comp, len, col);
    else
        no_composite(f, col);
}

// A printable byte, or the first byte of a character, typed into f; the
// cell the character went to, or -1 when none was stored.
int type_key(fld_t *f, int key, int *row, int *col, bool insert, int base)
{
    char ch[MB_CELL_MAX];
    bool mark;
    const size_t n = take_char(key, ch, &mark);
    if (n == 0) {
        bad_char(f, row, col);
        return -1;
    }
    if (mark && is_list(f)) {
        bad_char(f, row, col);
        return -1;
    }
    if (mark) {
        compose_key(f, ch, n, base, *col);
        return -1;
    }
    if (is_list(f)) {
        list_key(f, ch, n, row, col);
        return -1;
    }
    const int cell = cell_of(f, *col);
    if (!type_takes(f, key, n)) {
        fbadchar(f, *col - f->col);
    } else if (!fits_at(f, *col, mb_cell_cols(ch, n), insert)) {
        if (insert)
            bell();
        else
            no_room(f, *col);
    } else if (insert ? insert_fits(f, cell, ch, n) : value_fits(f, cell, ch, n, false)) {
        *col = fieldchars(f, ch, n, *col, insert);
        return cell;
    } else {
        no_room(f, *col);
    }
    return -1;
}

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
    bool inserting;         // Insert toggles: typing moves the rest right
    int typed_at;           // the cell the last key typed a character to; -1: none
    bool on_last;           // that key left it under the cursor on the last cell
};

// What a key's step tells the loop: go on, or end the form with a result.
struct step_t {
    bool done;
    int result;
};
constexpr step_t GO_ON{false, 0};
constexpr step_t finish(int result)
{
    return {true, result};
}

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

// The field the cursor went to (its first cell), maybe the same one.
void to_field(editor &e, fld_t *g)
{
    e.paste_last = e.paste_full = false;
    e.f = g;
}

// The insert mode is shown by the cursor: very visible while inserting
// (`vs`), normal while replacing (`ve`); nothing where the entry has neither.
// Neither moves the cursor nor changes a cell: the model holds across them.
void show_mode(bool inserting)
{
    const char *s = inserting ? form_term.vs : form_term.ve;
    if (s && *s)
        writeterm(s);
}

// ^E and home leave the form unless that is refused.
step_t leave_key(editor &e, int key)
{
    if (e.noesc) {
        bell();
        return GO_ON;
    }
    // The status line is cleared plain, not in the field's attributes.
    reset_attr(0);
    term_move(1, 1);
    term_clear_eol();
    return finish(key == KEY_CTRL_E ? FM_CANCEL : FM_HOME);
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
        if (!cursor_right(f, &e.col))
            to_field(e, next_field(e.list, f, &e.row, &e.col));
        break;
    case K_LEFT:
        if (!cursor_left(f, &e.col))
            to_field(e, prev_field(e.list, f, &e.row, &e.col));
        break;
    case K_END:
        cursor_end(f, &e.col);
        break;
    default:
        break;
    }
}

// Delete: the character under the cursor goes; nothing moves, unless
// inserting: then the rest closes the gap.
void delete_key(editor &e)
{
    if (e.f->width > 0)
        erase_cell(e.f, e.col, e.inserting && !is_list(e.f));
    if (is_list(e.f))
        e.f->item_whole = 0;
}

// A printable key: typed into the field by its kind.
void typed_key(editor &e, int key, int base, bool on_last)
{
    if (getKchar_pasted()) {
        // The rest of a UTF-8 character is read by the typing itself.
        if (e.paste_last) {
            if (!e.paste_full)
                bell();
            e.paste_full = true;
            return;
        }
        if (cell_of(e.f, e.col) >= fld_cols(e.f) - 1)
            e.paste_last = true;
    }
    const int before = e.col;
    e.typed_at = type_key(e.f, key, &e.row, &e.col, e.inserting && !is_list(e.f), base);
    // A character on the last cell right after another: the field is full.
    e.on_last = e.typed_at >= 0 && e.col == before;
    if (e.on_last && on_last)
        bell();
}

// CR, LF, and TAB on a single-field form: the final check of every field;
// the first that fails becomes the current field.
step_t accept(editor &e, int result)
{
    fld_t *bad = form_final_validate(e.list);
    if (!bad)
        return finish(result);
    to_field(e, bad);
    e.row = bad->row;
    e.col = bad->col;
    return GO_ON;
}

// One key: the form goes on, or ends with a result.
step_t dispatch(editor &e, int key)
{
    if (!getKchar_pasted())
        e.paste_last = e.paste_full = false;
    // A combining mark composes with the character the key before typed.
    const int base = e.typed_at;
    const bool on_last = e.on_last;
    e.typed_at = -1;
    e.on_last = false;
    switch (key) {
    case KEY_CTRL_E:
    case K_HOME:
        return leave_key(e, key);
    case KEY_BS:
    case KEY_DEL:
        erase_back(e.f, &e.col, e.inserting && !is_list(e.f));
        return GO_ON;
    case K_INSERT:
        e.inserting = !e.inserting;
        show_mode(e.inserting);
        return GO_ON;
    case KEY_TAB:
        if (e.single)
            return accept(e, FM_ACCEPT_TAB);
        to_field(e, next_field(e.list, e.f, &e.row, &e.col));
        return GO_ON;
    case KEY_LF:
    case KEY_CR:
        return accept(e, FM_ACCEPT);
    case KEY_CTRL_L:
    case K_REPAINT:
        form_repaint(e.list, e.f, e.row, e.col);
        return GO_ON;
    case KEY_CTRL_U:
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
            typed_key(e, key, base, on_last);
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
        return FM_ACCEPT;

    editor e{list, nth_field(list, start), 0, 0, false, noesc, false, false, false, -1, false};
    e.single = list->first->next == nullptr;
    e.row = e.f->row;
    e.col = e.f->col;
    move_first(e.f);

    loop_hold hold;
    for (;;) {
        int key = getKchar();
        term_attr(e.f->attr);
        const step_t r = dispatch(e, key);
        if (r.done) {
            if (e.inserting)
                show_mode(false);
            return r.result;
        }
    }
}

}  // namespace vornform
