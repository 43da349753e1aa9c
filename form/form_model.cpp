// SPDX-License-Identifier: MIT
// form_model - the paint items of a form: what the scanner found besides
// the input fields' records (literal text, read-only texts, line marks,
// reports for the status line), in template order, each with its text.
// The items of a form share a few large allocations (chunks), freed
// together: a form has dozens of items, and an allocation each cost more
// than building them.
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
#include <new>

namespace vornform {

namespace {

// A report is one status line: logError's text never holds more.
enum { NOTE_MAX = 255 };

// Items are carved from the newest chunk; one that does not fit starts
// another, of at least CHUNK_BYTES.
constexpr size_t CHUNK_BYTES = 4096;

}  // namespace

struct paint_chunk {
    paint_chunk *next;
    size_t used, size;
    alignas(paint_item) unsigned char room[];
};

namespace {

void *carve(fldlist_t *list, size_t bytes)
{
    bytes = (bytes + alignof(paint_item) - 1) & ~(alignof(paint_item) - 1);
    paint_chunk *c = list->chunks;
    if (!c || c->size - c->used < bytes) {
        const size_t size = bytes > CHUNK_BYTES ? bytes : CHUNK_BYTES;
        c = static_cast<paint_chunk *>(malloc(sizeof(paint_chunk) + size));
        if (!c)
            form_error(FORM_ABORT, "\nscan_form: can't allocate memory\n");
        c->next = list->chunks;
        c->used = 0;
        c->size = size;
        list->chunks = c;
    }
    void *at = c->room + c->used;
    c->used += bytes;
    return at;
}

paint_item *add(fldlist_t *list, paint_kind kind, int row, int col, int attr,
                const char *text, size_t n)
{
    paint_item *it = new (carve(list, sizeof(paint_item) + n + 1)) paint_item{};
    it->kind = kind;
    it->row = row;
    it->col = col;
    it->attr = attr;
    it->placed = list->placed_next;
    list->placed_next = false;
    if (n)
        memcpy(it->text, text, n);
    it->text[n] = '\0';
    if (list->items_last)
        list->items_last->next = it;
    else
        list->items = it;
    list->items_last = it;
    return it;
}

// The cells of a text, and whether a control byte is in it: bytes below
// 0x80 are a cell each in every encoding, so a text of only those is
// measured here in the one pass that looks for controls.
void measure(paint_item *it, const char *text, size_t n)
{
    bool ascii = true, controls = false;
    for (size_t i = 0; i < n; i++) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        ascii &= b < 0x80;
        controls |= b < ' ' || b == 0x7f;
    }
    it->cells = ascii ? static_cast<int>(n) : mb_cells(text, n);
    it->controls = controls;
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
    measure(it, text, n);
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
    for (paint_chunk *c = list->chunks; c;) {
        paint_chunk *next = c->next;
        free(c);
        c = next;
    }
    list->chunks = nullptr;
    list->items = list->items_last = nullptr;
}

}  // namespace vornform
