#include "platform/idle.h"

#include "platform/host/host.h"

namespace {
long wakeups = 0;
}

void platformWaitForInput(int maxMs) {
    ++wakeups;
    hostWaitForInput(maxMs);
}

long platformWakeups() { return wakeups; }

void idleResetWakeups() { wakeups = 0; }
