// logError - placeholder until the routine family is written.
#include "form.h"

void logError(int, const char *, ...) {}
