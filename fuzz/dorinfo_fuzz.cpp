// The DORINFO1.DEF reader over any bytes at all.
#include "fuzz/fuzz_support.h"
#include "kit/config/dropfiles/dorinfo.h"

VELTOR_FUZZ_READER("DORINFO1.DEF", readDorinfo)
