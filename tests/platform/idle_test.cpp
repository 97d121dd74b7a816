/*
 * Checks what a wait for input does to time. Under the test host the clock is simulated: a wait
 * jumps to its timeout or to the next scripted key, whichever comes first, and a program that
 * waits for ever is halted. One test swaps in the real host to see a descriptor end the wait.
 */
#include "platform/idle.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include "platform/console.h"
#include "platform/dos.h"
#include "platform/host/hooks.h"
#include "platform/system.h"
#include "support/testhost.h"
#include "support/host_fixture.h"

namespace {

using IdleWait = HostTest;

TEST_F(IdleWait, NothingReadyAdvancesTheClockAndRunsTheIdleHook) {
    int idles = 0;
    testOnIdle([&] { ++idles; });
    platformWaitForInput(1000);
    EXPECT_EQ(dosMilliseconds(), 1000);
    platformWaitForInput(0);    // a poll still lets time pass
    EXPECT_EQ(dosMilliseconds(), 1001);
    EXPECT_EQ(idles, 2);
    testKeyboardType("k");
    // The key is already there, so neither the clock nor the idle hook moves, but the call still
    // counts as a wakeup: three wakeups against two idles.
    platformWaitForInput(1000);
    EXPECT_EQ(dosMilliseconds(), 1001);
    EXPECT_EQ(idles, 2);
    EXPECT_EQ(platformWakeups(), 3);
}

TEST_F(IdleWait, WakesWhenAScriptedKeyIsDue) {
    // Scripted out of order: the earlier due time decides, so 'b' at 100 comes before 'a' at 250.
    testKeyboardTypeAt(250, "a");
    testKeyboardTypeAt(100, "b");
    platformWaitForInput(1000);
    EXPECT_EQ(dosMilliseconds(), 100);
    ASSERT_TRUE(consoleKeyPressed());
    EXPECT_EQ(consoleReadKey(), 'b');
    EXPECT_FALSE(consoleKeyPressed());
    platformWaitForInput(1000);
    EXPECT_EQ(dosMilliseconds(), 250);
    EXPECT_EQ(consoleReadKey(), 'a');
}

TEST_F(IdleWait, AWaitForAKeyThatNeverComesGivesUp) {
    EXPECT_EQ(testRunUntilHalt([] {
        for (;;) platformWaitForInput(3600 * 1000);
    }), 254);
    EXPECT_GE(dosMilliseconds(), testIdleLimitMs);
    testHostReset();
    EXPECT_EQ(testRunUntilHalt([] {
        for (;;) dosDelay(3600 * 1000);
    }), 254);
}

// The real host blocks in poll on the watched descriptors.
TEST_F(IdleWait, RealHostWakesForAWatchedDescriptor) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    testHostRemove();
    hostWatchFd(fds[0]);
    ASSERT_EQ(::write(fds[1], "x", 1), 1);
    long before = platformWakeups();
    platformWaitForInput(60000);    // returns at once: the byte is there
    EXPECT_EQ(platformWakeups(), before + 1);
    hostUnwatchFd(fds[0]);
    ::close(fds[0]);
    ::close(fds[1]);
    std::int64_t start = dosMilliseconds();
    platformWaitForInput(20);   // nothing to wait for: the time passes
    // One millisecond of slack, since both readings are whole milliseconds.
    EXPECT_GE(dosMilliseconds() - start, 19);
    testHostInstall();
}

}  // namespace
