// alias - placeholder until written.
#include "app/vorn.h"
const char *fax_alias(const char *) { return nullptr; }
