// The BBSDEV.DRP reader over any bytes at all, the socket's descriptor and
// the character set included.
#include "fuzz/fuzz_support.h"
#include "kit/config/dropfiles/bbsdev.h"

VELTOR_FUZZ_READER("BBSDEV.DRP", readBbsDevDrp)
