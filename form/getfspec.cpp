// SPDX-License-Identifier: MIT
// getfspec - reads one option or the type of a field specifier: a bound
// '<' (maximum) or '>' (minimum), a choice list "[...]", an open list
// "(...)", a directory list "{...}", or the type letter or closing bracket
// that ends the specifier. The step code tells fieldef what to do next
// (take a '$' argument, go on, or take the variable's pointer).
//
// Lists are built here: every node is linked into the field's ring as soon
// as it is allocated, so the ring stays closed and `nchoice` exact at every
// moment a template error can end the program. A directory is read with
// opendir/readdir and closed before anything can end the program; a
// directory that cannot be opened, or yields no name, gives an empty list
// and a report the painter shows on the status line (form_model). Sends
// nothing.
//
// Template errors here end the program with exit status 255.
#include "form/form_priv.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dirent.h>

namespace vornform {

static const char STOP_CHARS[] = "%@;+-";

enum { PATH_MAX_LEN = 127, NAME_MAX_LEN = 127, SUFFIX_MAX_LEN = 11 };
// The items a selection mask can keep: one bit each.
enum { MASK_ITEMS = 32 };

// The specifier up to and with the character at `pos` is not one.
[[noreturn]] static void illegal(const char *spec, const char *pos)
{
    form_error(FORM_EXIT, "\ngetfspec - illegal specifier in field: %.*s\n",
               static_cast<int>(pos - spec) + 1, spec);
}

int argvalue(const char **p)
{
    if (**p != '$')
        return 0;
    (*p)++;
    return 1;
}

// Reads an unsigned decimal number the way "%ld" would (white space
// skipped, an optional '+'), without overflow: false when there are no
// digits or the value exceeds `limit`.
static bool read_bound(const char *s, unsigned long limit, unsigned long *out)
{
    while (*s == ' ' || (*s >= '\t' && *s <= '\r'))
        s++;
    if (*s == '+')
        s++;
    if (*s < '0' || *s > '9')
        return false;
    unsigned long v = 0;
    for (; *s >= '0' && *s <= '9'; s++) {
        v = v * 10 + static_cast<unsigned long>(*s - '0');
        if (v > limit)
            return false;
    }
    *out = v;
    return true;
}

// The step that takes a '$' bound's argument, by the kind it bounds.
static int dollar_step(type_kind kind, int is_max)
{
    if (kind == TK_REAL)
        return is_max ? FSPEC_MAX_REAL : FSPEC_MIN_REAL;
    return is_max ? FSPEC_MAX_INT : FSPEC_MIN_INT;
}

// A bound written as a number into the record; false when none can be read.
static bool literal_bound(const char *pos, type_kind kind, int is_max, fld_t *rec)
{
    if (kind == TK_REAL) {
        char *end;
        double d = strtod(pos, &end);
        if (end == pos)
            return false;
        *(is_max ? &rec->dmax : &rec->dmin) = d;
        return true;
    }
    // A hex bound is unsigned 32-bit, kept in the record's int32 as its bit
    // pattern; the others must fit a signed 32-bit value.
    unsigned long v;
    if (!read_bound(pos, kind == TK_HEX ? UINT32_MAX : INT32_MAX, &v))
        return false;
    *(is_max ? &rec->lmax : &rec->lmin) = static_cast<int32_t>(static_cast<uint32_t>(v));
    return true;
}

// One bound option: '<' (is_max) or '>' at *pos, a number or '$'. What it
// bounds is the type the specifier ends with.
static const char *bound(const char *spec, const char *pos, fld_t *rec, int is_max,
                         int *given, int *code)
{
    *given = 1;
    pos++;
    // The messages show the template from the '%' in the offset of the
    // bound's number plus 10 columns.
    const int width = static_cast<int>(pos - spec) + 10;
    const char *t = pos;
    if (!frmPeekAhead(&t, type_letters(), STOP_CHARS))
        form_error(FORM_EXIT, "\ngetfspec - field data type not found: %*s\n", width, spec);
    *code = FSPEC_NEXT;
    const field_type *type = type_by_letter(*t);
    switch (type->kind) {
    case TK_TEXT:
        form_error(FORM_EXIT,
                   is_max ? "\ngetfspec: string/barcode spec can't have max value: %*s\n"
                          : "\ngetfspec - string/barcode spec can't have min value: %*s\n",
                   width, spec);
    case TK_LIST:
        return pos + span_to(pos, option_letter_set());
    case TK_LIST_MASK:
        if (*t != type->opener)     // the closing bracket: no bound is read
            return pos + span_to(pos, option_letter_set());
        break;
    default:
        break;
    }
    if (argvalue(&pos)) {
        *code = dollar_step(type->kind, is_max);
        return pos;
    }
    if (!literal_bound(pos, type->kind, is_max, rec))
        form_error(FORM_EXIT,
                   is_max ? "\ngetfspec - illegal max specifier: %*s\n"
                          : "\ngetfspec - illegal min specifier: %*s\n",
                   width, spec);
    return pos + span_to(pos, option_letter_set());
}

// Appends a zero-filled node with room for a text of n bytes after it
// (one allocation for both), keeping the ring closed. The text is copied
// in; a list remembers whether an item begins with a blank, which the
// space bar then has to look for.
static choice_t *append_node(fld_t *rec, const char *text, size_t n)
{
    choice_t *c = static_cast<choice_t *>(calloc(1, sizeof(choice_t) + n + 1));
    if (!c)
        return nullptr;
    c->text = reinterpret_cast<char *>(c + 1);
    memcpy(c->text, text, n);
    if (n > 0 && text[0] == ' ')
        rec->blank_item = 1;
    if (!rec->choices) {
        c->next = c->prev = c;
        rec->choices = c;
    } else {
        choice_t *first = rec->choices, *last = first->prev;
        c->prev = last;
        c->next = first;
        last->next = c;
        first->prev = c;
    }
    rec->nchoice++;
    return c;
}

// "[...]" or "(...)": one node per item the mask keeps, text upper-cased.
static const char *item_list(const char *spec, const char *pos, fld_t *rec)
{
    const int32_t mask = rec->lmin ? rec->lmin : rec->lmax;
    rec->choices = nullptr;
    rec->nchoice = 0;
    pos++;
    int item = 0, kept = 0;
    if (*pos != ']' && *pos != ')') {
        for (;;) {
            int len;
            const char *text = next_choice(&pos, &len);
            bool keep = mask == 0 ||
                        (item < MASK_ITEMS && (static_cast<uint32_t>(mask) >> item & 1u));
            if (keep) {
                // The field shows a choice whole; one that cannot fit the
                // field's buffer (an explicit width far too small) is refused.
                if (len > fld_textmax(rec))
                    form_error(FORM_EXIT, "\ngetfspec - list item longer than the field: %s\n",
                               spec);
                choice_t *c = append_node(rec, text, static_cast<size_t>(len));
                if (!c)
                    form_error(FORM_EXIT, "\ngetfspec - Cannot allocate choice record\n");
                c->index = rec->lmin ? kept : item;
                kept++;
                to_caps(c->text);
            }
            item++;
            if (*pos != ',')
                break;
            pos++;
        }
    }
    // A list field must offer something: an empty ring cannot be closed.
    if (rec->nchoice == 0)
        form_error(FORM_EXIT, "\ngetfspec - list field has no items: %s\n", spec);
    rec->curchoice = rec->choices->prev;
    rec->type = F_CHOICE;    // provisional: the closing bracket decides
    return pos;
}

// The directory of a "{...}" list and the suffix after its '*'.
struct dir_pattern {
    char path[PATH_MAX_LEN + 1] = "";
    bool here = false;      // a '*' with nothing before it: "{*.ps}"
};

// "{$NAME...": the variable's value starts the path.
static const char *dir_variable(const char *spec, const char *pos, dir_pattern *d, size_t *plen)
{
    pos++;
    size_t n = span_to(pos, "/}");
    if (n > NAME_MAX_LEN)
        form_error(FORM_EXIT, "\ngetfspec - environment variable name too long: %s\n", spec);
    char name[NAME_MAX_LEN + 1];
    memcpy(name, pos, n);
    name[n] = '\0';
    const char *val = getenv(name);
    if (!val)
        form_error(FORM_EXIT, "\ngetfspec:No environment variable set for %s\n", name);
    *plen = strlen(val);
    if (*plen > PATH_MAX_LEN)
        form_error(FORM_EXIT, "\ngetfspec - directory path too long: %s\n", spec);
    memcpy(d->path, val, *plen + 1);
    return pos + n;
}

// "{path}", "{path/*suffix}", "{$NAME/...}": the path into `d`, the suffix
// into the record; returns the position of the closing brace.
static const char *read_pattern(const char *spec, const char *pos, fld_t *rec, dir_pattern *d)
{
    size_t plen = 0;
    if (*pos == '$')
        pos = dir_variable(spec, pos, d, &plen);
    rec->suffix[0] = '\0';
    for (; *pos && *pos != '}'; pos++) {
        if (*pos == '*') {
            d->here = plen == 0;
            // The '/' before the '*' separates directory and pattern; a
            // path of that '/' alone is the root.
            if (plen > 1 && d->path[plen - 1] == '/')
                d->path[--plen] = '\0';
            size_t n = span_to(pos + 1, "}");
            if (n > SUFFIX_MAX_LEN)
                form_error(FORM_EXIT, "\ngetfspec - directory suffix too long: %s\n", spec);
            memcpy(rec->suffix, pos + 1, n);
            rec->suffix[n] = '\0';
            return pos + 1 + n;
        }
        if (plen == PATH_MAX_LEN)
            form_error(FORM_EXIT, "\ngetfspec - directory path too long: %s\n", spec);
        d->path[plen++] = *pos;
        d->path[plen] = '\0';
    }
    return pos;
}

// One node per name that has the suffix and, without it, fits `limit`
// cells; the field's width becomes the widest. Null, or the message of an
// allocation failure (the directory is closed by the caller before it is
// reported).
static const char *read_names(DIR *d, fld_t *rec, int limit)
{
    const size_t slen = strlen(rec->suffix);
    while (struct dirent *e = readdir(d)) {
        const char *nm = e->d_name;
        if (nm[0] == '.')
            continue;
        size_t n = strlen(nm);
        if (slen) {
            if (n <= slen || strcmp(nm + n - slen, rec->suffix) != 0)
                continue;
            n -= slen;
        }
        // Past the limit in bytes it is past it in cells too.
        if (n > static_cast<size_t>(limit) * MB_CELL_MAX)
            continue;
        const int cells = mb_cells(nm, n);
        if (cells > limit)
            continue;
        choice_t *c = append_node(rec, nm, n);
        if (!c)
            return "\ngetfspec - Cannot allocate choice record\n";
        c->index = rec->nchoice - 1;
        if (cells > rec->width)
            rec->width = cells;
    }
    return nullptr;
}

// A directory list: the names of the directory, read once. A directory
// that cannot be opened or offers no name is reported on the status line
// and gives an empty list.
static const char *dir_list(fldlist_t *list, const char *spec, const char *pos, fld_t *rec)
{
    if (pos[1] == '}')
        form_error(FORM_EXIT, "\ngetfspec - Empty directory list not allowed\n");
    dir_pattern pat;
    pos = read_pattern(spec, pos + 1, rec, &pat);

    // The specifier's width sizes the text buffer; names wider than it are
    // not offered, so the field always fits its buffer.
    const int limit = rec->width;
    rec->choices = nullptr;
    rec->curchoice = nullptr;
    rec->nchoice = 0;
    rec->width = 0;
    rec->type = F_DIR;
    // "{*.ps}" is the current directory; any other empty path (a variable
    // set but empty) is opened as it is, and fails.
    const char *dir = pat.here ? "." : pat.path;
    DIR *d = opendir(dir);
    if (!d) {
        model_note(list, rec->row, rec->col, errno, "Can't open %s", dir);
        return pos;
    }
    const char *fail = read_names(d, rec, limit);
    closedir(d);
    if (fail)
        form_error(FORM_EXIT, "%s", fail);
    rec->curchoice = rec->choices;
    if (!rec->choices)
        model_note(list, rec->row, rec->col, 0, "Empty directory list: %s", dir);
    return pos;
}

// An option: a bound or the items of a list.
static const char *option(fldlist_t *list, const char *spec, const char *pos, fld_t *rec,
                          int *mingiven, int *maxgiven, int *code)
{
    switch (*pos) {
    case '<':
        return bound(spec, pos, rec, 1, maxgiven, code);
    case '>':
        return bound(spec, pos, rec, 0, mingiven, code);
    case '[':
    case '(':
        return item_list(spec, pos, rec);
    case '{':
        return dir_list(list, spec, pos, rec);
    default:
        illegal(spec, pos);
    }
}

const char *getfspec(fldlist_t *list, const char *spec, const char *pos, fld_t *rec,
                     int *mingiven, int *maxgiven, int *code)
{
    *code = FSPEC_NEXT;
    const field_type *t = type_by_letter(*pos);
    if (!t || *pos == t->opener)
        return option(list, spec, pos, rec, mingiven, maxgiven, code);
    if (t->opener) {
        // A closing bracket is a type only after its list: item_list and
        // dir_list leave a provisional type behind ("[...]" and "(...)"
        // share the item list, and the closing bracket decides).
        const int provisional = t->code == F_DIR ? F_DIR : F_CHOICE;
        if (rec->type != provisional)
            illegal(spec, pos);
    }
    rec->type = t->code;
    *code = FSPEC_TYPE;
    return pos + 1;
}

}  // namespace vornform
