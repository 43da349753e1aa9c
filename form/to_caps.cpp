// to_caps - placeholder until the routine family is written.
#include "form.h"

char *to_caps(char *s) { return s; }
