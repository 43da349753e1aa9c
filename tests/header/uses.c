/* SPDX-License-Identifier: MIT */
/* Includes the public header as a program does, beside <curses.h> when asked,
   and touches every name it declares so a declaration that does not compile
   in this language shows up. */
#ifdef CURSES_BEFORE
#include <curses.h>
#endif
#include <form/form.h>
#ifdef CURSES_AFTER
#include <curses.h>
#endif

static void hook(int how)
{
    (void)how;
}

int form_header_uses(void);

int form_header_uses(void)
{
    int modes[] = {FORM_A_BLINK, FORM_A_BOLD, FORM_A_REVERSE, FORM_A_UNDERLINE,
                   FORM_NOSIG, FORM_REOPEN, FORM_ABORT, FORM_EXIT,
                   FORM_K_UP, FORM_K_DOWN, FORM_K_RIGHT, FORM_K_LEFT,
                   FORM_K_F1, FORM_K_F2, FORM_K_F3, FORM_K_F4,
                   FORM_K_HOME, FORM_K_PGUP, FORM_K_PGDN, FORM_K_HELP, FORM_K_CLEAR};
    fm_t *t = &fm;
    form_fatal_hook = hook;
    initform(0);
    if (uiSetForm(FORM_NOSIG) != 0)
        return -1;
    writeterm(t->cl);
    reset_attr(FORM_A_BOLD);
    logError(0, "%s", "x");
    form_sig_window(true);
    ungetKchar(getKchar());
    uiSetNorm();
    return modes[0] + (int)sizeof t->area;
}
