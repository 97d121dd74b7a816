/*
 * Checks the simulated host that other tests rely on: its clock, scripted keyboard, speaker record
 * and reset. The clock links them, since dosDelay moves it forward, timed keys become readable
 * when it reaches their moment, and tones are recorded with its milliseconds. The cases count on a
 * fixture that starts at noon with the millisecond count at 0 and no keys waiting.
 */
#include "support/testhost.h"

#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/dos.h"
#include "platform/idle.h"
#include "platform/system.h"
#include "support/host_fixture.h"

namespace {

using TestHost = HostTest;

TEST_F(TestHost, ManualClockMovesTimeOfDayAndMillisecondsTogether) {
    DosTime t = dosGetTime();
    EXPECT_EQ(t.hour, 12);
    EXPECT_EQ(t.minute, 0);
    EXPECT_EQ(t.second, 0);
    EXPECT_EQ(t.hundredths, 0);
    EXPECT_EQ(dosMilliseconds(), 0);

    // Setting the time of day leaves the millisecond count alone. From 23:59:59.50, a delay of 620
    // ms passes midnight to 00:00:00.12, while the count goes from 0 to 620.
    testClockSet(23, 59, 59, 50);
    dosDelay(620);
    t = dosGetTime();
    EXPECT_EQ(t.hour, 0);
    EXPECT_EQ(t.minute, 0);
    EXPECT_EQ(t.second, 0);
    EXPECT_EQ(t.hundredths, 12);
    EXPECT_EQ(dosMilliseconds(), 620);
    testClockAdvance(61000);
    EXPECT_EQ(dosGetTime().minute, 1);
    EXPECT_EQ(dosMilliseconds(), 61620);
}

TEST_F(TestHost, ScriptedKeysArriveInOrderAndInTime) {
    testKeyboardType("ab");
    testKeyboardExtended(72);
    testKeyboardTypeAt(500, "c");
    // The extended key counts as two, a 0 and then its code 72, so with a, b and c there are five.
    EXPECT_EQ(testKeyboardPending(), 5u);
    std::string got;
    while (consoleKeyPressed()) got += consoleReadKey();
    // The explicit length keeps the NUL inside the literal from ending the string early; \x48 is
    // 72.
    EXPECT_EQ(got, std::string("ab\0\x48", 4));
    EXPECT_EQ(testKeyboardPending(), 1u);
    dosDelay(499);
    EXPECT_FALSE(consoleKeyPressed());
    dosDelay(1);
    ASSERT_TRUE(consoleKeyPressed());
    EXPECT_EQ(consoleReadKey(), 'c');
    EXPECT_EQ(testKeyboardPending(), 0u);
}

TEST_F(TestHost, SpeakerRecordsEachToneWithItsTime) {
    dosSound(440);
    dosDelay(100);
    dosSound(880);
    dosDelay(50);
    dosSound(18);   // too low to sound
    dosNoSound();   // silent already: nothing new
    dosDelay(10);
    dosSound(262);
    dosNoSound();
    // The 18 Hz tone is recorded as silence at 150, and the dosNoSound right after it adds no
    // event.
    const std::vector<std::pair<std::int64_t, int>> expected = {
        {0, 440}, {100, 880}, {150, 0}, {160, 262}, {160, 0}};
    std::vector<std::pair<std::int64_t, int>> got;
    for (const auto& e : testSpeakerEvents()) got.emplace_back(e.atMs, e.frequencyHz);
    EXPECT_EQ(got, expected);
}

void noHandler() {}

TEST_F(TestHost, ResetPutsEveryUnitBack) {
    testSetParams({"x"});
    testSetEnv("DOOR_DRIVE_C", "/");
    testKeyboardType("k");
    testKeyboardTypeAt(10, "l");
    testClockSet(1, 2, 3);
    dosDelay(5);
    dosSound(440);
    exitProc = noHandler;
    exitCode = 3;
    consoleWrite("text");
    // A hook that survived the reset would fail the test when the wait at the end runs it.
    testOnIdle([] { FAIL() << "hook kept"; });
    testRunUntilHalt([] { runError(2); });

    testHostReset();
    EXPECT_EQ(paramCount(), 0);
    EXPECT_EQ(getEnv("DOOR_DRIVE_C"), "");
    EXPECT_EQ(testKeyboardPending(), 0u);
    EXPECT_EQ(dosMilliseconds(), 0);
    EXPECT_EQ(dosGetTime().hour, 12);
    EXPECT_TRUE(testSpeakerEvents().empty());
    EXPECT_EQ(exitProc, nullptr);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(consoleRowText(1), "");
    EXPECT_EQ(testLastRunErrorReport(), "");
    // Gives a leftover idle hook its chance to run; without this wait the hook set above would
    // prove nothing.
    platformWaitForInput(1);
}

}  // namespace
