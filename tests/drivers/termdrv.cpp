// SPDX-License-Identifier: MIT
// termdrv - exercises the terminal layer and the key decoder on a terminal.
//
//   termdrv keys [mode]     initform(mode), "ready", then every key code as
//                           [code:pending] until 'q'
//   termdrv caps            the capability table, one "name=value" per line
//                           (ESC as \E, other control bytes as ^X), the
//                           bytes of the area in use, then waits for 'q'
//   termdrv attr N...       reset_attr(N) for each N, "|" after each
//   termdrv write S...      writeterm(S) for each S, "|" after each
//   termdrv log             logError cases, one per key
//   termdrv push            81 codes pushed back, then read back; then a
//                           code above 255 read ahead behind ESC
//   termdrv work LINES      after each key, LINES lines of attribute-heavy
//                           output; 'q' ends
//   termdrv window          waits for a child process inside the signal window
//   termdrv defer           busy with the signals blocked until one is pending
//   termdrv twice           a second uiSetForm(FM_NOSIG) after initform
//   termdrv norm            uiSetNorm() while running, then waits for 'q'
//   termdrv nonblock        as keys, with standard input left non-blocking
//   termdrv norm-after      as keys; after 'q' uiSetNorm, then "after the
//                           form" on a line of its own
//   termdrv blanks          rows 3 and 5: the alphabet, then 20 blanks
//                           over its start (reverse on row 3, plain on
//                           row 5) and "|" behind them, through the
//                           screen model; then waits for 'q'
//   termdrv uninit WHO      putform (WHO "putform") or getKchar without
//                           initform
//
// Output lines end in "\r\n": form mode sends a bare "\n" as a line feed.
#include "form/form_priv.h"

#include <termcap.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void until_q()
{
    while (getKchar() != 'q') {
    }
}

int key_loop()
{
    fputs("ready", stdout);
    for (;;) {
        int k = getKchar();
        printf("[%d:%d]", k, getKchar_cnt());
        if (k == 'q')
            return 0;
    }
}

int keys(int mode)
{
    initform(mode);
    return key_loop();
}

std::string visible(const char *s)
{
    std::string out;
    for (; *s; s++) {
        unsigned char c = static_cast<unsigned char>(*s);
        if (c == '\x1b') {
            out += "\\E";
        } else if (c < 32 || c == 127) {
            out += '^';
            out += static_cast<char>(c ^ 64);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

int caps()
{
    initform(0);
    size_t used = 0;
    fputs("\r\n", stdout);
    for (size_t i = 0; i < fm_ncaps; i++) {
        const fm_cap_t &s = fm_caps[i];
        const char *v = fm.*s.slot;
        printf("%s=%s\r\n", s.id, visible(v).c_str());
        if (v >= fm.area && v < fm.area + sizeof fm.area)
            used = std::max(used, static_cast<size_t>(v - fm.area) + strlen(v) + 1);
    }
    printf("area=%zu\r\n", used);
    until_q();
    return 0;
}

int attr(int argc, char **argv)
{
    initform(0);
    fputs("|", stdout);
    for (int i = 2; i < argc; i++) {
        reset_attr(atoi(argv[i]));
        fputs("|", stdout);
    }
    until_q();
    return 0;
}

int write_caps(int argc, char **argv)
{
    initform(0);
    fputs("|", stdout);
    for (int i = 2; i < argc; i++) {
        writeterm(argv[i]);
        fputs("|", stdout);
    }
    until_q();
    return 0;
}

int log_cases()
{
    initform(0);
    logError(0, "first message, long");
    getKchar();
    logError(0, "short");
    getKchar();
    logError(2, "Can't open %s", "x");
    until_q();
    return 0;
}

int push()
{
    initform(0);
    for (int c = 300; c <= 380; c++)
        ungetKchar(c);
    printf("pending=%d\r\n", getKchar_cnt());
    for (int i = 0; i < 80; i++)
        printf("%d ", getKchar());
    printf("\r\npending=%d\r\n", getKchar_cnt());
    // A key code read ahead while trying a key string comes back intact.
    ungetKchar(300);
    ungetKchar('\x1b');
    int a = getKchar();
    int b = getKchar();
    printf("%d %d\r\n", a, b);
    until_q();
    return 0;
}

int work(int lines)
{
    initform(0);
    fputs("ready", stdout);
    int n = 0;
    while (getKchar() != 'q') {
        for (int i = 0; i < lines; i++, n++) {
            writeterm(tgoto(fm.cm, 0, 1 + i % 22));
            reset_attr(n % 16);
            printf("line %d of key output, with some text to fill the row up...", n);
            logError(0, "status %d", n);
            reset_attr(0);
        }
        fputs("done", stdout);
    }
    return 0;
}

// The child holds the read end of a pipe whose write end only this process
// has, so it ends when this process does.
int window()
{
    initform(0);
    int p[2];
    if (pipe(p) != 0)
        return 3;
    pid_t child = fork();
    if (child == 0) {
        close(p[1]);
        char c;
        while (read(p[0], &c, 1) > 0) {
        }
        _exit(0);
    }
    close(p[0]);
    fputs("waiting", stdout);
    fflush(stdout);
    form_sig_window(true);
    waitpid(child, nullptr, 0);
    form_sig_window(false);
    fputs("child done", stdout);
    until_q();
    return 0;
}

// Outside a wait a signal only becomes pending; it ends the program at the
// next wait for a key.
int defer()
{
    initform(0);
    fputs("busy", stdout);
    fflush(stdout);
    for (;;) {
        sigset_t pending;
        sigpending(&pending);
        if (sigismember(&pending, SIGINT) || sigismember(&pending, SIGTERM))
            break;
        timespec ts{0, 1000000};
        nanosleep(&ts, nullptr);
    }
    fputs("pending", stdout);
    until_q();
    fputs("not reached", stdout);
    return 0;
}

int twice()
{
    initform(0);
    printf("again=%d", uiSetForm(FM_NOSIG));
    return key_loop();
}

int norm()
{
    initform(0);
    uiSetNorm();
    fputs("normal", stdout);
    until_q();
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    std::string cmd = argc > 1 ? argv[1] : "keys";
    int arg = argc > 2 ? atoi(argv[2]) : 0;
    if (cmd == "keys")
        return keys(arg);
    if (cmd == "caps")
        return caps();
    if (cmd == "attr")
        return attr(argc, argv);
    if (cmd == "write")
        return write_caps(argc, argv);
    if (cmd == "log")
        return log_cases();
    if (cmd == "push")
        return push();
    if (cmd == "work")
        return work(arg > 0 ? arg : 200);
    if (cmd == "window")
        return window();
    if (cmd == "defer")
        return defer();
    if (cmd == "twice")
        return twice();
    if (cmd == "norm")
        return norm();
    if (cmd == "norm-after") {
        keys(0);
        uiSetNorm();
        puts("after the form");
        return 0;
    }
    if (cmd == "blanks") {
        initform(0);
        const char abc[] = "abcdefghijklmnopqrstuvwxyz";
        for (int row : {3, 5}) {
            term_move(row, 1);
            term_text(abc, 26, 26);
            term_move(row, 1);
            term_attr(row == 3 ? A_REVERSE : 0);
            term_blanks(20);
            term_attr(0);
            term_text("|", 1, 1);
        }
        until_q();
        return 0;
    }
    if (cmd == "uninit") {
        if (argc > 2 && strcmp(argv[2], "putform") == 0)
            putform(0, 0, 0, "@1;1;text");
        else
            getKchar();
        fputs("went on", stdout);
        return 0;
    }
    if (cmd == "nonblock") {
        initform(0);
        fcntl(0, F_SETFL, fcntl(0, F_GETFL) | O_NONBLOCK);
        return key_loop();
    }
    fprintf(stderr, "termdrv: unknown command %s\n", cmd.c_str());
    return 2;
}
