// What a wait does for the caller's line: a delay hands queued output on
// before it sleeps, and a line that ends is news that keeps a wait from
// blocking, with either back end.
#include <gtest/gtest.h>

#include <string>

#include "kit/comm/port.h"
#include "kit/core/output.h"
#include "platform/dos.h"
#include "platform/host/lines.h"
#include "tests/kit/core/kit_fixture.h"

namespace {

class LineWaits : public RemoteKitTest, public ::testing::WithParamInterface<CommDriver> {
protected:
    void SetUp() override {
        RemoteKitTest::SetUp();
        if (GetParam() == CommDriver::internalDriver) {
            closePort();
            selectInternalDriver();
            openPort(1);
            ASSERT_TRUE(portOpened);
            setSpeed(38400);
        }
    }
};

TEST_P(LineWaits, DelayHandsQueuedOutputOnBeforeItSleeps) {
    sendString("Back to the BBS...");
    dosDelay(1000);
    // What has reached the caller now, without flushing anything.
    EXPECT_EQ(caller_.read(0), "Back to the BBS...");
}

TEST_P(LineWaits, HangUpIsNewsForTheNextWait) {
    callerHangsUp();
    EXPECT_TRUE(linesPoll());
    EXPECT_FALSE(carrierPresent());
    EXPECT_FALSE(linesPoll()) << "an ended line is reported once";
}

INSTANTIATE_TEST_SUITE_P(Backends, LineWaits,
                         ::testing::Values(CommDriver::fossilDriver, CommDriver::internalDriver),
                         [](const auto& info) {
                             return info.param == CommDriver::fossilDriver ? "Fossil" : "Internal";
                         });

}  // namespace
