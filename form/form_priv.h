// SPDX-License-Identifier: MIT
// form_priv.h - the forms library's own header, never installed: the short
// names its sources and tests use for the public constants, the field
// records, and every internal routine.
#ifndef FORM_FORM_PRIV_H
#define FORM_FORM_PRIV_H

#include "form/form.h"

#include <csignal>
#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------- terminal

enum {
    A_BLINK = FORM_A_BLINK,
    A_BOLD = FORM_A_BOLD,
    A_REVERSE = FORM_A_REVERSE,
    A_UNDERLINE = FORM_A_UNDERLINE
};

enum { FM_NOSIG = FORM_NOSIG, FM_REOPEN = FORM_REOPEN };

void form_sig_handler(int sig);

// The capability slots of fm_t in the order initform loads them, with their
// termcap names: the one list of them, also for whatever fills fm without
// a terminal entry (the tests, the fuzz harness).
struct fm_cap_t {
    const char *id;        // termcap name
    char *fm_t::*slot;
    const char *missing;   // start-up message when required, else null
    bool arrow;            // ESC O is rewritten to ESC [
};
extern const fm_cap_t fm_caps[];
extern const size_t fm_ncaps;

// Sends the cursor to a 1-based screen position.
void move_to(int row, int col);

// ---------------------------------------------------------------- keys

enum {
    K_UP = FORM_K_UP, K_DOWN = FORM_K_DOWN, K_RIGHT = FORM_K_RIGHT, K_LEFT = FORM_K_LEFT,
    K_F1 = FORM_K_F1, K_F2 = FORM_K_F2, K_F3 = FORM_K_F3, K_F4 = FORM_K_F4,
    K_HOME = FORM_K_HOME, K_PGUP = FORM_K_PGUP, K_PGDN = FORM_K_PGDN,
    K_HELP = FORM_K_HELP, K_CLEAR = FORM_K_CLEAR,
    K_DELETE = FORM_K_DELETE, K_BTAB = FORM_K_BTAB, K_END = FORM_K_END,
    K_REPAINT = FORM_K_REPAINT
};

int getKchar_cnt();
// The next key without flushing standard output first, read without a
// wait when it is already there: for the bytes of a character after its
// first (the field editor), so that it costs one write and no wait.
int getKchar_more();
// A form's key loop holds, from its start to its end, what getKchar
// otherwise asks the system for at every byte (the signal mask of its
// waits and whether a read of the terminal returns at once): nothing in
// the loop changes either.
void getKchar_hold(bool hold);
// True when the key getKchar returned last came from a bracketed paste
// (its line ends arrive as K_DOWN, as do those typed ahead of the wait).
bool getKchar_pasted();

// Job control and window size. The handlers only note what happened; the
// work is done where getKchar waits.
bool form_events_pending();
// Acts on what was noted: suspends (terminal given back, process stopped,
// form mode again once continued) or re-enters form mode after a continue.
// True when the screen must be painted again.
bool form_take_events();
// The form needs 80 columns and 24 lines; a size the terminal does not
// report counts as large enough. The size found is stored either way.
bool form_size_ok(int *rows, int *cols);
// The one line shown instead of the form on a terminal too small for it.
void form_show_small(int rows, int cols);
// Bracketed paste: the entry has all four strings.
bool form_paste_able();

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
    size_t vsize;        // bytes of a text variable: its size as the call showed it, else width + 1
    char buf[];          // fld_bufsize(widest) bytes, part of the record's allocation
};

// The text buffer: room for the field's width in cells of the longest
// character (MB_CELL_MAX bytes, see mbchar), 23 bytes of slack (a formatted
// value or a choice text may run past the width) and the NUL. fieldef
// allocates it for the widest the field can become, so at whatever width
// the field has now, buf holds fld_textmax() bytes and the NUL.
enum { FLD_SLACK = 23, MB_CELL_MAX = 4 };
constexpr size_t fld_bufsize(int widest)
{
    return static_cast<size_t>(widest) * MB_CELL_MAX + FLD_SLACK + 1;
}
inline int fld_textmax(const fld_t *f)
{
    return f->width * MB_CELL_MAX + FLD_SLACK;
}

// The list kinds: shown between brackets, always required, space-filled.
inline bool is_list(int type)
{
    return type == F_CHOICE || type == F_DIR || type == F_OPEN;
}
inline bool is_list(const fld_t *f)
{
    return is_list(f->type);
}

// A list item may be a file name: a byte that is no character of the
// locale's encoding is shown as '?', so a name cannot send control
// sequences (mbchar).
int mb_shown(int b);

struct fldlist_t {
    fld_t *first;
    fld_t *last;
};

struct scanflags_t {
    unsigned nopos : 1;
    unsigned roonly : 1;
};

// ---------------------------------------------------------------- arguments

// Take the next argument for the specifier at `spec`; a missing argument or
// one of the wrong kind is a template error naming the specifier. Each
// returns the argument it took, so no caller looks back at the cursor.
int arg_int(form_args *ap, const char *spec);
double arg_double(form_args *ap, const char *spec);          // also takes an int
const form_arg &arg_take(form_args *ap, const char *spec, form_arg::kind_t kind);
// Read-only %#s: either string kind (.cs, and .size when the call shows it).
const form_arg &arg_string(form_args *ap, const char *spec);
// A char array receiving `need` bytes: refused when the call can see it is smaller.
const form_arg &arg_chars(form_args *ap, const char *spec, size_t need);

// The one way a template error ends the program: standard output is flushed,
// the hook (if any) is called, then abort() (how = FORM_ABORT) or exit(-1)
// (how = FORM_EXIT). The fuzz harness installs a hook that unwinds instead.
[[noreturn]] void form_fatal(int how);
// A template error: the message, formatted as printf does, on standard
// output, then form_fatal(how).
[[noreturn]] void form_error(int how, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

// What fieldef does after each getfspec call: take the variable and stop,
// go on, or take one '$' bound argument into the record and go on.
enum fspec_step {
    FSPEC_TYPE = 0,          // the type letter or closing bracket was read
    FSPEC_NEXT = 1,          // an option was read
    FSPEC_DMAX_INT = 2,      // X, Y: an int into dmax
    FSPEC_LMAX = 4,          // d, x, [: an int into lmax
    FSPEC_LMIN = 5,          //          an int into lmin
    FSPEC_LMAX_LONG = 6,     // l: an int into lmax
    FSPEC_LMIN_LONG = 7,     //    an int into lmin
    FSPEC_DMAX_FLOAT = 8,    // f: a double into dmax
    FSPEC_DMIN_FLOAT = 9,    //    a double into dmin
    FSPEC_DMAX_DOUBLE = 10,  // F: a double into dmax
    FSPEC_DMIN_DOUBLE = 11,  //    a double into dmin
};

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
double pow_ten(int n);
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

int forminput(fldlist_t *list, int noesc, int edit);
// Paints the whole form of the running putform again (literal text,
// attributes, every field's current value, the banner) and puts the cursor
// at row, col in field cur. Outside putform only the fields are painted.
void form_repaint(const fldlist_t *list, const fld_t *cur, int row, int col);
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
// fieldchar for a character of n bytes (one cell).
int fieldchars(fld_t *f, const char *ch, size_t n, int column);

// ---------------------------------------------------------------- characters

// The encoding of the current locale, as the editor takes characters in it.
enum { MB_ASCII, MB_SINGLE, MB_UTF8 };
int mb_codeset();
// While held (a form's key loop, which sets no locale), mb_codeset gives
// the encoding it found when the hold began.
void mb_hold(bool hold);
// UTF-8: the bytes of the sequence a byte begins (1 for ASCII), 0 when it
// begins none; and whether it is a continuation byte.
int mb_seqlen(int lead);
bool mb_is_cont(int b);
// The bytes of the character s begins (one that fills exactly one cell),
// looking at no more than n bytes; 0 when s does not begin one.
int mb_char_len(const char *s, size_t n);
// A text as cells: the byte offset of cell `cell` (no further than cap),
// the bytes of the cell at s, and the cells in n bytes.
size_t mb_cell_offset(const char *s, size_t cap, int cell);
size_t mb_cell_bytes(const char *s, size_t cap);
int mb_cells(const char *s, size_t n);
// Puts the cells of a text (up to n bytes or its NUL) as shown, blanks as
// `fill` when that is not 0; returns the cells put.
int mb_put(const char *s, size_t n, int fill);

#endif
