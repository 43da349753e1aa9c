// fieldef - placeholder until the routine family is written.
#include "form.h"

const char *fieldef(fldlist_t *, const char *spec, fld_t **, int, int, int, form_args *) { return spec; }
void blankfield(fld_t *) {}
