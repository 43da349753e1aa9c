// next_choice - placeholder until the routine family is written.
#include "form.h"

char *next_choice(const char **, int *) { return nullptr; }
