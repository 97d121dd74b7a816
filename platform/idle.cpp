#include "platform/idle.h"

#include <algorithm>

#include "platform/host/host.h"

namespace {
long wakeups = 0;
}

void platformWaitForInput(int maxMs) {
    ++wakeups;
    hostWaitForInput(maxMs);
}

void platformDelay(int ms) {
    // Output waiting for the caller goes out first, as before any wait.
    hostPrepareWait();
    hostBoundary();
    // A signal cuts the sleep short; it is acted on, and the delay goes on.
    std::int64_t deadline = hostMilliseconds() + std::max(ms, 0);
    for (;;) {
        std::int64_t left = deadline - hostMilliseconds();
        if (left <= 0) break;
        if (hostSleep(static_cast<int>(left))) hostBoundary();
    }
    hostBoundary();
}

long platformWakeups() { return wakeups; }

void idleResetWakeups() { wakeups = 0; }
