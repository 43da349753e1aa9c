// SPDX-License-Identifier: MIT
// paint - the one painter of a form: draws its paint items (form_model) in
// template order, for the first paint (item by item as the scanner adds
// them) and for every repaint (all of them). Drawing reads the records and
// changes none of them.
//
// Sends, through the screen model (term_move, term_attr, term_text, so a
// move to where the cursor is and an attribute change with no text after
// it cost nothing): the cursor to an item placed by a position directive,
// or to the first item after text drawmode 2 does not draw; the attributes
// before each text; `cm` through tgoto, `WS` and `WE`
// for the line marks; a report through logError (`cm` to the top left)
// and `cm` back to the field it belongs to. A list field's brackets are in
// normal display; its cells are shown by show_cells (field_text). Output
// is buffered in standard output; nothing is flushed.
#include "form/form_priv.h"

#include <termcap.h>

#include <cstdio>
#include <cstring>

namespace vornform {

namespace {

// The cursor to the item's place when a position directive or undrawn
// text put it somewhere the terminal's cursor is not.
void place(painter_t &p, const paint_item &it)
{
    if (it.placed || p.move_owed) {
        term_move(it.row, it.col);
        p.move_owed = false;
    }
}

// s between brackets in normal display, in attr inside them.
void bracketed(int attr, void (*inside)(const void *), const void *what)
{
    term_attr(0);
    term_text("[", 1, 1);
    term_attr(attr);
    inside(what);
    term_attr(0);
    term_text("]", 1, 1);
    term_attr(attr);
}

// An item's text in the attributes asked for; one with a control byte in
// it (a line break in a template) goes around the model.
void put_text(const void *item)
{
    const paint_item &it = *static_cast<const paint_item *>(item);
    const size_t n = strlen(it.text);
    if (it.controls) {
        term_attr_apply();
        fwrite(it.text, 1, n, stdout);
        term_unknown();
        return;
    }
    term_text(it.text, n, it.cells);
}

void put_cells(const void *f)
{
    show_cells(static_cast<const fld_t *>(f));
}

void line_mark(painter_t &p, const paint_item &it)
{
    writeterm(tgoto(fm.cm, 0, it.row - (it.mark_on ? 1 : 0)));
    writeterm(it.mark_on ? fm.WS : fm.WE);
    move_to(it.row, it.col);
    p.move_owed = false;
}

void note(const paint_item &it)
{
    logError(0, "%s", it.text);
    if (fm.cm)
        writeterm(tgoto(fm.cm, it.col - 1, it.row - 1));
}

}  // namespace

void paint_item_at(painter_t &p, const paint_item &it)
{
    if (it.kind == PAINT_LINE_MARK) {
        line_mark(p, it);
        return;
    }
    if (it.kind == PAINT_TEXT && p.drawmode == 2) {
        // Counted, not drawn: whatever is drawn next needs its own move.
        p.move_owed = true;
        return;
    }
    place(p, it);
    switch (it.kind) {
    case PAINT_TEXT:
    case PAINT_READONLY:
        term_attr(it.attr);
        put_text(&it);
        break;
    case PAINT_READONLY_ITEM:
        bracketed(it.attr, put_text, &it);
        break;
    case PAINT_FIELD:
        if (is_list(it.field)) {
            bracketed(it.attr, put_cells, it.field);
        } else {
            term_attr(it.attr);
            show_cells(it.field);
        }
        break;
    case PAINT_NOTE:
        note(it);
        break;
    default:
        break;
    }
}

void paint_form(const fldlist_t *list)
{
    painter_t p{list->drawmode, false};
    for (const paint_item *it = list->items; it; it = it->next)
        paint_item_at(p, *it);
}

}  // namespace vornform
