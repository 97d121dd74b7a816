#include "kit/core/endreason.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "door/oneliner.h"
#include "kit/core/kit_fixture.h"
#include "platform/system.h"

namespace {

using EndReasonTest = KitTest;

// A signal that ends the call after its reason was given (in the goodbye
// pause, during the message of a time-out) is what the exit code says, and
// the line keeps the reason behind it.
TEST_F(EndReasonTest, SignalAfterEachReasonNamesTheSignalThenTheReason) {
    struct Reason {
        EndReason reason;
        const char* behind;   // as the line reads it behind a signal
    };
    const Reason reasons[] = {
        {endStored, "a oneliner was stored"},
        {endAborted, "the caller aborted"},
        {endCarrierLost, "the carrier was lost"},
        {endTimeOut, "the caller's time was up"},
        {endInactivity, "the caller was inactive"},
    };
    const std::pair<int, const char*> signals[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
    for (const Reason& r : reasons) {
        for (const auto& [number, name] : signals) {
            SCOPED_TRACE(std::string(r.reason.text) + ", then " + name);
            doorClearEndReason();
            EXPECT_EQ(run([&] {
                          doorSetEndReason(r.reason);
                          EXPECT_EQ(doorEndReason(), r.reason.text);
                          runtimeHaltBySignal(number, 7);
                      }),
                      7);
            EXPECT_EQ(doorEndReason(), std::string("signal ") + name + " (" + r.behind + ")");
        }
    }
    // No reason yet: the signal alone.
    doorClearEndReason();
    run([] { runtimeHaltBySignal(SIGTERM, 143); });
    EXPECT_EQ(doorEndReason(), "signal SIGTERM");
    // A reason given as it is.
    doorSetEndReason("ERROR: Invalid parameter");
    run([] { runtimeHaltBySignal(SIGINT, 130); });
    EXPECT_EQ(doorEndReason(), "signal SIGINT (ERROR: Invalid parameter)");
}

}  // namespace
