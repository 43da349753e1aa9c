// blankpad - placeholder until the routine family is written.
#include "form.h"

void blankpad(char *, int) {}
