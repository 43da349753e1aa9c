// form.h - the forms library: one template string paints a whole screen,
// typed input fields are edited and validated, and the accepted values are
// stored into the caller's variables.
//
// The terminal is driven through the termcap capability strings loaded into
// `fm` by initform(); all output goes through the buffered standard output
// stream and reaches the terminal when getKchar() flushes before each wait
// for a key.
#ifndef FORM_FORM_H
#define FORM_FORM_H

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------- terminal

// The capability table: 31 slots, never null once initform() has run (a
// missing capability is an empty string), followed by the area the strings
// are copied into.
struct fm_t {
    char *cl, *cd, *ce, *cm;
    char *kd, *kl, *kr, *ku;
    char *k1, *k2, *k3, *k4;
    char *kh, *kC;
    char *mb, *md, *mr, *me;
    char *nd, *se, *so, *ue, *us, *dl;
    char *CE, *CS, *WE, *WS;
    char *kN, *kP, *khlp;
    char area[1024];
};
extern fm_t fm;

// Attribute mode bits.
enum { A_BLINK = 1, A_BOLD = 2, A_REVERSE = 4, A_UNDERLINE = 8 };

// uiSetForm mode bits.
enum { FM_NOSIG = 1, FM_REOPEN = 2 };

void initform(int mode);
int uiSetForm(int mode);
void uiSetNorm();
void form_sig_handler(int sig);
void writeterm(const char *capability);
void reset_attr(int smode);
void logError(int err, const char *format, ...) __attribute__((format(printf, 2, 3)));

// SIGINT and SIGTERM are kept blocked while the program works and are let
// through only while it waits (for a key, or for a child process), so the
// handler's exit path never runs inside stdio. A program that waits for
// something else opens the window around that wait, with standard output
// flushed first.
void form_sig_window(bool open);

// ---------------------------------------------------------------- keys

enum {
    K_UP = 256, K_DOWN, K_RIGHT, K_LEFT,
    K_F1, K_F2, K_F3, K_F4,
    K_HOME = 265, K_PGUP, K_PGDN, K_HELP, K_CLEAR
};

int getKchar();
void ungetKchar(int c);
int getKchar_cnt();

// ---------------------------------------------------------------- records

// Field type codes.
enum {
    F_STRING = 1, F_INT, F_LONG, F_FLOAT, F_DOUBLE, F_HEX,
    F_CHOICE, F_DIR, F_OPEN
};

struct choice_t {
    char *text;
    int32_t index;
    int32_t mark;
    choice_t *next;
    choice_t *prev;
};

struct fld_t {
    fld_t *next;
    fld_t *prev;
    int32_t row;
    int32_t col;
    int32_t seq;
    int32_t fill;
    int32_t required;
    int32_t filled;
    int32_t echo;
    int32_t preset;
    int32_t width;
    int32_t prec;
    int32_t type;
    int32_t lmin;
    int32_t lmax;
    double dmin;
    double dmax;
    void *value;
    int32_t attr;
    int32_t listed;
    int32_t nchoice;
    choice_t *choices;
    choice_t *curchoice;
    char suffix[12];
    char buf[];          // width + 24 bytes, part of the record's allocation
};

struct fldlist_t {
    fld_t *first;
    fld_t *last;
};

struct scanflags_t {
    unsigned nopos : 1;
    unsigned roonly : 1;
};

// ---------------------------------------------------------------- arguments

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

// Take the next argument for the specifier at `spec`; a missing argument or
// one of the wrong kind is a template error naming the specifier.
int arg_int(form_args *ap, const char *spec);
double arg_double(form_args *ap, const char *spec);          // also takes an int
const form_arg &arg_take(form_args *ap, const char *spec, form_arg::kind_t kind);
const char *arg_string(form_args *ap, const char *spec);     // read-only %#s: either string kind
// A char array receiving `need` bytes: refused when the call can see it is smaller.
char *arg_chars(form_args *ap, const char *spec, size_t need);

// The one way a template error ends the program: standard output is flushed,
// then abort() (how = FORM_ABORT) or exit(-1) (how = FORM_EXIT). A fuzz
// harness may install a hook that unwinds instead; the hook must not return.
enum { FORM_ABORT = 0, FORM_EXIT = 1 };
[[noreturn]] void form_fatal(int how);
extern void (*form_fatal_hook)(int how);

// ---------------------------------------------------------------- templates

// The "%d" conversion of the template parsers without its undefined
// overflow: white space skipped, an optional sign, at least one digit; the
// value saturates at +-1000000, far beyond every bound it is checked against.
bool frm_read_int(const char *s, long long *out);

void scan_form(const char *tmpl, int drawmode, int *attr, int *row, int *col,
               fldlist_t *list, scanflags_t *sflags, form_args *ap);
const char *fieldef(fldlist_t *list, const char *spec, fld_t **newfld,
                    int row, int col, int attr, form_args *ap);
void blankfield(fld_t *rec);
int field_minint(int width);
int field_maxint(int width);
double field_minflt(int width, int prec);
double field_maxflt(int width, int prec);
const char *getfspec(const char *spec, const char *pos, fld_t *rec,
                     int *mingiven, int *maxgiven, int *code);
int argvalue(const char **p);
char *next_choice(const char **p, int *len);
int listlen(const char *p);
int frmPeekAhead(const char **p, const char *want, const char *stop);
char *to_caps(char *s);
const char *readonly(const char *spec, int attr, int *col, form_args *ap);
void blankpad(char *str, int size);

// ---------------------------------------------------------------- forms

int putformv(int drawmode, int noesc, int edit, const char *tmpl, form_args *ap);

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

int forminput(fldlist_t *list, int noesc, int edit);
void fldrelease(fldlist_t *list);
int valid_field(fld_t *fld, int store);
void badmin_int(fld_t *fld);
void badmax_int(fld_t *fld);
void badmin_float(fld_t *fld);
void badmax_float(fld_t *fld);
int fieldchar(fld_t *f, int ch, int column);
void fieldstring(fld_t *f, const char *text);
void fbadchar(fld_t *f, int offset);
void fbadlist(fld_t *f);

#endif
