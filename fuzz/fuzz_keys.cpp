// fuzz_keys - placeholder until the key decoder and the editor land.
#include "fuzz/harness.h"
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *, size_t) { return 0; }
