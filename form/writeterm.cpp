// writeterm - placeholder until the routine family is written.
#include "form.h"

void writeterm(const char *) {}
