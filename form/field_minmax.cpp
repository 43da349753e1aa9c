// field_minmax - placeholder until the routine family is written.
#include "form.h"

int field_minint(int) { return 0; }
int field_maxint(int) { return 0; }
double field_minflt(int, int) { return 0; }
double field_maxflt(int, int) { return 0; }
