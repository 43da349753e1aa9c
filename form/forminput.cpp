// forminput - placeholder until the routine family is written.
#include "form.h"

int forminput(fldlist_t *, int, int) { return 0; }
void fldrelease(fldlist_t *) {}
int fieldchar(fld_t *, int, int column) { return column; }
void fieldstring(fld_t *, const char *) {}
void fbadchar(fld_t *, int) {}
void fbadlist(fld_t *) {}
