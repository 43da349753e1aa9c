// SPDX-License-Identifier: MIT
// next_choice - reads one item of a choice or open list written in a
// template: "[item,item,...]" or "(item,...)".
//
// An item runs to the next ',', ']' or ')'. Spaces around it are dropped,
// and a leading ESC $ B or ESC $ @ (the designation of the two-byte
// character set) is dropped too. The text goes into the static buffer
// `choice`, which every call overwrites: callers copy what they keep.
// Nothing is sent to the terminal. Malformed items are template errors
// (exit status 255); so is an item longer than the 79 characters `choice`
// holds, rather than cutting it silently.
#include "form/form_priv.h"

#include <cstdio>
#include <cstring>

namespace vornform {

// An item of at most 79 characters and its NUL.
enum { ITEM_MAX = 79 };
static char choice[ITEM_MAX + 1];

char *next_choice(const char **p, int *len)
{
    if (!p || !*p) {
        *len = 0;
        return nullptr;
    }
    const char *start = *p;
    const char *s = start;
    while (*s == ' ')
        s++;
    // An item position that is the closing bracket: "[a,]", also "[a, ]".
    if (*s == ']' || *s == ')')
        form_error(FORM_EXIT,
                   "\n\nnext_choice: Can not have empty list field : %s\n", start);
    if (*s == '\x1b') {
        if (s[1] == '$' && (s[2] == 'B' || s[2] == '@'))
            s += 3;
        else
            form_error(FORM_EXIT, "\n\nnext_choice: Illegal escape sequence: %s\n", start);
    }
    const char *end = s + span_to(s, ",])");
    if (*end == '\0')
        form_error(FORM_EXIT,
                   "\n\nnext_choice: List field item must have terminating ']': %s\n", start);
    const char *stop = end;
    while (stop > s && stop[-1] == ' ')   // never back past the item's start
        stop--;
    size_t n = static_cast<size_t>(stop - s);
    if (n >= sizeof choice)
        form_error(FORM_EXIT,
                   "\n\nnext_choice: List field item longer than 79 characters: %s\n", start);
    memcpy(choice, s, n);
    choice[n] = '\0';
    *len = static_cast<int>(n);
    *p = end;
    return choice;
}

}  // namespace vornform
