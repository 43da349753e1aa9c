// SPDX-License-Identifier: MIT
// putform - the form driver: paints one form, shows the help banner, runs
// the field editor and releases the field records.
//
// Sends: `cm` (through tgoto) and `cd` to clear from line 3 down (drawmode
// 1), `CE` before painting, `cm` and `ce` to clear the banner line 24,
// `me` through reset_attr before the banner text, and `CS` once the form is
// painted. Standard output is flushed after an accept so the stored values
// and the final screen agree; every other wait for a key flushes in
// getKchar.
#include "form/form_priv.h"

#include <termcap.h>

#include <cstdio>
#include <cstring>

namespace {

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

void show_banner(int noesc)
{
    const char *text = banner_strings[noesc ? 1 : 3].text;
    writeterm(tgoto(fm.cm, 0, 23));
    writeterm(fm.ce);
    reset_attr(0);
    // Centred on 80 columns; the unsigned halving drops the remainder.
    unsigned len = static_cast<unsigned>(strlen(text));
    int column = static_cast<int>((80u - len) / 2u) - 1;
    writeterm(tgoto(fm.cm, column, 23));
    fputs(text, stdout);
}

}  // namespace

int putformv(int drawmode, int noesc, int edit, const char *tmpl, form_args *ap)
{
    int row = 1, col = 1, attr = 0;
    fldlist_t list{nullptr, nullptr};
    scanflags_t sflags{};     // nopos and roonly both clear

    if (drawmode == 1) {
        writeterm(tgoto(fm.cm, 0, 2));
        writeterm(fm.cd);
    }
    writeterm(fm.CE);
    scan_form(tmpl, drawmode, &attr, &row, &col, &list, &sflags, ap);
    if (list.first && edit > 0 && drawmode != 2)
        show_banner(noesc);
    writeterm(fm.CS);

    int result = forminput(&list, noesc, edit);
    if (result == 0)
        fflush(stdout);
    fldrelease(&list);
    return result;
}
