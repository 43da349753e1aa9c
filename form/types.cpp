// SPDX-License-Identifier: MIT
// types - the field types as data: one record per type with everything
// the parser, the editor, the validator and the read-only painter need to
// know of it, and the lists of letters they look for, made from the
// records. Nothing is sent.
//
// A record's functions live with their routine families: the initial text
// in fieldef, the check and store in valid_field; the rest is data here.
#include "form/form_priv.h"

#include <cctype>
#include <cfloat>
#include <cstdint>
#include <cstring>

namespace vornform {

namespace {

bool any_byte(int)
{
    return true;
}

bool integer_byte(int ch)
{
    return isdigit(ch) || ch == '+' || ch == '-' || ch == ' ';
}

bool real_byte(int ch)
{
    return integer_byte(ch) || ch == '.';
}

bool hex_byte(int ch)
{
    return isxdigit(ch) || ch == ' ';
}

void no_int(fld_t *f)
{
    *static_cast<int *>(f->value) = INT32_MIN;
}

void no_long(fld_t *f)
{
    *static_cast<long *>(f->value) = INT32_MIN;
}

void no_hex(fld_t *f)
{
    *static_cast<unsigned *>(f->value) = 0x80000000u;
}

void no_float(fld_t *f)
{
    *static_cast<float *>(f->value) = -FLT_MAX;
}

void no_double(fld_t *f)
{
    *static_cast<double *>(f->value) = -static_cast<double>(FLT_MAX);
}

constexpr const char ALNUM[] = "Illegal character - Alphanumeric field!!\a";
constexpr const char INTEGER[] = "Illegal character - Integer field!!\a";
constexpr const char REAL[] = "Illegal character - Real number field!!\a";
constexpr const char HEX[] = "Illegal character - Hexidecimal field!!\a";

using K = form_arg::kind_t;

// clang-format off
constexpr field_type TYPES[] = {
//   code      letter open  variable   kind          accepts       bad char  init          check         blank      ro flags ro conversion
    {F_STRING, 's',   0,    K::CHARS,  TK_TEXT,      any_byte,     ALNUM,    init_string,  valid_string, nullptr,   "-",     "s"},
    {F_INT,    'd',   0,    K::INT_P,  TK_INTEGER,   integer_byte, INTEGER,  init_integer, valid_number, no_int,    "-+ 0",  "d"},
    {F_LONG,   'l',   0,    K::LONG_P, TK_INTEGER,   integer_byte, INTEGER,  init_integer, valid_number, no_long,   "-+ 0",  "ld"},
    {F_FLOAT,  'f',   0,    K::FLOAT_P, TK_REAL,     real_byte,    REAL,     init_real,    valid_number, no_float,  "-+ #0", "f"},
    {F_DOUBLE, 'F',   0,    K::DOUBLE_P, TK_REAL,    real_byte,    REAL,     init_real,    valid_number, no_double, "-+ #0", "f"},
    {F_HEX,    'x',   0,    K::UINT_P, TK_HEX,       hex_byte,     HEX,      init_hex,     valid_number, no_hex,    "-+ #0", "X"},
    {F_CHOICE, ']',   '[',  K::INT_P,  TK_LIST_MASK, nullptr,      nullptr,  init_choice,  valid_choice, nullptr,   nullptr, nullptr},
    {F_DIR,    '}',   '{',  K::CHARS,  TK_LIST,      nullptr,      nullptr,  init_dir,     valid_dir,    nullptr,   nullptr, nullptr},
    {F_OPEN,   ')',   '(',  K::CHARS,  TK_LIST,      nullptr,      ALNUM,    init_open,    valid_open,   nullptr,   nullptr, nullptr},
};
// clang-format on

constexpr size_t NTYPES = sizeof TYPES / sizeof TYPES[0];

// The letters of the records in table order, with the option characters
// before them where asked.
struct letters_t {
    char s[2 * NTYPES + 16] = {};
};

constexpr letters_t make_letters(const char *before, bool openers)
{
    letters_t l;
    size_t n = 0;
    for (; *before; before++)
        l.s[n++] = *before;
    for (const field_type &t : TYPES) {
        if (openers && t.opener)
            l.s[n++] = t.opener;
        l.s[n++] = t.letter;
    }
    return l;
}

constexpr letters_t TYPE_LETTERS = make_letters("", true);
constexpr letters_t OPTION_LETTERS = make_letters("<>", true);

}  // namespace

const field_type *type_of(int code)
{
    for (const field_type &t : TYPES)
        if (t.code == code)
            return &t;
    return nullptr;
}

const field_type *type_by_letter(char c)
{
    for (const field_type &t : TYPES)
        if (c != '\0' && (t.letter == c || t.opener == c))
            return &t;
    return nullptr;
}

const char *type_letters()
{
    return TYPE_LETTERS.s;
}

const char *option_letters()
{
    return OPTION_LETTERS.s;
}

const byte_set &type_letter_set()
{
    static constexpr byte_set set{TYPE_LETTERS.s};
    return set;
}

const byte_set &option_letter_set()
{
    static constexpr byte_set set{OPTION_LETTERS.s};
    return set;
}

}  // namespace vornform
