// SPDX-License-Identifier: MIT
// form_model - the paint items of a form: what the scanner found besides
// the input fields' records (literal text, read-only texts, line marks,
// reports for the status line), in template order, each in one allocation
// of its own with its text.
//
// An item is added to the end of the list at once, so a template error
// found later leaves it reachable (fldrelease frees it). While the scanner
// runs the first paint, the list has a live painter and every item is
// drawn as it is added: what comes before a template error is on the
// screen when the error's message is. Sends nothing itself.
#include "form/form_priv.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vornform {

namespace {

// A report is one status line: logError's text never holds more.
enum { NOTE_MAX = 255 };

paint_item *add(fldlist_t *list, paint_kind kind, int row, int col, int attr,
                const char *text, size_t n)
{
    paint_item *it = static_cast<paint_item *>(calloc(1, sizeof(paint_item) + n + 1));
    if (!it)
        form_error(FORM_ABORT, "\nscan_form: can't allocate memory\n");
    it->kind = kind;
    it->row = row;
    it->col = col;
    it->attr = attr;
    it->placed = list->placed_next;
    list->placed_next = false;
    if (n)
        memcpy(it->text, text, n);
    if (list->items_last)
        list->items_last->next = it;
    else
        list->items = it;
    list->items_last = it;
    return it;
}

void added(fldlist_t *list, const paint_item *it)
{
    if (list->live)
        paint_item_at(*list->live, *it);
}

}  // namespace

int model_text(fldlist_t *list, paint_kind kind, int row, int col, int attr,
               const char *text, size_t n)
{
    paint_item *it = add(list, kind, row, col, attr, text, n);
    it->cells = mb_cells(text, n);
    added(list, it);
    return it->cells;
}

void model_field(fldlist_t *list, const fld_t *f)
{
    // A list field's item starts at its bracket, one column before its text.
    paint_item *it = add(list, PAINT_FIELD, f->row, f->col - (is_list(f) ? 1 : 0), f->attr,
                         nullptr, 0);
    it->field = f;
    added(list, it);
}

void model_line_mark(fldlist_t *list, int row, int col, bool on)
{
    paint_item *it = add(list, PAINT_LINE_MARK, row, col, 0, nullptr, 0);
    it->mark_on = on;
    added(list, it);
}

void model_note(fldlist_t *list, int row, int col, int err, const char *format, ...)
{
    char text[NOTE_MAX + 1];
    va_list ap;
    va_start(ap, format);
    if (vsnprintf(text, sizeof text, format, ap) < 0)
        text[0] = '\0';
    va_end(ap);
    size_t len = strnlen(text, sizeof text - 1);
    if (err != 0)
        len += static_cast<size_t>(snprintf(text + len, sizeof text - len, ": %s", strerror(err)));
    if (len > NOTE_MAX)
        len = NOTE_MAX;
    added(list, add(list, PAINT_NOTE, row, col, 0, text, len));
}

void model_release(fldlist_t *list)
{
    for (paint_item *it = list->items; it;) {
        paint_item *next = it->next;
        free(it);
        it = next;
    }
    list->items = list->items_last = nullptr;
}

}  // namespace vornform
