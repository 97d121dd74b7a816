// What a wait does for the caller's line: a delay hands queued output on
// before it sleeps, and a line that ends is news that keeps a wait from
// blocking, with either back end.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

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
    // What has reached the caller's end now, without flushing anything.
    std::string arrivedNow() {
        std::string got;
        char buf[512];
        pollfd p{caller_, POLLIN, 0};
        while (poll(&p, 1, 0) > 0) {
            ssize_t n = read(caller_, buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, static_cast<std::size_t>(n));
        }
        return got;
    }
};

TEST_P(LineWaits, DelayHandsQueuedOutputOnBeforeItSleeps) {
    sendString("Back to the BBS...");
    dosDelay(1000);
    EXPECT_EQ(arrivedNow(), "Back to the BBS...");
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
