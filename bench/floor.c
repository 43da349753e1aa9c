/* SPDX-License-Identifier: MIT */
/* The least any termcap program does before its first paint, built and
 * linked as vorn is: the locale's character type, the terminal entry,
 * one string of it (tgetstr builds libtinfo's name table), the terminal's
 * modes and size, and one write of a paint's bytes. `make bench` counts
 * its instructions to say how much of vorn's start-up is vorn's own. */
#include <locale.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termcap.h>
#include <termios.h>
#include <unistd.h>

int main(void)
{
    static char paint[849];   /* vorn's first paint of the entry form */
    char entry[2048], area[256], *ap = area;
    struct termios t;
    struct winsize ws;

    setlocale(LC_CTYPE, "");
    const char *term = getenv("TERM");
    if (term == NULL || tgetent(entry, term) != 1)
        return 1;
    const char *me = tgetstr("me", &ap);
    if (tcgetattr(STDIN_FILENO, &t) != 0)
        return 1;
    t.c_lflag &= ~(tcflag_t)(ICANON | ECHO);
    tcsetattr(STDIN_FILENO, TCSADRAIN, &t);
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0)
        return 1;
    memset(paint, ' ', sizeof paint);
    if (me != NULL && strlen(me) < sizeof paint)
        memcpy(paint, me, strlen(me));
    return write(STDOUT_FILENO, paint, sizeof paint) == (ssize_t)sizeof paint ? 0 : 1;
}
