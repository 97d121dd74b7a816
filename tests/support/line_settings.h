// The host lines take DOOR_COM1 to DOOR_COM4 when the ports start. A test
// that sets them after the fixture has started the ports starts the lines
// again with what it set (nothing is open yet then).
#pragma once

#include "platform/host/lines.h"
#include "platform/system.h"

inline void restartLinesFromEnv() {
    linesInit({getEnv("DOOR_COM1"), getEnv("DOOR_COM2"), getEnv("DOOR_COM3"), getEnv("DOOR_COM4")});
}
