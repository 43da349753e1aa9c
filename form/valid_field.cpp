// valid_field - placeholder until the routine family is written.
#include "form.h"

int valid_field(fld_t *, int) { return 1; }
void badmin_int(fld_t *) {}
void badmax_int(fld_t *) {}
void badmin_float(fld_t *) {}
void badmax_float(fld_t *) {}
