// The SFDOORS.DAT reader over any bytes at all.
#include "fuzz/fuzz_support.h"
#include "kit/config/dropfiles/sfdoors.h"

VELTOR_FUZZ_READER("SFDOORS.DAT", readSfdoorsDat)
