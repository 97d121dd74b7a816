#include "platform/idle.h"

#include "platform/console.h"
#include "platform/host/hooks.h"
#include "platform/host/runtime.h"
#include "platform/testhost.h"

namespace {
long wakeups = 0;
}

void platformWaitForInput(int maxMs) {
    ++wakeups;
    if (testHostActive()) {
        testHostWait(maxMs);
        return;
    }
    consoleFlush();
    hostWait(maxMs);
}

long platformWakeups() { return wakeups; }

void idleResetWakeups() { wakeups = 0; }
