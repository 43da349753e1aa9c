// listlen - placeholder until the routine family is written.
#include "form.h"

int listlen(const char *) { return 0; }
