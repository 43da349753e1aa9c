// readonly - placeholder until the routine family is written.
#include "form.h"

const char *readonly(const char *spec, int, int *, form_args *) { return spec; }
