// forminput - placeholder until the field editor is written; fldrelease is
// final.
#include "form.h"

#include <cstdlib>

int forminput(fldlist_t *, int, int) { return 0; }
int fieldchar(fld_t *, int, int column) { return column; }
void fieldstring(fld_t *, const char *) {}
void fbadchar(fld_t *, int) {}
void fbadlist(fld_t *) {}

// Frees every record of the form with its choice ring: nchoice nodes from
// `choices`, each node's text before the node.
void fldrelease(fldlist_t *list)
{
    fld_t *f = list->first;
    while (f) {
        fld_t *next = f->next;
        choice_t *c = f->choices;
        for (int i = 0; i < f->nchoice && c; i++) {
            choice_t *cn = c->next;
            free(c->text);
            free(c);
            c = cn;
        }
        free(f);
        f = next;
    }
    list->last = nullptr;
    list->first = nullptr;
    reset_attr(0);
}
