// SPDX-License-Identifier: MIT
// form_priv.h - the forms library's own header, never installed: the short
// names its sources and tests use for the public constants, the field
// records, and every internal routine.
#ifndef FORM_FORM_PRIV_H
#define FORM_FORM_PRIV_H

#include "form/form.h"

#include <cctype>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <termios.h>

// Everything here is the library's own: in a namespace of its own, so that
// no name can meet one a program defines for itself.
namespace vornform {

// ---------------------------------------------------------------- terminal

enum {
    A_BLINK = FORM_A_BLINK,
    A_BOLD = FORM_A_BOLD,
    A_REVERSE = FORM_A_REVERSE,
    A_UNDERLINE = FORM_A_UNDERLINE
};

enum { FM_NOSIG = FORM_NOSIG, FM_REOPEN = FORM_REOPEN, FM_SIGDFL = FORM_SIGDFL };

enum {
    FM_ACCEPT = FORM_ACCEPT, FM_ACCEPT_TAB = FORM_ACCEPT_TAB,
    FM_CANCEL = FORM_CANCEL, FM_HOME = FORM_HOME
};

void form_sig_handler(int sig);

// What the layer knows of the screen: where the cursor is, which rows are
// blank, which attributes are in force and which the next text wants.
struct term_model_t {
    bool known;            // row and col hold the cursor's place
    int row, col;          // 1-based
    int blank_row;         // every row from this one on is blank; 0: none known
    int tail_row;          // and this row from tail_col on; 0: none known
    int tail_col;
    int attr_sent;         // the attribute bits in force; -1: not known
    int attr_want;         // what term_attr asked for the text that follows
};

// The cursor addresses made so far (writeterm.cpp). What they are made
// from: `cm` (by content, as another entry may be loaded into the same
// area) and the strings tgoto may append to a termcap-style address (BC
// and UP, which tgetent sets).
// The usual terminfo address, e.g. "\E[%i%p1%d;%p2%dH", is read once into
// pieces: text, "%%", "%i" before any parameter, and the row (%p1) or
// column (%p2) in decimal (%d); any other is asked of tgoto once per
// position, and the answer kept (key 0 is a free slot; an answer too long
// for text is not kept).
struct term_addr_piece_t {
    uint8_t off, len;      // text: bytes of cm
    uint8_t what;          // TEXT, ROW or COL
};
struct term_addr_compiled_t {
    bool ok;
    bool delay;            // "$<" in it: sent through tputs
    int inc;               // %i: both numbers count from 1
    int n;
    size_t text_len;       // the bytes of its text pieces: the address is they and the numbers
    term_addr_piece_t piece[16];
};
struct term_addr_kept_t {
    uint32_t key;          // row and column, each plus 1, in 16 bits
    uint8_t len;
    bool delay;            // "$<" in it: sent through tputs
    char text[26];
};
// Enough for every position a screen of forms moves to; a full table keeps
// what it has and the rest go through tgoto each time.
enum { TERM_ADDR_BITS = 8 };
struct term_addresses_t {
    char cm[64];
    const char *bc, *up;
    term_addr_compiled_t compiled;
    term_addr_kept_t kept[1u << TERM_ADDR_BITS];
    unsigned nkept;
};

// The terminal layer's state, in one object: the settings it switches
// between, the modes it has switched on, the job-control events noted by
// its handlers, and the strings it sends beyond fm's, in an area of their
// own (empty when the entry lacks them).
struct form_term_t {
    termios user_setup;        // from before form mode was first entered
    termios form_setup;        // form mode, applied again on a continue
    bool in_form;              // form mode entered (a failed uiSetForm undoes it)
    bool job_handlers;         // SIGTSTP, SIGCONT, SIGWINCH are the layer's
    bool sig_default;          // FORM_SIGDFL
    bool alt_screen;           // `ti` sent, `te` not yet
    bool keypad_on;            // `ks` sent, `ke` not yet
    volatile sig_atomic_t ev_tstp, ev_cont, ev_winch;
    char *ti, *te;             // alternate screen on, off
    char *ks, *ke;             // keypad transmit on, off
    char *cr, *down, *up, *left;                 // one step (cr, do, up, le)
    char *down_n, *up_n, *right_n, *left_n;      // n steps (DO, UP, RI, LE)
    char *erase_n, *repeat;                      // ec, rp
    char *vs, *ve;                               // cursor very visible, normal
    bool move_safe;            // `ms`: attributes may stay on across a move
    term_model_t model;
    term_addresses_t addresses;
    char area[512];
};
extern form_term_t form_term;

// The entry TERM names, into fm and form_term: initform's loading, which
// tests also use without a terminal. A failure ends the process as a
// start-up failure does.
void form_load_entry();

// The strings of form_term that initform loads, with their termcap names.
struct term_cap_t {
    const char *id;
    char *form_term_t::*slot;
    int16_t place;         // in the entry's table of standard strings; -1: an extended one
};
extern const term_cap_t term_caps[];
extern const size_t term_ncaps;

// The first line of every routine that needs the terminal (putformv,
// getKchar): without a loaded capability table (initform not called) it
// says so on standard error, naming `who`, and ends with status 255.
void form_need_init(const char *who);

// The capability slots of fm_t in the order initform loads them, with their
// termcap names: the one list of them, also for whatever fills fm without
// a terminal entry (the tests, the fuzz harness).
struct fm_cap_t {
    const char *id;        // termcap name
    char *fm_t::*slot;
    const char *missing;   // start-up message when required, else null
    bool arrow;            // ESC O is rewritten to ESC [
    int16_t place;         // in the entry's table of standard strings; -1: an extended one
};
extern const fm_cap_t fm_caps[];
extern const size_t fm_ncaps;

// ---------------------------------------------------------------- screen model
//
// The primitives that keep form_term.model: each sends only what changes
// the screen. Rows and columns are 1-based. Output goes into standard
// output's buffer, as everywhere in the layer.

// The cursor to (row, col): nothing when it is known to be there; else the
// cheapest of the cursor address and the relative moves the entry offers
// (cr, do/up, nd/le, DO/UP/RI/LE; none with a delay), counted in bytes. On
// a terminal without `ms` the attributes are switched off first (they come
// back with the next text).
void term_move(int row, int col);
// The attributes (A_ bits) for the text that follows; nothing is sent
// until text or blanks are written, so a change between two moves, or one
// undone before any text, costs nothing.
void term_attr(int mode);
// Sends what term_attr asked for, where it differs from what is in force:
// `me` and every bit again when a bit goes off, else only the bits added.
void term_attr_apply();
// n bytes of text that fill `cells` cells, in the attributes asked for;
// the cursor advances by the cells (past column 80 its place is unknown).
void term_text(const char *s, size_t n, int cells);
// The same, each byte one cell, as it is: its blanks go out as spaces.
void term_chars(const char *s, size_t n);
// n blank cells in the attributes asked for, the cursor after them: only a
// move over cells known blank (plain); else the cheapest of spaces, `rp`,
// and (plain only: an erased cell has no attributes) `ec` and a move.
void term_blanks(int n);
// The step strings of the entry (cr, do, up, nd, le and DO, UP, RI, LE)
// are new: what the move search knows of them is forgotten.
void term_steps_reset();
// `cl`: the whole screen blank, the cursor at 1,1.
void term_clear();
// `ce` and `cd`, unless the cursor's row is known blank on to the end;
// after `cd` the rows below (and the cursor's, from column 1) are.
void term_clear_eol();
void term_clear_eos();
// Is the whole row known blank?
bool term_row_blank(int row);
// Forget the cursor's place and every blank row: after output written
// around the model (stdio), after a suspend, after move_to.
void term_unknown();

// The cursor address of a 1-based position, always sent (for callers that
// write with stdio after it: the model then knows nothing of the place).
void move_to(int row, int col);

// ---------------------------------------------------------------- keys

enum {
    K_UP = FORM_K_UP, K_DOWN = FORM_K_DOWN, K_RIGHT = FORM_K_RIGHT, K_LEFT = FORM_K_LEFT,
    K_F1 = FORM_K_F1, K_F2 = FORM_K_F2, K_F3 = FORM_K_F3, K_F4 = FORM_K_F4,
    K_HOME = FORM_K_HOME, K_PGUP = FORM_K_PGUP, K_PGDN = FORM_K_PGDN,
    K_HELP = FORM_K_HELP, K_CLEAR = FORM_K_CLEAR,
    K_DELETE = FORM_K_DELETE, K_BTAB = FORM_K_BTAB, K_END = FORM_K_END,
    K_REPAINT = FORM_K_REPAINT, K_INSERT = FORM_K_INSERT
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
    char *text;          // in the node's own allocation, after it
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
    int32_t item_whole;  // a list item is shown whole (the space bar steps on from it)
    int32_t nchoice;
    int32_t blank_item;  // an item begins with a blank (the space bar may match it)
    choice_t *choices;
    choice_t *curchoice;
    char suffix[12];
    size_t vsize;        // bytes of a text variable: its size as the call showed it, else width + 1
    int32_t span;        // a field that scrolls: the columns of its text (more than width); else 0
    int32_t scroll;      // the first column of the text shown
    int32_t keep_blanks; // a text's leading blanks are part of its value (FORM_KEEP_BLANKS)
    char buf[];          // fld_bufsize(widest) bytes, part of the record's allocation
};

// The text buffer: room for the field's columns (its width, or the span
// of a field that scrolls) in cells of the longest
// character (MB_CELL_MAX bytes, see mbchar), 23 bytes of slack (a formatted
// value or a choice text may run past the width) and the NUL. fieldef
// allocates it for the widest the field can become, so at whatever width
// the field has now, buf holds fld_textmax() bytes and the NUL.
// FLD_MAX_WIDTH is the widest field: the screen's width.
enum { FLD_SLACK = 23, MB_CELL_MAX = 4, FLD_MAX_WIDTH = 80 };
constexpr size_t fld_bufsize(int widest)
{
    return static_cast<size_t>(widest) * MB_CELL_MAX + FLD_SLACK + 1;
}
// The columns of a field's text: its width, or the span of one that scrolls.
inline int fld_cols(const fld_t *f)
{
    return f->span > f->width ? f->span : f->width;
}
inline int fld_textmax(const fld_t *f)
{
    return fld_cols(f) * MB_CELL_MAX + FLD_SLACK;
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

// ---------------------------------------------------------------- the form model
//
// What the scanner builds of a template (form_model): besides the input
// fields' records, everything else the screen shows, as paint items in
// template order; the painter (paint) draws them. A repaint draws the
// items again: it parses nothing and takes no argument.

enum paint_kind {
    PAINT_TEXT,            // literal text (not drawn in drawmode 2)
    PAINT_READONLY,        // a read-only field's text
    PAINT_READONLY_ITEM,   // a read-only choice: its item between brackets
    PAINT_FIELD,           // an input field, with its text as it is now
    PAINT_LINE_MARK,       // "^S" or "~S": `WS` or `WE` at a line's start
    PAINT_NOTE,            // a report for the status line found while building
};

struct paint_item {
    paint_item *next;
    paint_kind kind;
    int row, col;          // where it starts (a note: the field it comes back to)
    int attr;              // the attributes of its text
    bool placed;           // a position directive comes before it: the cursor goes there first
    bool mark_on;          // PAINT_LINE_MARK: "^S" (else "~S")
    const fld_t *field;    // PAINT_FIELD
    int cells;             // the terminal cells of text
    bool controls;         // a control byte in text: it goes around the screen model
    char text[];           // the bytes drawn, NUL-terminated (none for a field)
};

// Where the painter is in a walk over the items: the drawmode, and whether
// the move to the next item's place is still owed (text drawmode 2 skips).
struct painter_t {
    int drawmode;
    bool move_owed;
};

struct paint_chunk;
struct fldlist_t {
    fld_t *first;
    fld_t *last;
    paint_item *items = nullptr;       // the paint items, in template order
    paint_item *items_last = nullptr;
    int drawmode = 0;                  // how the scanner drew it
    bool placed_next = false;          // a position directive waits for the next item
    painter_t *live = nullptr;         // while scanning: each item is drawn as it is added
    paint_chunk *chunks = nullptr;     // the memory the items are in (form_model)
};

// The items (form_model). Each adds one, copying n bytes of text; while
// the list has a live painter, the item is drawn at once. model_text
// returns the text's cells.
int model_text(fldlist_t *list, paint_kind kind, int row, int col, int attr,
                const char *text, size_t n);
void model_field(fldlist_t *list, const fld_t *f);
void model_line_mark(fldlist_t *list, int row, int col, bool on);
// A report for the status line, as logError words it (with the system's
// text for err when that is not 0); the painter comes back to row, col.
void model_note(fldlist_t *list, int row, int col, int err, const char *format, ...)
    __attribute__((format(printf, 5, 6)));
// Frees the paint items (fldrelease).
void model_release(fldlist_t *list);

// The painter (paint): one item where a walk has come to; every item of
// the list, as a repaint does.
void paint_item_at(painter_t &p, const paint_item &it);
void paint_form(const fldlist_t *list);

struct scanflags_t {
    unsigned nopos : 1;
    unsigned roonly : 1;
};

// ---------------------------------------------------------------- types

// What the specifier told fieldef, for a type's initial text.
struct field_init {
    int preset, mingiven, maxgiven;
    size_t vsize;          // bytes of the caller's array, 0 when not visible
};

// How a type is bounded and typed into.
enum type_kind {
    TK_TEXT,               // no bounds
    TK_INTEGER,            // signed 32-bit bounds, in lmin and lmax
    TK_HEX,                // unsigned 32-bit bounds, their bit patterns in lmin and lmax
    TK_REAL,               // bounds in dmin and dmax; needs a precision
    TK_LIST_MASK,          // a list whose bound is a mask of its items (lmin, lmax)
    TK_LIST,               // a list without bounds
};

// One field type (types). `letter` ends the specifier: a type letter, or
// the closing bracket of a list, whose items follow `opener`.
struct field_type {
    int code;                       // F_...
    char letter;
    char opener;                    // '[', '{', '('; 0 for a letter type
    form_arg::kind_t var;           // the variable; CHARS: the text and its NUL
    type_kind kind;
    bool (*accepts)(int ch);        // a typed ASCII byte taken; null: a list decides
    const char *bad_char;           // a byte refused; null: the list's choices are shown
    void (*init)(const field_init &in, fld_t *rec);
    int (*check)(fld_t *f, int store);
    void (*blank)(fld_t *f);        // the no-value marker of a blank optional field
    const char *ro_flags;           // read-only: the flags its format may hold; null: none
    const char *ro_conv;            // read-only: the printf conversion
};
const field_type *type_of(int code);
// The record a type letter, a closing or an opening bracket belongs to.
const field_type *type_by_letter(char c);
// Every type letter and bracket; the same after "<>" (the option characters).
const char *type_letters();
const char *option_letters();
inline bool is_number(const field_type *t)
{
    return t->kind == TK_INTEGER || t->kind == TK_HEX || t->kind == TK_REAL;
}

// The scanners' own byte tests, so that a form's start and its keys run no
// routine of the C library that they need not: each one the program runs
// brings pages of the library into its memory (the loader maps them in
// blocks). span_to(s, stops) is the length of the start of s without a byte
// of stops, as strcspn has it (a set of bytes made once where it can be);
// ascii_space the blanks of isspace in ASCII, the same in every locale.
struct byte_set {
    uint64_t bits[4] = {1, 0, 0, 0};   // the NUL: every scan ends at it
    constexpr explicit byte_set(const char *s)
    {
        for (; *s != '\0'; s++) {
            const unsigned char c = static_cast<unsigned char>(*s);
            bits[c >> 6] |= uint64_t{1} << (c & 63);
        }
    }
    constexpr bool has(char ch) const
    {
        const unsigned char c = static_cast<unsigned char>(ch);
        return (bits[c >> 6] >> (c & 63)) & 1;
    }
};
inline size_t span_to(const char *s, const byte_set &stops)
{
    size_t n = 0;
    while (!stops.has(s[n]))
        n++;
    return n;
}
inline size_t span_to(const char *s, const char *stops)
{
    return span_to(s, byte_set(stops));
}
// type_letters() and option_letters() as sets, for span_to.
const byte_set &type_letter_set();
const byte_set &option_letter_set();
inline bool ascii_space(unsigned char b)
{
    return b == ' ' || (b >= '\t' && b <= '\r');
}
// isspace in the locale, asked of the library only above ASCII.
inline bool locale_space(unsigned char b)
{
    return b < 0x80 ? ascii_space(b) : isspace(b) != 0;
}

// The initial text by type (fieldef).
void init_string(const field_init &in, fld_t *rec);
void init_integer(const field_init &in, fld_t *rec);
void init_hex(const field_init &in, fld_t *rec);
void init_real(const field_init &in, fld_t *rec);
void init_choice(const field_init &in, fld_t *rec);
void init_dir(const field_init &in, fld_t *rec);
void init_open(const field_init &in, fld_t *rec);
// The check and store by type (valid_field).
int valid_string(fld_t *f, int store);
int valid_number(fld_t *f, int store);
int valid_choice(fld_t *f, int store);
int valid_dir(fld_t *f, int store);
int valid_open(fld_t *f, int store);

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
// the hook (if any) is called, the terminal given back (uiSetNorm), then
// abort() (how = FORM_ABORT) or exit(-1) (how = FORM_EXIT, whose exit hook
// runs uiSetNorm once more). The fuzz harness installs a hook that unwinds.
[[noreturn]] void form_fatal(int how);
// A template error: the message, formatted as printf does (at most 511
// bytes), on standard output after the terminal is given back (before it
// when a hook is installed, which is called with it in the stream), then
// the end of form_fatal.
[[noreturn]] void form_error(int how, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

// What fieldef does after each getfspec call: take the variable and stop,
// go on, or take one '$' bound argument into the record and go on.
enum fspec_step {
    FSPEC_TYPE,              // the type letter or closing bracket was read
    FSPEC_NEXT,              // an option was read
    FSPEC_MAX_INT,           // an int into lmax
    FSPEC_MIN_INT,           // an int into lmin
    FSPEC_MAX_REAL,          // a double into dmax
    FSPEC_MIN_REAL,          // a double into dmin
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
const char *getfspec(fldlist_t *list, const char *spec, const char *pos, fld_t *rec,
                     int *mingiven, int *maxgiven, int *code);
int argvalue(const char **p);
char *next_choice(const char **p, int *len);
int listlen(const char *p);
int frmPeekAhead(const char **p, const char *want, const char *stop);
char *to_caps(char *s);
// A read-only field at row, *col: its text added to the list, *col past it.
const char *readonly(fldlist_t *list, const char *spec, int row, int *col, int attr,
                     form_args *ap);
void blankpad(char *str, int size);
// Blanks after the text of str up to `cells` cells, no further than cap
// bytes (str has room for cap and the NUL).
void pad_cells(char *str, size_t cap, int cells);

// ---------------------------------------------------------------- forms

// The key loop of one form, the cursor first on input field `start` (from
// 0; one that is not there means the first).
int forminput(fldlist_t *list, int start, int noesc, int edit);
// Paints the whole form again (paint_form: literal text, attributes, every
// field's current value; the banner of the running putform) and puts the
// cursor at row, col in field cur.
void form_repaint(const fldlist_t *list, const fld_t *cur, int row, int col);
void fldrelease(fldlist_t *list);
int valid_field(fld_t *fld, int store);
void badmin_int(fld_t *fld);
void badmax_int(fld_t *fld);
void badmin_float(fld_t *fld);
void badmax_float(fld_t *fld);
void fbadchar(fld_t *f, int offset);
void fbadlist(fld_t *f);

// ---------------------------------------------------------------- field text

// The cells of a field's text (field_text). A cell is one column of the
// text; a character of one or more bytes (mbchar) fills one cell or two (a
// wide one). The cell operations keep the text a whole number of
// characters within the buffer and echo what they change where the field
// shows its text. A field scrolls where its variable holds more bytes than
// its cells could at their widest (fld_scroll_cols): its text is then
// `span` columns, of which the field shows `width` from `scroll` on, with
// '<' and '>' in its first and last cell where there is more that way.

// The bytes of `buf` that may hold text: all but the last, which stays a NUL.
size_t buf_room(const fld_t *f);
// The byte offset of a cell of f's text.
size_t cell_at(const fld_t *f, int cell);
// Does the cell hold the single byte c? The character of n bytes at ch?
bool cell_is(const fld_t *f, int cell, char c);
bool cell_holds(const fld_t *f, int cell, const char *ch, size_t n);
// Puts the n bytes at ch in place of the cell (and, for a wide character,
// the next), moving the rest of the text along; a wide character it covers
// half of leaves a blank in its other half. False, and nothing changed,
// when it would not fit.
bool set_cell(fld_t *f, int cell, const char *ch, size_t n);

// The columns the text of a field with this width and variable size
// scrolls over; 0 when it does not scroll.
int fld_scroll_cols(int type, int width, size_t vsize);
// A field that scrolls gets its whole text: the caller's value (preset),
// from its first non-blank, then blanks to its span.
void scroll_text_init(fld_t *f, int preset);
// The text cell under screen column col, and the screen column of a cell.
int cell_of(const fld_t *f, int col);
int column_of(const fld_t *f, int cell);
// The cells the field shows, where the terminal's cursor is: its text (not
// a hidden field's) with blanks as the fill, the scroll signs, fill after
// the text. The one place a field's visible cells are drawn.
void show_cells(const fld_t *f);
// The same at the field's place; the cursor is then after it.
void show_field(const fld_t *f);

// The bytes of the caller's text variable: its size as the call showed it,
// else the width and the NUL.
size_t fld_vsize(const fld_t *f);
// What of a field's text its variable receives, as bytes [first, end) of
// buf: of the first `width` cells, a text field's from the first to the
// last that is not blank, an open list's first word.
struct text_span {
    size_t first, end;
};
text_span stored_span(const fld_t *f);
// The stored part into v (size bytes with the NUL), never cutting a
// character; returns the cells copied, *bytes the bytes.
int stored_copy(const fld_t *f, char *v, size_t size, size_t *bytes);
// Would the value still fit the caller's variable with the n bytes at ch in
// the cell (and, with `cut`, the rest of its word blanked)?
bool value_fits(const fld_t *f, int cell, const char *ch, size_t n, bool cut);

// Screen column `column` of f: the n bytes at ch stored and echoed; the
// column the cursor is on after it. With `insert` the rest of the text
// moves right (refused when it would push a character out).
int fieldchars(fld_t *f, const char *ch, size_t n, int column, bool insert = false);
// Does a character of `cols` columns fit at screen column col: on the
// field's cells, and, inserted, without pushing a character out?
bool fits_at(const fld_t *f, int col, int cols, bool insert);
// Would the value fit the variable with the n bytes at ch inserted at the cell?
bool insert_fits(const fld_t *f, int cell, const char *ch, size_t n);
// The character before screen column col (a wide one begins two columns
// back): its first cell, or -1.
int cell_before(const fld_t *f, int col);
// The character at cell replaced by the n bytes at ch (of the same
// columns), echoed; the cursor put back at column col.
void replace_char(fld_t *f, int cell, const char *ch, size_t n, int col);
// The cursor moved inside a field: one character right or left, to the end
// of the text or its start; false (nothing moved) at the field's edge.
bool cursor_right(fld_t *f, int *col);
bool cursor_left(fld_t *f, int *col);
void cursor_end(fld_t *f, int *col);
void cursor_start(fld_t *f, int *col);
int fieldchar(fld_t *f, int ch, int column);
// The whole text replaced (cut to the buffer between characters) and shown.
void fieldstring(fld_t *f, const char *text);
// The character at screen column col blanked (with `close`: taken out, the
// rest moving left); the cursor stays.
void erase_cell(fld_t *f, int col, bool close = false);
// Backspace: the character before the cursor blanked (the last cell itself
// when it holds a character), or taken out with `close`; the bell at the
// first cell.
void erase_back(fld_t *f, int *col, bool close = false);
// Every cell blanked (a list's as its fill), the cursor on the first.
void clear_field(fld_t *f, int *col);
// Every cell shown as the fill character, the text left; the cursor on the
// first cell.
void paint_fill(const fld_t *f);
// A list's text blanked to its fill and shown so.
void blank_list(fld_t *f);

// ---------------------------------------------------------------- lists

// Matches the typed prefix (the text before cell `offset`, then the n bytes
// at ch) against f's items: 1 when one or more begin with it, `unique` set
// when exactly one does and *cur then that item. Reads no key and writes
// nothing to the terminal.
int islistentry(fld_t *f, const char *ch, size_t n, int offset, int *unique, choice_t **cur);
// A character typed into a field of a list kind.
void list_key(fld_t *f, const char *ch, size_t n, int *row, int *col);
// A key a choice or directory list cannot take: the choices listed, the
// field blanked, the cursor at its first cell.
void refuse_list_key(fld_t *f, int *row, int *col);
// The text "Valid choices: " lists: items and ", " until the total passes
// 139 cells, unprintable bytes as '?', the bell in place of the last ", ".
void choices_text(const fld_t *f, char *out, size_t size);

// ---------------------------------------------------------------- messages

// The one way the editor writes the status line: the display attributes
// off, the message (formatted as printf does) and the rest of the line
// cleared, so it replaces whatever was there.
void status_message(const char *format, ...) __attribute__((format(printf, 1, 2)));
// A message about field f; its attributes on again and the cursor back at
// column col of its row.
void field_message(const fld_t *f, int col, const char *msg);
// A character refused because the value would no longer fit.
void no_room(const fld_t *f, int col);
// A combining mark refused: no character composes with it.
void no_composite(const fld_t *f, int col);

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
// The bytes of the character s begins (one that fills one or two cells),
// looking at no more than n bytes; 0 when s does not begin one.
int mb_char_len(const char *s, size_t n);
// A text as cells (columns): the byte offset of the character that covers
// column `col` (no further than cap), *start its first column; the same
// without the start; the bytes and the columns of the cell at s; the
// columns of n bytes.
size_t mb_col_offset(const char *s, size_t cap, int col, int *start);
size_t mb_cell_offset(const char *s, size_t cap, int cell);
size_t mb_cell_bytes(const char *s, size_t cap);
int mb_cell_cols(const char *s, size_t cap);
int mb_cells(const char *s, size_t n);
// UTF-8: is the complete sequence of n bytes a combining mark (nonspacing
// or enclosing)? Its canonical composite with the base character before
// it, into out (MB_CELL_MAX bytes): its bytes, 0 when there is none.
bool mb_is_mark(const char *s, size_t n);
size_t mb_compose(const char *base, size_t bn, const char *mark, size_t mn, char *out);
// The upper case of the character of n bytes at s, by the locale's rules,
// into out (MB_CELL_MAX bytes): its bytes; the character itself where it
// has none of the same cells.
size_t mb_upper(const char *s, size_t n, char *out);
// Puts the cells of a text (up to n bytes or its NUL) as shown, blanks as
// `fill` when that is not 0, through the screen model (term_text); returns
// the cells put.
int mb_put(const char *s, size_t n, int fill);
// The leading run of cells of a text (up to n bytes) that mb_put shows as
// themselves, one byte each, put as they are (term_chars); their count.
size_t mb_put_plain(const char *s, size_t n, int fill);

}  // namespace vornform

// The library's sources and tests use the names as they are.
using namespace vornform;

#endif
