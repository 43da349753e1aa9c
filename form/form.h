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

/* The capability table: 31 slots, then the further keys and the bracketed
   paste strings (after the 31, so those keep their places), never null once
   initform() has run (a missing capability is an empty string), followed by
   the area the strings are copied into. */
typedef struct fm_t {
    char *cl, *cd, *ce, *cm;
    char *kd, *kl, *kr, *ku;
    char *k1, *k2, *k3, *k4;
    char *kh, *kC;
    char *mb, *md, *mr, *me;
    char *nd, *se, *so, *ue, *us, *dl;
    char *CE, *CS, *WE, *WS;
    char *kN, *kP, *khlp;
    char *kD, *kB, *kend;          /* Delete, Shift-Tab, End ("@7") */
    char *kI;                      /* Insert */
    char *BE, *BD, *PS, *PE;       /* bracketed paste: on, off, start, end */
    char area[1024];
} fm_t;
extern fm_t fm;

/* Attribute mode bits. */
enum { FORM_A_BLINK = 1, FORM_A_BOLD = 2, FORM_A_REVERSE = 4, FORM_A_UNDERLINE = 8 };

/* uiSetForm and initform mode bits. FORM_SIGDFL (initform only): SIGINT,
   SIGTERM and SIGQUIT at a wait end the program by the signal itself, after
   the terminal is restored, so the parent sees it (a shell's $? is 130, 143,
   131); without it they end the program with exit status 0. */
enum { FORM_NOSIG = 1, FORM_REOPEN = 2, FORM_SIGDFL = 4 };

void initform(int mode);
int uiSetForm(int mode);
void uiSetNorm(void);
void writeterm(const char *capability);
void reset_attr(int smode);
void logError(int err, const char *format, ...) FORM_PRINTF(2, 3);

/* SIGINT, SIGTERM and SIGQUIT are kept blocked while the program works and
   are let through only while it waits (for a key, or for a child process), so the
   handler's exit path never runs inside stdio. A program that waits for
   something else opens the window around that wait, with standard output
   flushed first. */
void form_sig_window(bool open);

/* What putform() returns: the form accepted (CR or LF), accepted with TAB
   (a form of one field), left with ^E, left with the home key. */
enum { FORM_ACCEPT = 0, FORM_ACCEPT_TAB = 1, FORM_CANCEL = -1, FORM_HOME = -3 };

/* ---------------------------------------------------------------- keys */

enum {
    FORM_K_UP = 256, FORM_K_DOWN, FORM_K_RIGHT, FORM_K_LEFT,
    FORM_K_F1, FORM_K_F2, FORM_K_F3, FORM_K_F4,
    FORM_K_HOME = 265, FORM_K_PGUP, FORM_K_PGDN, FORM_K_HELP, FORM_K_CLEAR,
    FORM_K_DELETE, FORM_K_BTAB, FORM_K_END,
    /* Not a key: the screen must be painted again (the program was
       resumed, or the window changed size). */
    FORM_K_REPAINT,
    FORM_K_INSERT
};

int getKchar(void);
void ungetKchar(int c);

/* ---------------------------------------------------------------- errors */

/* A template error ends the program: the terminal is restored, the message
   written, then abort() (how = FORM_ABORT) or exit(-1) (how = FORM_EXIT).
   A program may install a hook that is called first, with the message in
   standard output; a hook that returns is followed by the same ending. */
enum { FORM_ABORT = 0, FORM_EXIT = 1 };
extern void (*form_fatal_hook)(int how);

#ifdef __cplusplus
}
#endif

/* ---------------------------------------------------------------- forms */

/* One argument of a form: what it is and its value or address, in the
   order the template's specifiers take them. C programs build an array of
   them with the FORM_ macros below and hand it to putforma(); C++'s
   putform() builds the same array from its own arguments. Whether an
   argument fits the specifier that takes it is checked when it is taken. */
/* A text field's value is normally stored from its first non-blank; with
   this flag on its char array, leading blanks are part of the value (a file
   name, say, whose leading blank names another file). */
enum { FORM_KEEP_BLANKS = 1 };

enum {
    FORM_ARG_INT, FORM_ARG_DOUBLE,
    FORM_ARG_INT_P, FORM_ARG_LONG_P, FORM_ARG_UINT_P, FORM_ARG_FLOAT_P, FORM_ARG_DOUBLE_P,
    FORM_ARG_CHARS, FORM_ARG_CSTR
};

#ifdef __cplusplus
// The constructors are the exact conversions allowed: anything else does
// not compile. The layout is the C declaration's below.
struct form_arg {
    enum kind_t : int {
        INT = FORM_ARG_INT, DOUBLE = FORM_ARG_DOUBLE,
        INT_P = FORM_ARG_INT_P, LONG_P = FORM_ARG_LONG_P, UINT_P = FORM_ARG_UINT_P,
        FLOAT_P = FORM_ARG_FLOAT_P, DOUBLE_P = FORM_ARG_DOUBLE_P,
        CHARS = FORM_ARG_CHARS, CSTR = FORM_ARG_CSTR
    };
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
    unsigned flags = 0;  // FORM_KEEP_BLANKS for a char array: see form_keep_blanks()

    constexpr form_arg(int v) : kind(INT), i(v), size(0) {}
    constexpr form_arg(double v) : kind(DOUBLE), d(v), size(0) {}
    constexpr form_arg(int *p) : kind(INT_P), ip(p), size(0) {}
    constexpr form_arg(long *p) : kind(LONG_P), lp(p), size(0) {}
    constexpr form_arg(unsigned *p) : kind(UINT_P), up(p), size(0) {}
    constexpr form_arg(float *p) : kind(FLOAT_P), fp(p), size(0) {}
    constexpr form_arg(double *p) : kind(DOUBLE_P), dp(p), size(0) {}
    template <size_t N> constexpr form_arg(char (&a)[N]) : kind(CHARS), cp(a), size(N) {}
    template <size_t N> constexpr form_arg(const char (&a)[N]) : kind(CSTR), cs(a), size(N) {}
    // A plain pointer's constructors are templates that take pointers only:
    // as ordinary constructors they would win over the array ones (an array
    // converts to a pointer as exactly as it binds to a reference, and a
    // non-template is preferred), and every array's size would be lost.
    template <class P, class T> struct ptr_to_ {};
    template <class T> struct ptr_to_<T *, T> { typedef int type; };
    template <class T> struct ptr_to_<T *&, T> { typedef int type; };
    template <class T> struct ptr_to_<T *const &, T> { typedef int type; };
    template <class P, typename ptr_to_<P, char>::type = 0>
    constexpr form_arg(P &&p) : kind(CHARS), cp(p), size(0) {}
    template <class P, typename ptr_to_<P, const char>::type = 0>
    constexpr form_arg(P &&p) : kind(CSTR), cs(p), size(0) {}
};

// A char array whose leading blanks are part of the value: a text field
// stores and shows its text from its first cell, not its first non-blank
// (FORM_KEEP_BLANKS).
template <size_t N> constexpr form_arg form_keep_blanks(char (&a)[N])
{
    form_arg r(a);
    r.flags = FORM_KEEP_BLANKS;
    return r;
}

// The argument cursor: consumed strictly in template order.
struct form_args {
    const form_arg *v;
    size_t n;
    size_t pos;
};

extern "C" int putformv(int drawmode, int noesc, int edit, const char *tmpl, form_args *ap);
// putformv() with the cursor first on input field `field` (see putforma_from).
extern "C" int putformv_from(int field, int drawmode, int noesc, int edit, const char *tmpl,
                             form_args *ap);
#else
typedef struct form_arg {
    int kind;            /* FORM_ARG_... */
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
    } u;
    size_t size;         /* bytes of a char array; 0 when unknown */
    unsigned flags;      /* FORM_KEEP_BLANKS for a char array: see FORM_CHARS_KEEP */
} form_arg;
#endif

#ifdef __cplusplus
extern "C" {
#endif
/* putform() for an array of n arguments; C's way to call the form driver.
   The same return value and endings as putform(). */
int putforma(int drawmode, int noesc, int edit, const char *tmpl, const form_arg *args, size_t n);
/* putforma() with the cursor first on input field `field`: the input fields
   (read-only ones are not fields) counted from 0 in template order. A number
   that names no field starts on the first, as putforma() does. */
int putforma_from(int field, int drawmode, int noesc, int edit, const char *tmpl,
                  const form_arg *args, size_t n);
#ifdef __cplusplus
}
#endif

#ifndef __cplusplus
/* Elements of an argument array, one for each field of the template, in
   the order the template takes them:
     form_arg args[] = { FORM_CHARS(name), FORM_INT_P(&copies), FORM_STR("1.0") };
     putforma(1, 0, 1, tmpl, args, FORM_NARGS(args));
   A pointer of another type than the macro's does not compile, nor does a
   plain pointer given to FORM_CHARS, which takes the array's size with
   sizeof so the library can refuse a field wider than the array. A buffer
   known only by a pointer goes in with FORM_CHARS_N and its size. */
#if defined(__GNUC__)
/* 0, or a compile error naming the mistake when the condition does not
   hold: a static assertion with `msg` where the compiler has one (C11),
   else a bit-field of negative width named `name`, the same words. The
   assertion is a declaration, so it goes into a struct measured with
   sizeof, which keeps the macros expressions for an initializer list. */
#if defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define FORM_CHECK_(cond, name, msg) (0 * sizeof(struct { int form_check_; _Static_assert(cond, msg); }))
#else
#define FORM_CHECK_(cond, name, msg) (0 * sizeof(struct { int name : (cond) ? 1 : -1; }))
#endif
#define FORM_IS_(expr, type) __builtin_types_compatible_p(__typeof__(expr), type)
#define FORM_IS_ARRAY_(a) (!__builtin_types_compatible_p(__typeof__(a), __typeof__(&(a)[0])))
/* An integer or real type, after the promotions `+ 0` applies. */
#define FORM_IS_NUMBER_(v) \
    (FORM_IS_((v) + 0, int) || FORM_IS_((v) + 0, unsigned) || FORM_IS_((v) + 0, long) || \
     FORM_IS_((v) + 0, unsigned long) || FORM_IS_((v) + 0, long long) || \
     FORM_IS_((v) + 0, unsigned long long) || FORM_IS_((v) + 0, float) || FORM_IS_((v) + 0, double))
#else
#define FORM_CHECK_(cond, name, msg) 0
#define FORM_IS_(expr, type) 1
#define FORM_IS_ARRAY_(a) 1
#define FORM_IS_NUMBER_(v) 1
#endif
/* A pointer argument: its kind K, its member m, and a T * only. */
#define FORM_PTR_(K, m, p, T) \
    { FORM_ARG_##K, { .m = (p) }, \
      FORM_CHECK_(FORM_IS_(p, T *), FORM_##K##_needs_a_pointer_to_##T, "FORM_" #K " needs a pointer to " #T), 0 }

/* Values: an int (or what promotes to one), a double (or an integer). */
#define FORM_INT(v) \
    { FORM_ARG_INT, { .i = (v) }, \
      FORM_CHECK_(FORM_IS_((v) + 0, int) || FORM_IS_((v) + 0, unsigned), \
                  FORM_INT_needs_an_int_value, "FORM_INT needs an int value"), 0 }
#define FORM_DOUBLE(v) \
    { FORM_ARG_DOUBLE, { .d = (v) }, \
      FORM_CHECK_(FORM_IS_NUMBER_(v), \
                  FORM_DOUBLE_needs_a_number, "FORM_DOUBLE needs a number"), 0 }
#define FORM_INT_P(p)      FORM_PTR_(INT_P, ip, p, int)
#define FORM_LONG_P(p)     FORM_PTR_(LONG_P, lp, p, long)
#define FORM_UINT_P(p)     FORM_PTR_(UINT_P, up, p, unsigned)
#define FORM_FLOAT_P(p)    FORM_PTR_(FLOAT_P, fp, p, float)
#define FORM_DOUBLE_P(p)   FORM_PTR_(DOUBLE_P, dp, p, double)
#define FORM_CHARS_SIZE_(a) \
    (sizeof(a) + FORM_CHECK_(FORM_IS_ARRAY_(a), FORM_CHARS_needs_a_char_array_not_a_pointer, \
                             "FORM_CHARS needs a char array, not a pointer") \
               + FORM_CHECK_(!FORM_IS_ARRAY_(a) || FORM_IS_(&(a)[0], char *), \
                             FORM_CHARS_needs_an_array_of_char, "FORM_CHARS needs an array of char"))
#define FORM_CHARS(a) { FORM_ARG_CHARS, { .cp = (a) }, FORM_CHARS_SIZE_(a), 0 }
/* The same array, its leading blanks part of the value (FORM_KEEP_BLANKS). */
#define FORM_CHARS_KEEP(a) { FORM_ARG_CHARS, { .cp = (a) }, FORM_CHARS_SIZE_(a), FORM_KEEP_BLANKS }
#define FORM_CHARS_N(p, n) { FORM_ARG_CHARS, { .cp = (p) }, (n), 0 }
#define FORM_STR(s) \
    { FORM_ARG_CSTR, { .cs = (s) }, \
      FORM_CHECK_(FORM_IS_((s) + 0, const char *) || FORM_IS_((s) + 0, char *), \
                  FORM_STR_needs_a_string, "FORM_STR needs a string"), 0 }
#define FORM_NARGS(args)   (sizeof(args) / sizeof((args)[0]))
#endif

#ifdef __cplusplus
// putform_from(field, drawmode, noesc, edit, template, args...): putform()
// with the cursor first on input field `field` (see putforma_from).
template <class... A>
int putform_from(int field, int drawmode, int noesc, int edit, const char *tmpl, A &&...args)
{
    if constexpr (sizeof...(A) == 0) {
        form_args ap{nullptr, 0, 0};
        return putformv_from(field, drawmode, noesc, edit, tmpl, &ap);
    } else {
        const form_arg v[] = {form_arg(args)...};
        form_args ap{v, sizeof...(A), 0};
        return putformv_from(field, drawmode, noesc, edit, tmpl, &ap);
    }
}

// putform(drawmode, noesc, edit, template, args...): called as in C; each
// argument is checked against the specifier that takes it.
template <class... A>
int putform(int drawmode, int noesc, int edit, const char *tmpl, A &&...args)
{
    return putform_from(0, drawmode, noesc, edit, tmpl, static_cast<A &&>(args)...);
}
#endif

#endif
