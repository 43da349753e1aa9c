// SPDX-License-Identifier: MIT
// writeterm - sends one capability string to the terminal; move_to sends
// the cursor address (`cm`) of a 1-based screen position.
//
// The string goes through tputs (so its padding is honoured)
// with writechar as the output routine, which hands each byte to the
// buffered standard output stream. Nothing here flushes: getKchar does
// before it waits, so a whole screen update reaches the terminal at once.
#include "form/form_priv.h"

#include <termcap.h>

#include <cstdio>

static int writechar(int c)
{
    putc(c, stdout);
    return static_cast<signed char>(c);
}

void writeterm(const char *capability)
{
    // A slot not loaded yet sends nothing, as an empty capability does.
    if (capability && *capability)
        tputs(capability, 1, writechar);
}

void move_to(int row, int col)
{
    writeterm(tgoto(fm.cm, col - 1, row - 1));
}
