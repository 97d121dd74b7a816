// The DOOR32.SYS reader over any bytes at all.
#include "fuzz/fuzz_support.h"
#include "kit/config/dropfiles/door32.h"

VELTOR_FUZZ_READER("DOOR32.SYS", readDoor32Sys)
