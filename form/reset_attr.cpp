// SPDX-License-Identifier: MIT
// reset_attr - switches the display attributes of the text that follows.
//
// Attribute mode bits: 1 blink (`mb`), 2 bold (`md`), 4 reverse (`mr`),
// 8 underline (`us`). Turning any bit off needs `me` (termcap has no
// single-attribute off for most of them), after which every bit still
// wanted is sent again. Bits without a capability are remembered and take
// part in the comparison.
//
// term_attr only notes the mode; term_attr_apply sends it when text is
// written (the screen model's text writers call it), and then only the
// bits added where none goes off. reset_attr sends at once, every wanted
// bit after a change, for callers that write with stdio after it.
#include "form/form_priv.h"

namespace vornform {

namespace {

term_model_t &model = form_term.model;

// From the mode in force to `to`: `me` when a bit goes off (or what is in
// force is not known), then the bits wanted again (every one, or only the
// added ones when `only_added`).
void send_change(int to, bool only_added)
{
    int from = model.attr_sent;
    if (from == -1 || (from & ~to)) {
        writeterm(fm.me);
        from = 0;
    }
    const int bits = only_added ? to & ~from : to;
    if (bits & A_BLINK)
        writeterm(fm.mb);
    if (bits & A_BOLD)
        writeterm(fm.md);
    if (bits & A_REVERSE)
        writeterm(fm.mr);
    if (bits & A_UNDERLINE)
        writeterm(fm.us);
    model.attr_sent = to;
}

}  // namespace

void term_attr(int mode)
{
    model.attr_want = mode;
}

void term_attr_apply()
{
    if (model.attr_want != model.attr_sent)
        send_change(model.attr_want, true);
}

extern "C" void reset_attr(int smode)
{
    model.attr_want = smode;
    if (smode != model.attr_sent)
        send_change(smode, false);
}

}  // namespace vornform
