// vorn - prepares and submits one outgoing fax from a full-screen form.
#include "form/form.h"

#include <cstdio>

int main()
{
    initform(0);
    writeterm(fm.cl);
    fflush(stdout);
    uiSetNorm();
    puts("No fax sent.");
    return 0;
}
