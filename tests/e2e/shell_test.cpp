// The sysop's DOS shell on a real terminal: the shell gets the terminal in
// its normal mode, and the door gets it back raw with its screen redrawn.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <termios.h>

#include <string>

#include "support/door_process.h"

namespace {

constexpr const char* promptText = "to abort and return to BBS.";

// A sysop fast logon in a scratch BBS directory: RENEGADE.DAT names the
// current directory, one header screen, an empty list.
void makeBbs(const ScratchDir& dir, const std::string& shellBody) {
    dir.write("RENEGADE.DAT", std::string(9471, '\0'));
    dir.write("VELTOR.CFG", "BBSTYPE SYSOP\r\nBBSNAME Shell Test BBS\r\n");
    dir.write("VELTOR.1", "\x1b[1;36mHeader of the shell test\x1b[0m\r\n");
    dir.write("VELTOR.dat", "");
    dir.write("shell.sh", "#!/bin/sh\n" + shellBody + "\n");
    chmod(dir.file("shell.sh").c_str(), 0755);
}

TEST(ShellEndToEnd, ShellGetsANormalTerminalAndTheScreenComesBack) {
    ScratchDir dir;
    // The shell records the terminal's modes, scribbles on the screen, and
    // waits for a line, as an interactive shell would.
    makeBbs(dir,
            "stty -a < /dev/tty > modes.txt\n"
            "printf '\\033[2J\\033[Hin the shell\\n'\n"
            "read answer\n"
            "echo \"$answer\" > answer.txt");

    DoorSpec spec;
    spec.directory = dir.path();
    spec.env = {"COMSPEC=", "SHELL=" + dir.file("shell.sh")};
    DoorProcess door(spec);

    ASSERT_TRUE(door.waitForSysopText(promptText)) << door.sysopScreen().text();
    door.typeSysop("\x1b" "d");     // Alt-D
    ASSERT_TRUE(door.waitForSysopText("in the shell")) << door.sysopScreen().text();
    EXPECT_TRUE(DoorProcess::isNormalMode(door.sysopTerminalModes()));

    // The terminal's own line editing works while the shell runs.
    door.typeSysop("exit now\r");
    ASSERT_TRUE(door.waitFor([&] { return dir.read("answer.txt") == "exit now\n"; }));
    EXPECT_NE(dir.read("modes.txt").find(" icanon"), std::string::npos) << dir.read("modes.txt");

    // Back in the door: its screen redrawn, the terminal raw again.
    ASSERT_TRUE(door.waitForSysopText(promptText)) << door.sysopScreen().text();
    EXPECT_TRUE(door.waitFor([&] { return !door.sysopScreen().contains("in the shell"); }))
        << door.sysopScreen().text();
    EXPECT_TRUE(door.sysopScreen().contains("Header of the shell test"));
    EXPECT_TRUE(door.sysopScreen().contains("Sysop is in shell, please wait..."));
    EXPECT_FALSE(DoorProcess::isNormalMode(door.sysopTerminalModes()));

    // The door still reads keys: a typed oneliner is stored.
    door.typeSysop("after the shell\r");
    ASSERT_TRUE(door.waitExit(15000)) << door.sysopScreen().text();
    EXPECT_EQ(door.exitCode(), 0);
    EXPECT_NE(dir.read("VELTOR.dat").find("after the shell"), std::string::npos);
    EXPECT_TRUE(DoorProcess::isNormalMode(door.sysopTerminalModes()));
}

}  // namespace
