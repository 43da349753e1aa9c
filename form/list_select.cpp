// SPDX-License-Identifier: MIT
// list_select - typing into the list kinds (choice, directory and open
// lists): the typed prefix matched against the items, the item shown when
// one matches or the space bar steps on, free text in an open list, and
// the list of valid choices when a key is refused.
//
// Matching (islistentry and its steps) reads no key and writes nothing to
// the terminal; it only marks items and keeps the typed text. Showing goes
// through the field text's edits (field_text) and the status line
// (messages). Nothing is flushed.
#include "form/form_priv.h"

#include <cstdio>
#include <cstring>

namespace vornform {

namespace {

// Upper case for the ASCII letters only, whatever the locale's case rules.
int ascii_upper(int c)
{
    return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

// Does the item's text begin with the typed pattern? With `fold`, a letter
// matches in either case, by the locale's rules for every letter it knows.
bool begins_with(const char *text, const char *pattern, size_t len, bool fold)
{
    if (!fold)
        return strncmp(text, pattern, len) == 0;
    const size_t tl = strlen(text);
    size_t t = 0, p = 0;
    while (p < len) {
        if (t >= tl)
            return false;
        const size_t pn = mb_cell_bytes(pattern + p, len - p), tn = mb_cell_bytes(text + t, tl - t);
        char pu[MB_CELL_MAX], tu[MB_CELL_MAX];
        const size_t pun = mb_upper(pattern + p, pn, pu), tun = mb_upper(text + t, tn, tu);
        if (pun != tun || memcmp(pu, tu, pun) != 0)
            return false;
        p += pn;
        t += tn;
    }
    return true;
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
        c->mark = begins_with(c->text, pattern, len, f->type != F_DIR) ? 1 : 0;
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
// fieldchars stores the character at the cursor either way.
void keep_typed(fld_t *f, const char *ch, size_t n, int offset)
{
    if (f->item_whole == 1) {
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

// One item matches: it is shown whole. A choice list then waits on its
// first cell; an open or directory list steps on past the typed cell.
void show_matched_item(fld_t *f, int offset, int *row, int *col)
{
    fieldstring(f, f->curchoice->text);
    if (f->type == F_CHOICE) {
        *row = f->row;
        *col = f->col;
        f->item_whole = 1;
    } else {
        if (offset + 1 < f->width)
            ++*col;
        term_move(*row, *col);
        f->item_whole = 0;
    }
}

// Several items match: the character is typed, in capitals except in a
// directory list; an item shown whole is blanked first.
void type_toward_items(fld_t *f, const char *ch, size_t n, int *row, int *col)
{
    if (f->item_whole == 1) {
        paint_fill(f);
        *row = f->row;
        *col = f->col;
    }
    char c = static_cast<char>(f->type == F_DIR ? ch[0] : ascii_upper(ch[0]));
    if (n > 1)
        *col = fieldchars(f, ch, n, *col);
    else
        *col = fieldchars(f, &c, 1, *col);
    f->item_whole = 0;
}

// The space bar shows the item after the one shown last (the first at the
// start).
void show_next_item(fld_t *f, int *row, int *col)
{
    f->curchoice = f->curchoice ? f->curchoice->next : f->choices;
    fieldstring(f, f->curchoice->text);
    *row = f->row;
    *col = f->col;
    f->item_whole = 1;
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
                term_text(" ", 1, 1);
                j++;
            } while (j < f->width && !cell_is(f, j, ' '));
        }
        term_move(*row, *col);
    }
    *col = fieldchars(f, up, n, *col);
    f->item_whole = 0;
}

}  // namespace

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

void refuse_list_key(fld_t *f, int *row, int *col)
{
    fbadlist(f);
    *row = f->row;
    *col = f->col;
}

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
    } else if ((offset > 0 || ch[0] != ' ' || f->blank_item) &&
               islistentry(f, ch, n, offset, &unique, &f->curchoice)) {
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

void choices_text(const fld_t *f, char *list, size_t size)
{
    // Items and ", " until the running total passes 139. An item too long
    // for the buffer is cut so that its ", " (the bell and the end) still
    // fits. With no items the text is the bell alone.
    size_t len = 0;
    int total = 0;
    choice_t *c = f->choices;
    for (int i = 0; i < f->nchoice && c; i++, c = c->next) {
        const size_t tl = strlen(c->text);
        const size_t room = size - 3 - len;     // keep ", " and the NUL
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
        if (i + 1 < f->nchoice && (total > 139 || len + 3 > size))
            break;
    }
    if (len >= 2) {
        list[len - 2] = '\a';
        list[len - 1] = '\0';
    } else {
        list[0] = '\a';
        list[1] = '\0';
    }
}

void fbadlist(fld_t *f)
{
    char list[512];
    choices_text(f, list, sizeof list);
    status_message("Valid choices: %s", list);
    blank_list(f);
    term_attr(f->attr);
}

}  // namespace vornform
