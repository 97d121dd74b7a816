// A local call in a copy of the demo BBS, on the sysop's terminal (a pty
// read through libvterm): the header, the credit line and the prompts in
// their colours, the line stored, the bulletin rebuilt, the goodbye.
#include <gtest/gtest.h>

#include <string>

#include "support/door_process.h"

namespace {

// The bytes expected in front of each stored line. The space after \xFE also ends the hex escape.
const std::string prefix = " |08\xFE |07";

// Builds the expected bytes of a list file: listOf(2, "old") is old1 and old2, each with the
// prefix in front and CRLF behind.
std::string listOf(int count, const std::string& tag) {
    std::string s;
    for (int i = 1; i <= count; ++i) s += prefix + tag + std::to_string(i) + "\r\n";
    return s;
}

class LocalDemo : public testing::Test {
protected:
    void SetUp() override { dir_.copyFrom(VELTOR_SOURCE_DIR "/demo"); }

    // The default argument "2" selects the header that header(2) reads back; a test passing
    // another number must compare with that one.
    DoorSpec spec(std::vector<std::string> args = {"2"}) const {
        DoorSpec s;
        s.directory = dir_.path();
        s.args = std::move(args);
        return s;
    }

    // A failed ASSERT here returns from this helper only, so the test itself carries on.
    static void waitForPrompt(DoorProcess& door) {
        ASSERT_TRUE(door.waitForSysopText("to abort and return to BBS.")) << door.sysopScreen().text();
        // The text waited for is not the last thing drawn: the input row two below it is checked
        // right afterwards, so its output is given time to arrive.
        door.pump(200);
    }

    // The end of every run: exit code 0 after the goodbye, the terminal
    // back in its normal mode, the screen cleared (standard error is the
    // sysop's terminal here, so the end line for the log stands under it).
    static void expectOrderlyEnd(DoorProcess& door) {
        // The goodbye has to be caught before the exit, as the screen is blank by then.
        ASSERT_TRUE(door.waitForSysopText("Back to The Veltor Demo BBS...", 10000)) << door.sysopScreen().text();
        ASSERT_TRUE(door.waitExit());
        EXPECT_EQ(door.exitCode(), 0);
        EXPECT_TRUE(DoorProcess::isNormalMode(door.sysopTerminalModes()));
        EXPECT_TRUE(door.sysopScreen().isBlankBut("veltor: node 1: ")) << door.sysopScreen().text();
    }

    // Read from the test's own copy, so the expected bulletin follows whatever the demo's header
    // holds.
    std::string header(int n) const { return dir_.read("DATA/VELTOR." + std::to_string(n)); }

    ScratchDir dir_;
};

TEST_F(LocalDemo, ShowsTheScreenStoresTheLineAndSaysGoodbye) {
    DoorProcess door(spec());
    waitForPrompt(door);
    VtermScreen& screen = door.sysopScreen();

    int title = screen.findRow("V E L T O R   O N E L I N E R S");
    // Rows and columns count from 1. Colours are numbered as in PC text mode, where 14 is yellow
    // and 7 light grey.
    ASSERT_GT(title, 0) << screen.text();
    int column = screen.findColumn(title, "V E L T O R");
    EXPECT_EQ(screen.foregroundAt(column, title), 15);
    EXPECT_EQ(screen.backgroundAt(column, title), 1);
    EXPECT_EQ(screen.foregroundAt(1, title), 14);   // the yellow frame

    int credit = screen.findRow("Veltor's by Valdric Doorkits");
    ASSERT_GT(credit, title);
    EXPECT_EQ(screen.rowText(credit), "\xFE\xFE Veltor's by Valdric Doorkits\xFE\xFE");
    EXPECT_EQ(screen.foregroundAt(1, credit), 1);
    EXPECT_EQ(screen.foregroundAt(2, credit), 9);
    // The word's first letter is light grey and the next one white, so both columns are checked.
    int v = screen.findColumn(credit, "Valdric");
    EXPECT_EQ(screen.foregroundAt(v, credit), 7);
    EXPECT_EQ(screen.foregroundAt(v + 1, credit), 15);

    int enter = screen.findRow("Enter your oneliner now!");
    EXPECT_EQ(enter, credit + 3);
    EXPECT_EQ(screen.foregroundAt(1, enter), 7);
    EXPECT_EQ(screen.foregroundAt(2, enter), 15);
    EXPECT_GT(screen.findRow("You can use the pipe color system with |XX where XX is"), enter);
    EXPECT_GT(screen.findRow("a number from 00 to 15. Ex: |09 = Blue."), enter);
    int press = screen.findRow("Press [Enter] to abort and return to BBS.");
    EXPECT_EQ(screen.foregroundAt(7, press), 8);
    // Before a key is pressed the input row shows just the prefix's square, in the colour 8 its
    // |08 sets.
    EXPECT_EQ(screen.rowText(press + 2), "\xFE");
    EXPECT_EQ(screen.foregroundAt(1, press + 2), 8);
    EXPECT_NE(screen.rowText(25).find("Veltor's 1.0 - Node 1"), std::string::npos);   // status line

    door.typeSysop("Hello |12there");
    // The echo must be on the screen before its colour is read. The square and a space fill
    // columns 1 and 2, so typed text starts in column 3, and the pipe code shows as typed.
    ASSERT_TRUE(door.waitForSysopText("\xFE Hello |12there"));
    EXPECT_EQ(screen.foregroundAt(3, press + 2), 7);   // typed in light grey
    door.typeSysop("\r");
    expectOrderlyEnd(door);

    const std::string list = prefix + "Hello |12there\r\n";
    EXPECT_EQ(dir_.read("DATA/VELTOR.dat"), list);
    // The bulletin is the chosen header's bytes followed by the whole list, pipe codes
    // unconverted.
    EXPECT_EQ(dir_.read("DATA/VELTOR.ans"), header(2) + list);
}

TEST_F(LocalDemo, AfterNineLinesTheOldestGivesWay) {
    // Eight lines leave room for one: the first run fills the nine, and the second has to drop
    // old1.
    dir_.write("DATA/VELTOR.dat", listOf(8, "old"));
    for (const char* line : {"ninth", "tenth"}) {
        DoorProcess door(spec({"1"}));
        waitForPrompt(door);
        door.typeSysop(std::string(line) + "\r");
        expectOrderlyEnd(door);
    }
    // Cutting the length of one line off the front leaves old2 to old8; with the two new lines
    // that makes nine.
    std::string expected = listOf(8, "old").substr(listOf(1, "old").size()) + prefix + "ninth\r\n" +
                           prefix + "tenth\r\n";
    EXPECT_EQ(dir_.read("DATA/VELTOR.dat"), expected);
    EXPECT_EQ(dir_.read("DATA/VELTOR.ans"), header(1) + expected);
}

TEST_F(LocalDemo, EnterAloneAbortsAndLeavesTheFilesAlone) {
    dir_.write("DATA/VELTOR.dat", listOf(3, "kept"));
    // No header and list would add up to this text, so a rebuilt bulletin would show as a
    // difference.
    dir_.write("DATA/VELTOR.ans", "the old bulletin\r\n");
    DoorProcess door(spec());
    waitForPrompt(door);
    door.typeSysop("\r");
    ASSERT_TRUE(door.waitForSysopText("Aborted!")) << door.sysopScreen().text();
    VtermScreen& screen = door.sysopScreen();
    int row = screen.findRow("Aborted!");
    // The word's first and last letters, columns 1 and 8, are dark red, and the second is bright
    // red.
    EXPECT_EQ(screen.foregroundAt(1, row), 4);
    EXPECT_EQ(screen.foregroundAt(2, row), 12);
    EXPECT_EQ(screen.foregroundAt(8, row), 4);
    expectOrderlyEnd(door);
    EXPECT_EQ(dir_.read("DATA/VELTOR.dat"), listOf(3, "kept"));
    EXPECT_EQ(dir_.read("DATA/VELTOR.ans"), "the old bulletin\r\n");
}

TEST_F(LocalDemo, HeaderIsDrawnAtRandomWithoutAnArgument) {
    // An empty argument list leaves the choice of header to the door, so a title from any of them
    // is accepted.
    DoorProcess door(spec({}));
    waitForPrompt(door);
    VtermScreen& screen = door.sysopScreen();
    bool shown = screen.contains("the wall of oneliners") || screen.contains("V E L T O R   O N E L I N E R S") ||
                 screen.contains("V E L T O R");
    EXPECT_TRUE(shown) << screen.text();
    door.typeSysop("\r");
    expectOrderlyEnd(door);
}

TEST_F(LocalDemo, CtrlCOnTheSysopsKeyboardIsAKey) {
    DoorProcess door(spec());
    waitForPrompt(door);
    // The key neither ends the door nor gets lost: it is stored as a dot. The escape stops at the
    // o, which is no hex digit.
    door.typeSysop("\x03ok\r");
    expectOrderlyEnd(door);
    EXPECT_EQ(dir_.read("DATA/VELTOR.dat"), prefix + ".ok\r\n");
}

}  // namespace
