// getKchar - placeholder until the routine family is written.
#include "form.h"

int getKchar() { return -1; }
void ungetKchar(int) {}
int getKchar_cnt() { return 0; }
