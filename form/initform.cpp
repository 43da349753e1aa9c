// initform - placeholder until the routine family is written.
#include "form.h"

fm_t fm;
void initform(int) {}
int uiSetForm(int) { return 0; }
void uiSetNorm() {}
void form_sig_handler(int) {}
void form_sig_window(bool) {}
