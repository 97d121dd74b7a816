#include "kit/core/status.h"

#include <gtest/gtest.h>

#include <string>

#include "kit/core/colour.h"
#include "kit/core/doorinfo.h"
#include "kit/core/hotkeys.h"
#include "kit/core/input.h"
#include "kit/core/kit_fixture.h"
#include "kit/core/output.h"
#include "kit/core/startup.h"
#include "kit/screen/ansi.h"
#include "kit/screen/video.h"
#include "platform/console.h"
#include "support/testhost.h"
#include "support/host_fixture.h"

namespace {

// The kit as start-up leaves it for a local call of JOHN DOE with 30 minutes,
// started at noon: the status line on, white on blue, and no graphics
// level, so a time-out file is looked for under its bare name only.
void adjustKit() {
    doorInfo.statusLineOn = true;
    doorInfo.statusForeground = 15;
    doorInfo.statusBackground = 1;
    doorInfo.graphicsMode = 0;
    doorInfo.timeLeft = 30;
}

class StatusTest : public AdjustedKitTest<adjustKit> {
protected:
    static std::string cells(int column, int row, int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += static_cast<char>(consoleCellChar(column + i, row));
        return text;
    }

    // The time-out message starts on the status row after the countdown and
    // wraps onto the next: the screen is searched as one run of cells.
    static bool screenShows(const std::string& text) {
        std::string all;
        for (int row = 1; row <= consoleRows(); ++row) all += cells(1, row, 80);
        return all.find(text) != std::string::npos;
    }
};

TEST(ElapsedTime, Table) {
    struct Case {
        int hour, minute, second, startHour, startMinute, startSecond;
        int hours, minutes, seconds;
    } cases[] = {
        {12, 0, 0, 12, 0, 0, 0, 0, 0},
        {12, 0, 1, 12, 0, 0, 0, 0, 1},
        {12, 1, 1, 12, 0, 0, 0, 1, 1},
        {13, 1, 0, 12, 0, 59, 1, 0, 1},
        {0, 0, 45, 23, 59, 30, 0, 1, 15},    // past midnight
        {23, 59, 59, 0, 0, 0, 23, 59, 59},
    };
    for (const Case& c : cases) {
        int hours = -1, minutes = -1, seconds = -1;
        elapsedTime(c.hour, c.minute, c.second, c.startHour, c.startMinute, c.startSecond, hours, minutes,
                    seconds);
        EXPECT_EQ(hours, c.hours) << c.hour << ":" << c.minute << ":" << c.second;
        EXPECT_EQ(minutes, c.minutes) << c.hour << ":" << c.minute << ":" << c.second;
        EXPECT_EQ(seconds, c.seconds) << c.hour << ":" << c.minute << ":" << c.second;
    }
}

TEST_F(StatusTest, MinutesLeftCountsOnlyWholeMinutes) {
    testClockAdvance(59'000);
    EXPECT_EQ(minutesLeft(), 30);
    testClockAdvance(1'000);
    EXPECT_EQ(minutesLeft(), 29);
    timeAdjust = -4;
    EXPECT_EQ(minutesLeft(), 25);
}

TEST_F(StatusTest, LastRowShowsCallerTitleAndCountdown) {
    doorInfo.nodeNumber = 12;
    consoleWrite("door text");
    consoleGotoXY(5, 7);

    updateStatusLine();
    EXPECT_EQ(consoleRowText(25).substr(0, 8), "JOHN DOE");
    // "Quillomarde - Node 12" is 21 characters, centred from column 30.
    EXPECT_EQ(cells(30, 25, 21), "Quillomarde - Node 12");
    EXPECT_EQ(cells(70, 25, 7), "30:0   ");
    EXPECT_EQ(consoleCellAttr(1, 25), 0x1F);
    EXPECT_EQ(consoleCellAttr(70, 25), 0x1F);

    // The door's window, cursor and colours are as they were.
    EXPECT_EQ(consoleWindowTop(), 1);
    EXPECT_EQ(consoleWindowBottom(), 24);
    EXPECT_EQ(consoleWhereX(), 5);
    EXPECT_EQ(consoleWhereY(), 7);
    EXPECT_TRUE(consoleCursorVisible());
    EXPECT_EQ(localForeground, 7);
    EXPECT_EQ(localBackground, 0);
    EXPECT_EQ(consoleTextAttr(), 0x07);
    EXPECT_EQ(consoleRowText(1), "door text");

    testClockAdvance(1'000);
    updateStatusLine();
    EXPECT_EQ(cells(70, 25, 7), "29:59  ");
    testClockAdvance(60'000);
    updateStatusLine();
    EXPECT_EQ(cells(70, 25, 7), "28:59  ");
    // The blanks wipe out the end of a longer value.
    timeAdjust = -20;
    updateStatusLine();
    EXPECT_EQ(cells(70, 25, 7), "8:59   ");
}

TEST_F(StatusTest, SysopCursorKeysMoveTheLimitByTwoMinutes) {
    testKeyboardExtended(72);
    testKeyboardExtended(72);
    testKeyboardExtended(72);
    testKeyboardExtended(80);
    testKeyboardType("x");
    EXPECT_EQ(getKey(), 'x');
    EXPECT_EQ(timeAdjust, 4);
    updateStatusLine();
    EXPECT_EQ(cells(70, 25, 4), "34:0");
}

TEST_F(StatusTest, StatusLineOnTheLastRowOfTheTallMode) {
    consoleSetTextMode(textModeCo80 + textModeFont8x8);
    screenRows = static_cast<std::uint8_t>(consoleRows());
    ASSERT_EQ(screenRows, 50);
    consoleWindow(1, 1, 80, screenRows - 1);

    updateStatusLine();
    EXPECT_EQ(consoleRowText(50).substr(0, 8), "JOHN DOE");
    EXPECT_EQ(cells(70, 50, 4), "30:0");
    EXPECT_EQ(consoleRowText(25), "");
    EXPECT_EQ(consoleWindowBottom(), 49);
}

TEST_F(StatusTest, LongCountdownNeverScrollsTheScreen) {
    doorInfo.timeLeft = 32767;
    consoleWrite("top line");
    testClockAdvance(1'000);    // 32766:59 and its blanks would reach column 80
    updateStatusLine();
    EXPECT_EQ(cells(70, 25, 8), "32766:59");
    EXPECT_EQ(consoleCellChar(80, 25), ' ');
    EXPECT_EQ(consoleRowText(1), "top line");
    EXPECT_EQ(consoleRowText(25).substr(0, 8), "JOHN DOE");
}

TEST_F(StatusTest, KeepsColoursSetBehindTheKitsBack) {
    // An ANSI file sets the console's colours directly: blinking yellow on blue.
    consoleSetTextAttr(0x9E);
    updateStatusLine();
    EXPECT_EQ(consoleTextAttr(), 0x9E);
    EXPECT_EQ(localForeground, 7);
    EXPECT_EQ(localBackground, 0);
}

TEST_F(StatusTest, TimeOut) {
    struct Case {
        const char* what;
        int timeLeft;
        int adjust;
        int elapsedSeconds;
        bool limitOn;
        bool endsCall;
    } cases[] = {
        {"time used up", 1, 0, 60, true, true},
        {"nothing left at the start", 0, 0, 0, true, true},
        {"a second short of the minute", 1, 0, 59, true, false},
        {"sysop added time", 1, 2, 60, true, false},
        {"sysop took the time away", 3, -2, 60, true, true},
        {"check switched off", 0, 0, 120, false, false},
    };
    for (const Case& c : cases) {
        startKit();
        doorInfo.timeLeft = static_cast<std::int16_t>(c.timeLeft);
        timeAdjust = static_cast<std::int16_t>(c.adjust);
        timeLimitOn = c.limitOn;
        testClockAdvance(c.elapsedSeconds * 1000);
        int code = testRunUntilHalt([] { updateStatusLine(); });
        EXPECT_EQ(code, c.endsCall ? 0 : -1) << c.what;
        EXPECT_EQ(screenShows("(*** Time Out! ***)"), c.endsCall) << c.what;
    }
}

TEST_F(StatusTest, TimeOutInsideKeyWaitEndsTheProgram) {
    doorInfo.timeLeft = 0;
    EXPECT_EQ(testRunUntilHalt([] { getKey(); }), 0);
    EXPECT_TRUE(screenShows("(*** Time Out! ***)"));

    // With the status line off the limit is never looked at.
    startKit();
    doorInfo.timeLeft = 0;
    doorInfo.statusLineOn = false;
    testKeyboardType("k");
    EXPECT_EQ(testRunUntilHalt([] { EXPECT_EQ(getKey(), 'k'); }), -1);
    EXPECT_EQ(consoleRowText(25), "");
}

TEST_F(StatusTest, TimeOutFileIsShownInsteadOfTheMessage) {
    writeFile("TIMEUP.TXT", "Your time is up, friend.\r\n");
    timeOutFile = "TIMEUP.TXT";
    doorInfo.timeLeft = 0;
    EXPECT_EQ(testRunUntilHalt([] { updateStatusLine(); }), 0);
    EXPECT_TRUE(screenShows("Your time is up, friend."));
    EXPECT_FALSE(screenShows("Time Out!"));
}

TEST_F(StatusTest, LongTimeOutFileWithMorePromptEndsOnce) {
    // The more-prompt of the file waits for a key, and that wait refreshes
    // the status line again: the time-out must not start over inside it.
    std::string text;
    for (int i = 1; i <= 30; ++i) text += "Line " + std::to_string(i) + "\r\n";
    writeFile("TIMEUP.TXT", text);
    timeOutFile = "TIMEUP.TXT";
    doorInfo.timeLeft = 0;
    int prompts = 0;
    testOnIdle([&] {
        ++prompts;
        testKeyboardType("n");
    });
    EXPECT_EQ(testRunUntilHalt([] { getKey(); }), 0);
    testOnIdle(nullptr);
    EXPECT_EQ(prompts, 1);
    EXPECT_TRUE(screenShows("Line 30"));
}

class RemoteStatusTest : public RemoteKitTest {};

TEST_F(RemoteStatusTest, CallerSeesTheTimeOutButNeverTheStatusLine) {
    doorInfo.statusLineOn = true;
    doorInfo.timeLeft = 1;
    updateStatusLine();
    EXPECT_EQ(callerReceives(), "");

    testClockAdvance(60'000);
    EXPECT_EQ(testRunUntilHalt([] { updateStatusLine(); }), 0);
    EXPECT_EQ(callerReceives(), "(*** Time Out! ***)\r\n\r\n");
}

}  // namespace
