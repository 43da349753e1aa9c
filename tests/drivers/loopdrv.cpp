// SPDX-License-Identifier: MIT
// loopdrv - a program that changes its signal mask or its locale between
// forms, for the tests of what a form's key loop keeps for itself and must
// give up when the loop ends.
//
//   loopdrv mask     SIGUSR1 (its handler writes "!" on the terminal)
//                    blocked for a first form, let through for a second,
//                    blocked again for one getKchar() after them
//   loopdrv locale   a form in the C locale, then a form in C.UTF-8, each
//                    on a variable preset "é"
//
// Each form is "@3;1;Name %10s" or "@4;1;Next %10s" (in the locale's
// forms "%*10s": the variable is shown); CR accepts it. After
// each step a line below the form tells what the program saw:
//   mask:   "A seen=S pending=P" (S: handler runs so far, P: SIGUSR1 was
//           pending, and is taken), then B, then C with " key=K"
//   locale: "1 value=HEX", then "2 value=HEX" (the variable's bytes)
#include "form/form_priv.h"

#include <termcap.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace {

volatile sig_atomic_t seen;

void usr1(int)
{
    seen = seen + 1;
    if (write(STDOUT_FILENO, "!", 1) < 0) {
    }
}

void line(int row, const char *text)
{
    writeterm(tgoto(fm.cm, 0, row));
    writeterm(fm.ce);
    fputs(text, stdout);
    fflush(stdout);
}

void usr1_mask(int how)
{
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGUSR1);
    sigprocmask(how, &s, nullptr);
}

// Was SIGUSR1 pending? It is taken if so.
int take_pending()
{
    sigset_t p;
    sigpending(&p);
    if (!sigismember(&p, SIGUSR1))
        return 0;
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGUSR1);
    const timespec now{0, 0};
    sigtimedwait(&s, nullptr, &now);
    return 1;
}

void report(int row, char step, const char *more = "")
{
    const int s = seen;
    const int p = take_pending();
    char text[80];
    snprintf(text, sizeof text, "%c seen=%d pending=%d%s", step, s, p, more);
    line(row, text);
}

int mask()
{
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = usr1;
    sigaction(SIGUSR1, &sa, nullptr);
    initform(0);
    char v[11] = "";

    usr1_mask(SIG_BLOCK);
    putform(1, 0, 1, "@3;1;Name %10s", v);
    report(20, 'A');

    usr1_mask(SIG_UNBLOCK);
    putform(0, 0, 1, "@4;1;Next %10s", v);
    report(21, 'B');

    usr1_mask(SIG_BLOCK);
    const int k = getKchar();
    char more[20];
    snprintf(more, sizeof more, " key=%d", k);
    report(22, 'C', more);
    return 0;
}

void value_line(int row, int round, const char *v)
{
    char text[80];
    int n = snprintf(text, sizeof text, "%d value=", round);
    for (const char *p = v; *p && n < 70; p++)
        n += snprintf(text + n, sizeof text - static_cast<size_t>(n), "%02x",
                      static_cast<unsigned char>(*p));
    line(row, text);
}

int locale()
{
    initform(0);
    char v1[11] = "\xc3\xa9", v2[11] = "\xc3\xa9";
    putform(1, 0, 1, "@3;1;Name %*10s", v1);
    value_line(20, 1, v1);
    if (!setlocale(LC_CTYPE, "C.UTF-8")) {
        puts("no C.UTF-8 locale");
        return 3;
    }
    putform(0, 0, 1, "@4;1;Next %*10s", v2);
    value_line(21, 2, v2);
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && strcmp(argv[1], "mask") == 0)
        return mask();
    if (argc == 2 && strcmp(argv[1], "locale") == 0)
        return locale();
    fputs("usage: loopdrv mask | locale\n", stderr);
    return 2;
}
