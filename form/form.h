// SPDX-License-Identifier: MIT
// form.h - the forms library: one template string paints a whole screen,
// typed input fields are edited and validated, and the accepted values are
// stored into the caller's variables.
//
// The terminal is driven through the termcap capability strings loaded into
// `fm` by initform(); all output goes through the buffered standard output
// stream and reaches the terminal when getKchar() flushes before each wait
// for a key.
//
// This is the header programs include. It compiles as C99 and as C++17 or
// later, every function has C linkage, and every constant carries the FORM_
// prefix so that it can sit beside <curses.h>.
#ifndef FORM_FORM_H
#define FORM_FORM_H

#ifdef __cplusplus
#include <cstddef>
#else
#include <stdbool.h>
#include <stddef.h>
#endif

#if defined(__GNUC__)
#define FORM_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define FORM_PRINTF(f, a)
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---------------------------------------------------------------- terminal */

/* The capability table: 31 slots, never null once initform() has run (a
   missing capability is an empty string), followed by the area the strings
   are copied into. */
typedef struct fm_t {
    char *cl, *cd, *ce, *cm;
    char *kd, *kl, *kr, *ku;
    char *k1, *k2, *k3, *k4;
    char *kh, *kC;
    char *mb, *md, *mr, *me;
    char *nd, *se, *so, *ue, *us, *dl;
    char *CE, *CS, *WE, *WS;
    char *kN, *kP, *khlp;
    char area[1024];
} fm_t;
extern fm_t fm;

/* Attribute mode bits. */
enum { FORM_A_BLINK = 1, FORM_A_BOLD = 2, FORM_A_REVERSE = 4, FORM_A_UNDERLINE = 8 };

/* uiSetForm mode bits. */
enum { FORM_NOSIG = 1, FORM_REOPEN = 2 };

void initform(int mode);
int uiSetForm(int mode);
void uiSetNorm(void);
void writeterm(const char *capability);
void reset_attr(int smode);
void logError(int err, const char *format, ...) FORM_PRINTF(2, 3);

/* SIGINT and SIGTERM are kept blocked while the program works and are let
   through only while it waits (for a key, or for a child process), so the
   handler's exit path never runs inside stdio. A program that waits for
   something else opens the window around that wait, with standard output
   flushed first. */
void form_sig_window(bool open);

/* ---------------------------------------------------------------- keys */

enum {
    FORM_K_UP = 256, FORM_K_DOWN, FORM_K_RIGHT, FORM_K_LEFT,
    FORM_K_F1, FORM_K_F2, FORM_K_F3, FORM_K_F4,
    FORM_K_HOME = 265, FORM_K_PGUP, FORM_K_PGDN, FORM_K_HELP, FORM_K_CLEAR
};

int getKchar(void);
void ungetKchar(int c);

/* ---------------------------------------------------------------- errors */

/* A template error ends the program: standard output is flushed, then
   abort() (how = FORM_ABORT) or exit(-1) (how = FORM_EXIT). A program may
   install a hook that is called first; a hook that returns is followed by
   the same ending. */
enum { FORM_ABORT = 0, FORM_EXIT = 1 };
extern void (*form_fatal_hook)(int how);

#ifdef __cplusplus
}
#endif

/* ---------------------------------------------------------------- forms */

#ifdef __cplusplus
// One argument of putform(). The constructors are the exact conversions
// allowed: anything else does not compile. Whether an argument fits the
// specifier that takes it is checked when it is taken.
struct form_arg {
    enum kind_t { INT, DOUBLE, INT_P, LONG_P, UINT_P, FLOAT_P, DOUBLE_P, CHARS, CSTR };
    kind_t kind;
    union {
        int i;
        double d;
        int *ip;
        long *lp;
        unsigned *up;
        float *fp;
        double *dp;
        char *cp;
        const char *cs;
    };
    size_t size;         // bytes of a char array the call can see; 0 when unknown

    constexpr form_arg(int v) : kind(INT), i(v), size(0) {}
    constexpr form_arg(double v) : kind(DOUBLE), d(v), size(0) {}
    constexpr form_arg(int *p) : kind(INT_P), ip(p), size(0) {}
    constexpr form_arg(long *p) : kind(LONG_P), lp(p), size(0) {}
    constexpr form_arg(unsigned *p) : kind(UINT_P), up(p), size(0) {}
    constexpr form_arg(float *p) : kind(FLOAT_P), fp(p), size(0) {}
    constexpr form_arg(double *p) : kind(DOUBLE_P), dp(p), size(0) {}
    template <size_t N> constexpr form_arg(char (&a)[N]) : kind(CHARS), cp(a), size(N) {}
    constexpr form_arg(char *p) : kind(CHARS), cp(p), size(0) {}
    template <size_t N> constexpr form_arg(const char (&a)[N]) : kind(CSTR), cs(a), size(N) {}
    constexpr form_arg(const char *p) : kind(CSTR), cs(p), size(0) {}
};

// The argument cursor: consumed strictly in template order.
struct form_args {
    const form_arg *v;
    size_t n;
    size_t pos;
};

extern "C" int putformv(int drawmode, int noesc, int edit, const char *tmpl, form_args *ap);

// putform(drawmode, noesc, edit, template, args...): called as in C; each
// argument is checked against the specifier that takes it.
template <class... A>
int putform(int drawmode, int noesc, int edit, const char *tmpl, A &&...args)
{
    if constexpr (sizeof...(A) == 0) {
        form_args ap{nullptr, 0, 0};
        return putformv(drawmode, noesc, edit, tmpl, &ap);
    } else {
        const form_arg v[] = {form_arg(args)...};
        form_args ap{v, sizeof...(A), 0};
        return putformv(drawmode, noesc, edit, tmpl, &ap);
    }
}
#endif

#endif
