// The INFO.BBS reader over any bytes at all.
#include "fuzz/fuzz_support.h"
#include "kit/config/dropfiles/infobbs.h"

VELTOR_FUZZ_READER("INFO.BBS", readInfoBbs)
