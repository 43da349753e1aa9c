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

// The last byte of `buf` that may hold text.
int buf_last(const fld_t *f)
{
    return fld_textmax(f);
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
            reset_attr(0);
            logError(0, "Field can not be blank!!\a");
            reset_attr(f->attr);
            move_first(f);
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

// Matches the typed prefix (the text before the cursor, then ch) against
// the items. Returns 1 when at least one item begins with it; `unique` is
// set when exactly one does, and `cur` then points to that item. The
// pattern is as long as the prefix, which the field's width bounds.
int islistentry(fld_t *f, int ch, int offset, int *unique, choice_t **cur)
{
    // A field's text is far shorter than this (its width and the slack);
    // the copy stops at the buffer's end all the same.
    char pattern[512];
    size_t len = 0;
    for (int i = 0; i < offset && i <= buf_last(f) && f->buf[i] && len < sizeof pattern - 2; i++)
        pattern[len++] = f->buf[i];
    pattern[len++] = static_cast<char>(ch);
    pattern[len] = '\0';
    if (f->type == F_CHOICE || f->type == F_OPEN)
        to_caps(pattern);

    int count = 0;
    choice_t *c = f->choices;
    for (int i = 0; i < f->nchoice && c; i++, c = c->next) {
        c->mark = begins_with(c->text, pattern, len) ? 1 : 0;
        count += c->mark;
    }
    if (count == 0) {
        *unique = 0;
        return 0;
    }
    if (count == 1) {
        *unique = 1;
        c = f->choices;
        for (int i = 0; i < f->nchoice && c; i++, c = c->next) {
            if (c->mark) {
                *cur = c;
                c->mark = 0;
                break;
            }
        }
        return 1;
    }

    c = f->choices;
    for (int i = 0; i < f->nchoice && c; i++, c = c->next)
        c->mark = 0;
    *unique = 0;
    if (f->listed == 1) {
        memset(f->buf, 0, static_cast<size_t>(f->width) + 1);
        f->buf[0] = static_cast<char>(ch);
    } else {
        // Append to the first word, where the word ends at the cursor's own
        // cell (typing on from the first cell). Where it ends elsewhere (the
        // cursor moved back into it, or it runs on past the cursor, or past
        // the field's last cell) nothing is stored: a character there would
        // not be on the screen, yet would be accepted with the text.
        // fieldchar stores the character at the cursor either way.
        int i = 0;
        if (f->buf[0] == f->fill)
            while (i < f->width && f->buf[i] == f->fill)
                i++;
        if (i < f->width && f->buf[i] != '\0' && f->buf[i] != f->fill)
            while (i < f->width && f->buf[i] != '\0' && f->buf[i] != f->fill)
                i++;
        if (i == offset && i < f->width) {
            f->buf[i] = static_cast<char>(ch);
            f->buf[i + 1] = '\0';
        }
    }
    return 1;
}

// A printable key typed into a field of a list kind.
void list_key(fld_t *f, int ch, int *row, int *col)
{
    int offset = *col - f->col;
    int unique = 0;

    if (f->nchoice == 0 || !f->choices) {
        // Nothing to select: a choice or directory list refuses every key
        // (the message lists no item); an open list takes free text below.
        if (f->type != F_OPEN) {
            fbadlist(f);
            *row = f->row;
            *col = f->col;
            return;
        }
    } else if (islistentry(f, ch, offset, &unique, &f->curchoice)) {
        if (unique) {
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
        } else {
            if (f->listed == 1) {
                paint_fill(f);
                *row = f->row;
                *col = f->col;
            }
            int c = f->type == F_DIR ? ch : toupper(ch);
            *col = fieldchar(f, c, *col);
            f->listed = 0;
        }
        return;
    }

    // No item begins with the prefix.
    if (ch == ' ' && f->choices &&
        (f->type != F_OPEN || offset == 0 || f->buf[offset] == ' ')) {
        f->curchoice = f->curchoice ? f->curchoice->next : f->choices;
        fieldstring(f, f->curchoice->text);
        *row = f->row;
        *col = f->col;
        f->listed = 1;
        return;
    }
    if (f->type != F_OPEN) {
        fbadlist(f);
        *row = f->row;
        *col = f->col;
        return;
    }

    // Open list: free text. A character over a different one blanks the
    // rest of that word first.
    int c = toupper(ch);
    int i = offset;
    if (f->buf[i] != c) {
        if (f->buf[i] == ' ') {
            move_to(*row, *col);
        } else {
            int j = i;
            do {
                f->buf[j] = ' ';
                putchar(' ');
                j++;
            } while (j < f->width && f->buf[j] != ' ');
            move_to(*row, *col);
        }
    }
    *col = fieldchar(f, c, *col);
    f->listed = 0;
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
    f->buf[col - f->col] = ' ';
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
    } else if (*col == last && f->buf[*col - f->col] != ' ') {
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
    for (int i = 0; i < f->width; i++) {
        putchar(f->fill);
        f->buf[i] = blank;
    }
    if (is_list(f))
        f->listed = 0;
    *col = f->col;
    move_first(f);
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
        while (n > 0 && (f->buf[n - 1] == ' ' || f->buf[n - 1] == '\0'))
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
        bool starts = key < 0x80 || key >= 0xc0;    // not a UTF-8 continuation
        if (starts && e.paste_last) {
            if (!e.paste_full)
                bell();
            e.paste_full = true;
        }
        if (e.paste_full)
            return;
        if (starts && e.col >= last_cell(e.f))
            e.paste_last = true;
    }
    fld_t *f = e.f;
    if (is_list(f)) {
        list_key(f, key, &e.row, &e.col);
        return;
    }
    switch (type_accepts(f->type, key)) {
    case 1:
        e.col = fieldchar(f, key, e.col);
        break;
    case 0:
        fbadchar(f, e.col - f->col);
        break;
    default:
        break;
    }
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
        // Other control bytes, bytes 128 to 255 and the special keys
        // without an entry are ignored.
        if (key >= ' ' && key <= '~')
            typed_key(e, key);
        return GO_ON;
    }
}

}  // namespace

int forminput(fldlist_t *list, int noesc, int edit)
{
    if (!list->first || edit <= 0)
        return 0;

    editor e{list, list->first, 0, 0, false, noesc, false, false};
    e.single = e.f->next == nullptr;
    e.row = e.f->row;
    e.col = e.f->col;
    move_first(e.f);
    reset_attr(e.f->attr);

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
    int cell = column - f->col;
    if (cell < 0 || cell >= f->width)
        return column;      // no such cell: nothing to write
    if (f->echo)
        putchar(ch == ' ' ? f->fill : ch);
    f->buf[cell] = static_cast<char>(ch);
    if (cell < f->width - 1)
        return column + 1;
    if (f->echo)
        putchar('\b');
    return column;
}

void fieldstring(fld_t *f, const char *text)
{
    // The copy ends inside buf: at most fld_textmax characters and the NUL.
    size_t n = strnlen(text, static_cast<size_t>(buf_last(f)));
    memcpy(f->buf, text, n);
    f->buf[n] = '\0';

    move_first(f);
    for (size_t i = 0; i < n; i++)
        putchar(shown_byte(static_cast<unsigned char>(f->buf[i])));
    for (int i = static_cast<int>(n); i < f->width; i++)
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
    reset_attr(0);
    logError(0, "%s", msg);
    reset_attr(f->attr);
    move_to(f->row, f->col + offset);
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
        size_t tl = strlen(c->text);
        size_t room = LIST_SIZE - 3 - len;     // keep ", " and the NUL
        size_t n = tl < room ? tl : room;
        for (size_t k = 0; k < n; k++)
            list[len++] = static_cast<char>(shown_byte(static_cast<unsigned char>(c->text[k])));
        list[len++] = ',';
        list[len++] = ' ';
        total += static_cast<int>(tl) + 2;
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
