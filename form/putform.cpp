// SPDX-License-Identifier: MIT
// putform - the form driver: paints one form, shows the help banner, runs
// the field editor and releases the field records.
//
// Sends, through the screen model (so nothing goes out that changes nothing
// on the screen): a move and `cd` to clear from line 3 down (drawmode 1)
// unless that is blank already, `CE` before painting, a move and `ce` to
// clear the banner line 24 unless it is blank, the banner in normal
// display, and `CS` once the form is painted. Standard output is flushed after an accept so the stored values
// and the final screen agree; every other wait for a key flushes in
// getKchar.
//
// Repainting (^L, a resume, a new window size) draws the form the scan
// built (paint) again, with every field's current text, and the banner:
// nothing is parsed, no argument taken, no directory read. It all goes
// into standard output, which getKchar writes out in one go before it
// waits again.
#include "form/form_priv.h"

#include <termcap.h>

#include <cstdio>
#include <cstring>

namespace vornform {

namespace {

// The banner is the screen's last line, centred on its 80 columns.
enum { BANNER_ROW = 24, SCREEN_COLS = 80 };

struct banner_t {
    const char *name;
    const char *text;
};

// Picked by position, not by name: [1] when leaving is refused, [3] when it
// is allowed. No code path shows the two table-mode entries.
const banner_t banner_strings[4] = {
    {"frmbannoesctbl", "CR-Accept  ^U-Clear  Arrows/TAB/BS|Cursor/Next/Prev  M-Move Table  J1-Position"},
    {"frmbannoesc", "CR-Accept  ^U-Clear  Arrows/TAB/BS|Cursor/Next/Prev"},
    {"frmbanesctbl", "CR-Accept  ^E-Cancel  HOME  ^U-Clear  Arrows/TAB/BS  M-Move Table  J1-Position"},
    {"frmbanesc", "CR-Accept  ^E-Cancel  HOME  ^U-Clear  Arrows/TAB/BS|Cursor/Next/Prev"},
};

// What a repaint needs of the running call beyond its form.
struct shown_form {
    int noesc;
    bool banner;
};
const shown_form *showing;

void show_banner(int noesc)
{
    const char *text = banner_strings[noesc ? 1 : 3].text;
    // The line is cleared in normal display (`ce` may fill with the
    // attributes in force), unless it is known blank.
    term_attr(0);
    if (!term_row_blank(BANNER_ROW)) {
        term_move(BANNER_ROW, 1);
        term_attr_apply();
        term_clear_eol();
    }
    // The unsigned halving drops the remainder.
    unsigned len = static_cast<unsigned>(strlen(text));
    int column = static_cast<int>((SCREEN_COLS - len) / 2u) - 1;
    term_move(BANNER_ROW, column + 1);
    term_text(text, len, static_cast<int>(len));
}

}  // namespace

extern "C" int putformv(int drawmode, int noesc, int edit, const char *tmpl, form_args *ap)
{
    return putformv_from(0, drawmode, noesc, edit, tmpl, ap);
}

extern "C" int putformv_from(int field, int drawmode, int noesc, int edit, const char *tmpl, form_args *ap)
{
    form_need_init("putform");
    int row = 1, col = 1, attr = 0;
    fldlist_t list{nullptr, nullptr};
    scanflags_t sflags{};     // nopos and roonly both clear

    // The caller may have written anything since the library last did:
    // nothing of the screen is known but what this call sends.
    term_unknown();
    if (drawmode == 1) {
        term_move(3, 1);
        term_clear_eos();
    }
    writeterm(fm.CE);
    scan_form(tmpl, drawmode, &attr, &row, &col, &list, &sflags, ap);
    const bool banner = list.first && edit > 0 && drawmode != 2;
    if (banner)
        show_banner(noesc);
    writeterm(fm.CS);

    const shown_form me{noesc, banner};
    const shown_form *outer = showing;
    showing = &me;
    int result = forminput(&list, field, noesc, edit);
    showing = outer;
    if (result == FM_ACCEPT)
        fflush(stdout);
    fldrelease(&list);
    return result;
}

void form_repaint(const fldlist_t *list, const fld_t *cur, int row, int col)
{
    reset_attr(0);
    term_clear();
    writeterm(fm.CE);
    paint_form(list);
    if (showing && showing->banner)
        show_banner(showing->noesc);
    writeterm(fm.CS);
    term_move(row, col);
    term_attr(cur->attr);
}

}  // namespace vornform
