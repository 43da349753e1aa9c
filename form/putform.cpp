// putform - placeholder until the routine family is written.
#include "form.h"

int putformv(int, int, int, const char *, form_args *) { return 0; }
