// SPDX-License-Identifier: MIT
// reset_attr - switches the display attributes of the text that follows.
//
// Attribute mode bits: 1 blink (`mb`), 2 bold (`md`), 4 reverse (`mr`),
// 8 underline (`us`). Turning any bit off needs `me` (termcap has no
// single-attribute off for most of them), after which every bit still
// wanted is sent again. Nothing is sent when the mode does not change, so
// callers may call it before every piece of text. Bits without a
// capability are remembered and take part in the comparison.
#include "form/form_priv.h"

static int last_smode;   // the mode last sent

void reset_attr(int smode)
{
    if (smode == last_smode)
        return;
    if (last_smode & ~smode)
        writeterm(fm.me);
    if (smode & A_BLINK)
        writeterm(fm.mb);
    if (smode & A_BOLD)
        writeterm(fm.md);
    if (smode & A_REVERSE)
        writeterm(fm.mr);
    if (smode & A_UNDERLINE)
        writeterm(fm.us);
    last_smode = smode;
}
