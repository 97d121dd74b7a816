// The CALLINFO.BBS reader over any bytes at all.
#include "fuzz/fuzz_support.h"
#include "kit/config/dropfiles/callinfo.h"

VELTOR_FUZZ_READER("CALLINFO.BBS", readCallinfoBbs)
