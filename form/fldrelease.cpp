// SPDX-License-Identifier: MIT
// fldrelease - frees every record of a form with its choice ring and the
// form's paint items, and
// sends `me` (through reset_attr) so nothing after the form takes a
// field's attributes.
#include "form/form_priv.h"

#include <cstdlib>

namespace vornform {

namespace {

// nchoice nodes from `choices`; a node's text is part of it.
void free_choices(fld_t *f)
{
    choice_t *c = f->choices;
    for (int i = 0; i < f->nchoice && c; i++) {
        choice_t *cn = c->next;
        free(c);
        c = cn;
    }
}

}  // namespace

void fldrelease(fldlist_t *list)
{
    fld_t *f = list->first;
    while (f) {
        fld_t *next = f->next;
        free_choices(f);
        free(f);
        f = next;
    }
    model_release(list);
    list->last = nullptr;
    list->first = nullptr;
    reset_attr(0);
}

}  // namespace vornform
