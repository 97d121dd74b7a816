#include "kit/screen/video.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/console.h"
#include "support/host_fixture.h"

namespace {

class VideoTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        videoInit();
    }
};

TEST_F(VideoTest, AdapterIsAVgaWithAColourDisplay) {
    EXPECT_TRUE(hasEga());
    EXPECT_EQ(adapterType(), AdapterType::egaColor);
    EXPECT_EQ(screenSegment(), 0xB800u);
    EXPECT_GE(charHeight(), 8);
}

TEST_F(VideoTest, CursorOffHidesAndCursorOnGivesTheUnderline) {
    cursorOff();
    EXPECT_FALSE(consoleCursorVisible());
    cursorOn();
    EXPECT_TRUE(consoleCursorVisible());
}

TEST_F(VideoTest, RestoreBringsBackCellsAndCursor) {
    consoleTextColor(14);
    consoleTextBackground(1);
    consoleGotoXY(10, 5);
    consoleWrite("saved");
    saveScreen();
    consoleTextColor(7);
    consoleTextBackground(0);
    consoleClearScreen();
    consoleWrite("over it");
    restoreScreen();
    EXPECT_EQ(consoleRowText(5), "         saved");
    EXPECT_EQ(consoleCellAttr(10, 5), 0x1E);
    EXPECT_EQ(consoleRowText(1), "");
    EXPECT_EQ(consoleWhereX(), 15);
    EXPECT_EQ(consoleWhereY(), 5);
}

TEST_F(VideoTest, SavedCursorIsRelativeToTheWindow) {
    consoleWindow(11, 6, 60, 20);
    consoleGotoXY(3, 4);
    saveScreen();
    consoleWindow(1, 1, 80, 25);
    restoreScreen();
    EXPECT_EQ(consoleWhereX(), 3);
    EXPECT_EQ(consoleWhereY(), 4);
}

TEST_F(VideoTest, OnlyTheTopTwentyFiveRowsAreSavedInFiftyRowMode) {
    consoleSetTextMode(textModeCo80 + textModeFont8x8);
    ASSERT_EQ(consoleRows(), 50);
    consoleGotoXY(1, 25);
    consoleWrite("row 25");
    consoleGotoXY(1, 40);
    consoleWrite("row 40");
    saveScreen();
    consoleClearScreen();
    consoleGotoXY(1, 40);
    consoleWrite("drawn over");
    restoreScreen();
    EXPECT_EQ(consoleRowText(25), "row 25");
    EXPECT_EQ(consoleRowText(40), "drawn over");
}

TEST_F(VideoTest, TextFileExists) {
    writeFile("READ.ME", "text\r\n");
    mkdir(path("ADIR").c_str(), 0755);
    EXPECT_TRUE(textFileExists("READ.ME"));
    EXPECT_TRUE(textFileExists("read.me"));
    EXPECT_FALSE(textFileExists("MISSING.TXT"));
    EXPECT_FALSE(textFileExists("ADIR"));
    EXPECT_FALSE(textFileExists(""));
}

TEST_F(VideoTest, UpperCaseTouchesOnlyAToZ) {
    EXPECT_EQ(upperCase("john doe-42"), "JOHN DOE-42");
    EXPECT_EQ(upperCase("\x81\x87\xA4z{`"), "\x81\x87\xA4Z{`");   // accented letters stay
}

}  // namespace
