// The CHAIN.TXT reader over any bytes at all.
#include "fuzz/fuzz_support.h"
#include "kit/config/dropfiles/chaintxt.h"

VELTOR_FUZZ_READER("CHAIN.TXT", readChainTxt)
