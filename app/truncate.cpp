// truncate - placeholder until written.
#include "app/vorn.h"
void truncate_leading(char *) {}
void truncate_trailing(char *) {}
