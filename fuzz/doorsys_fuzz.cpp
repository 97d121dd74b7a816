// The DOOR.SYS reader over any bytes at all.
#include "fuzz/fuzz_support.h"
#include "kit/config/dropfiles/doorsys.h"

VELTOR_FUZZ_READER("DOOR.SYS", readDoorSys)
