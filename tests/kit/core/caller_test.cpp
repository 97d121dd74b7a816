// What the caller receives and sends on a remote call: colour sequences,
// text and line ends, the form feed, keys and the carrier.
#include <gtest/gtest.h>

#include <string>

#include "kit/core/kit_fixture.h"

namespace {

class CallerTest : public RemoteKitTest {};

TEST_F(CallerTest, ColourSequences) {
    struct Case {
        bool foreground;
        int color;
        const char* sent;
    };
    // DOS and ANSI number red and blue the other way round, so 1 becomes 4 and 6 becomes 3.
    // Foregrounds from 8 up add bold: 9 is 8 + 1, sent as "1;34". Backgrounds drop that bit, so 9
    // is sent like 1. 16 is out of range and sends nothing.
    for (const Case& c : {Case{true, 7, "\x1b[0;37m"}, Case{true, 15, "\x1b[1;37m"}, Case{true, 0, "\x1b[0;30m"},
                          Case{true, 9, "\x1b[1;34m"}, Case{true, 6, "\x1b[0;33m"}, Case{false, 1, "\x1b[44m"},
                          Case{false, 9, "\x1b[44m"}, Case{false, 8, "\x1b[40m"}, Case{false, 6, "\x1b[43m"},
                          Case{false, 16, ""}, Case{true, 16, ""}}) {
        SCOPED_TRACE(c.color);
        if (c.foreground)
            setForeground(c.color);
        else
            setBackground(c.color);
        // Each call returns only what arrived since the last one, so the cases do not mix.
        EXPECT_EQ(callerReceives(), c.sent);
    }
    EXPECT_EQ(consoleRowText(1), "");   // nothing of it shows locally
}

TEST_F(CallerTest, SameColourTwiceIsSentTwice) {
    setForeground(4);
    // Repeats are not filtered out against the current colour.
    setForeground(4);
    EXPECT_EQ(callerReceives(), "\x1b[0;31m\x1b[0;31m");
}

TEST_F(CallerTest, NoSequencesWithoutAnsi) {
    doorInfo.ansiMode = false;
    setForeground(12);
    setBackground(3);
    writeText("x");
    EXPECT_EQ(callerReceives(), "x");
}

TEST_F(CallerTest, TextLinesAndFormFeed) {
    writeText("one");
    writeLine(" two");
    clearScreen();
    sendString("only there");
    // writeText adds no line end, writeLine adds CR LF, and with ANSI the form feed is followed by
    // clear and home.
    EXPECT_EQ(callerReceives(), "one two\r\n\x0c\x1b[2J\x1b[Honly there");
    EXPECT_EQ(consoleRowText(1), "");   // cleared, and sendString shows nothing

    // Without ANSI the form feed alone: the caller's terminal knows no more.
    doorInfo.ansiMode = false;
    clearScreen();
    EXPECT_EQ(callerReceives(), "\x0c");
}

TEST_F(CallerTest, QuietModeKeepsTheBellForTheCaller) {
    doorInfo.quietMode = true;
    writeLine("ding\a!");
    EXPECT_EQ(callerReceives(), "ding\a!\r\n");
    // The bell is dropped locally without leaving a gap.
    EXPECT_EQ(consoleRowText(1), "ding!");
}

TEST_F(CallerTest, PausePromptStaysOnTheCallersScreen) {
    callerTypes("k");
    pagePause();
    // Seven backspaces for the seven characters of "[Pause]": they move the cursor back but erase
    // nothing.
    EXPECT_EQ(callerReceives(), "[Pause]\b\b\b\b\b\b\b");
    EXPECT_EQ(consoleRowText(1), "");
}

TEST_F(CallerTest, LocalModeSendsNothing) {
    doorInfo.localMode = true;
    writeLine("local only");
    setForeground(14);
    clearScreen();
    writeText("still local");
    EXPECT_EQ(callerReceives(), "");
    // On row 1 because clearScreen also sent the local cursor home.
    EXPECT_EQ(consoleRowText(1), "still local");
    EXPECT_EQ(consoleTextAttr(), 0x0E);
}

TEST_F(CallerTest, CallersCursorKeysAndLineEditing) {
    callerTypes("\x1b[A");
    // The three bytes of cursor up arrive as the single key 5.
    EXPECT_EQ(getKey(), 5);
    EXPECT_TRUE(lastKeyRemote);
    callerTypes("ab\bc\r");
    String text;
    lineInput(text, 70, false);
    EXPECT_EQ(text.str(), "ac");
    // The backspace is echoed as back, blank, back, which wipes the "b" from the caller's screen.
    EXPECT_EQ(callerReceives(), "ab\b \bc\r\n");
}

TEST_F(CallerTest, CallersKeyAndSysopsKeyInOnePassAreBothDelivered) {
    callerTypes("r");
    testKeyboardType("s");
    std::string got;
    got += waitKey();
    got += waitKey();
    // Both keys are waiting at the first call; taking the caller's must not lose the sysop's.
    EXPECT_EQ(got, "rs");
}

TEST_F(CallerTest, CarrierLossEndsTheCallWithALocalMessage) {
    writeText("before");
    EXPECT_EQ(callerReceives(), "before");
    callerHangsUp();
    // No key is waiting, so waitKey meets the lost carrier and run returns the exit code.
    int exitCode = run([] { waitKey(); });
    EXPECT_EQ(exitCode, 0);
    std::string screen;
    // Rows are joined with line ends so that the search matches the message only as a whole row.
    for (int row = 1; row <= 24; ++row) screen += consoleRowText(row) + "\n";
    EXPECT_NE(screen.find("\n*** No carrier, back to BBS ***\n"), std::string::npos) << screen;
}

}  // namespace
