// frmPeekAhead - placeholder until the routine family is written.
#include "form.h"

int frmPeekAhead(const char **, const char *, const char *) { return 0; }
