// The JUMPER.DAT reader over any bytes at all.
#include "fuzz/fuzz_support.h"
#include "kit/config/dropfiles/jumper.h"

VELTOR_FUZZ_READER("JUMPER.DAT", readJumperDat)
