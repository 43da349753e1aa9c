// scan_form - placeholder until the routine family is written.
#include "form.h"

void scan_form(const char *, int, int *, int *, int *, fldlist_t *, scanflags_t *, form_args *) {}
