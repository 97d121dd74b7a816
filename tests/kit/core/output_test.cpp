#include "kit/core/output.h"

#include <gtest/gtest.h>

#include <string>

#include "kit/core/kit_fixture.h"

namespace {

class OutputTest : public KitTest {};

TEST_F(OutputTest, PagePauseComesAfterTwentyThreeLines) {
    testKeyboardType("k");
    int exitCode = run([] {
        for (int i = 1; i <= 23; ++i) writeLine("line " + std::to_string(i));
    });
    EXPECT_EQ(exitCode, -1);
    // The 23rd line took the key at the pause, and the prompt is erased locally.
    EXPECT_EQ(testKeyboardPending(), 0u);
    EXPECT_EQ(lineCounter, 1);
    EXPECT_EQ(consoleRowText(24), "");
    EXPECT_EQ(consoleWhereX(), 1);
    writeLine("line 24");   // on the last row, so the window scrolls
    EXPECT_EQ(consoleRowText(22), "line 23");
    EXPECT_EQ(consoleRowText(23), "line 24");
}

TEST_F(OutputTest, AKeyRequestStartsTheCountAgain) {
    for (int i = 0; i < 20; ++i) writeLine("x");
    testKeyboardType("k");
    getKey();
    for (int i = 0; i < 20; ++i) writeLine("y");
    EXPECT_EQ(lineCounter, 21);
}

TEST_F(OutputTest, PauseWaitsForItsKey) {
    // No key ever comes: the pause waits (until the test host gives up).
    int exitCode = run([] {
        for (int i = 0; i < 23; ++i) writeLine("z");
    });
    EXPECT_EQ(exitCode, 254);
    EXPECT_NE(consoleRowText(24).find("[Pause]"), std::string::npos);
}

TEST_F(OutputTest, PageCountWithPauseOffStillWraps) {
    pagePauseOn = false;
    for (int i = 0; i < 30; ++i) writeLine("n");
    EXPECT_EQ(lineCounter, 8);
}

TEST_F(OutputTest, WriteTextNeverPauses) {
    for (int i = 0; i < 40; ++i) writeText("a\r\n");
    EXPECT_EQ(lineCounter, 1);
}

TEST_F(OutputTest, ClearScreenClearsTheWindowOnly) {
    consoleWindow(1, 1, 80, 25);
    consoleGotoXY(1, 25);
    consoleWrite("status row");
    consoleWindow(1, 1, 80, 24);
    writeLine("text");
    lineCounter = 9;
    clearScreen();
    EXPECT_EQ(consoleRowText(1), "");
    EXPECT_EQ(consoleRowText(25), "status row");
    EXPECT_EQ(lineCounter, 1);
}

TEST_F(OutputTest, LocalAnsiRoutesThroughTheInterpreter) {
    localAnsi = true;
    writeLine("\x1b[1;31mred");
    EXPECT_EQ(consoleRowText(1), "red");
    EXPECT_EQ(consoleCellAttr(1, 1) & 0x0F, 12);
    localAnsi = false;
    writeText("\x1b[0m");
    EXPECT_EQ(consoleCellChar(1, 2), 0x1B);   // shown as its glyph
}

TEST_F(OutputTest, DoorTextReachesTheScreenWithEveryWrite) {
    assignDoorText(doorText);
    doorTextRewrite(doorText);
    doorTextWrite(doorText, "one\r\n");
    EXPECT_EQ(consoleRowText(1), "one");
    EXPECT_EQ(doorText.bufferEnd, 0u);
    std::string lots(300, 'w');
    doorTextWrite(doorText, lots);
    EXPECT_EQ(consoleRowText(2), std::string(80, 'w'));
    EXPECT_EQ(consoleRowText(5), std::string(60, 'w'));
    EXPECT_EQ(lineCounter, 1);   // not counted as lines
    doorTextClose(doorText);
    EXPECT_EQ(doorText.mode, DoorTextMode::closed);
}

TEST_F(OutputTest, DoorTextReadsLinesFromTheLocalKeyboard) {
    assignDoorText(doorText);
    doorTextReset(doorText);
    testKeyboardType("ab\bc\r\b\bxy\r");
    EXPECT_EQ(doorTextReadLine(doorText), "ac");
    EXPECT_EQ(doorTextReadLine(doorText), "xy");
    EXPECT_EQ(consoleRowText(1), "ac");
    EXPECT_EQ(consoleRowText(2), "xy");
}

}  // namespace
