// reset_attr - placeholder until the routine family is written.
#include "form.h"

void reset_attr(int) {}
