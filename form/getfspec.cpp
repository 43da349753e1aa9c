// getfspec - placeholder until the routine family is written.
#include "form.h"

const char *getfspec(const char *, const char *pos, fld_t *, int *, int *, int *) { return pos; }
int argvalue(const char **) { return 0; }
