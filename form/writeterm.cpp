// SPDX-License-Identifier: MIT
// writeterm - sends one capability string to the terminal.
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
