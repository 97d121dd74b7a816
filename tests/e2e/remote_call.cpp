// A remote call from start-up to the release of the port: `veltor` started
// by a BBS with a DOOR.SYS for COM1 and the caller on a socket or a pty,
// through the FOSSIL and through the internal UART driver. The caller's
// screen is read through libvterm, as a real terminal would show it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "support/door_process.h"
#include "support/remote_door.h"

namespace {

const std::string listPrefix = " |08\xFE |07";
const std::string oldList = listPrefix + "first!\r\n" + listPrefix + "second\r\n";
const std::string oldBulletin = "old bulletin\r\n";
const std::string header =
    "\x1b[1;33mTHE WALL OF LINES\x1b[0m\r\n\x1b[0;36mcyan under it\x1b[0m\r\n";

// A BBS directory for one call: the door's files in the current directory
// (RENEGADE.DAT names an empty directory), one header screen.
class RemoteCall : public testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        dir_.write("RENEGADE.DAT", std::string(9471, '\0'));
        std::string cfg = "BBSTYPE DOORSYS\r\nBBSNAME Far Hills BBS\r\n";
        if (GetParam() == Backend::internal) cfg += "INTERNAL\r\n";
        dir_.write("VELTOR.CFG", cfg);
        dir_.write("DOOR.SYS", remoteDoorSys("COM1:"));
        dir_.write("VELTOR.dat", oldList);
        dir_.write("VELTOR.ans", oldBulletin);
        dir_.write("VELTOR.1", header);
    }

    DoorSpec spec(CallerLine caller) const {
        DoorSpec s;
        s.directory = dir_.path();
        s.caller = caller;
        return s;
    }

    // Up to the caller's prompt for the new line.
    static void waitForPrompt(DoorProcess& door) {
        ASSERT_TRUE(door.waitForCallerText("to abort and return to BBS.", 20000))
            << door.callerScreen().text();
        door.pump(300);
    }

    static void expectScreenOfTheDoor(VtermScreen& screen) {
        int title = screen.findRow("THE WALL OF LINES");
        ASSERT_EQ(title, 1) << "cleared and homed first\n" << screen.text();
        EXPECT_EQ(screen.foregroundAt(screen.findColumn(title, "THE WALL"), title), 14);
        int cyan = screen.findRow("cyan under it");
        ASSERT_NE(cyan, 0);
        EXPECT_EQ(screen.foregroundAt(screen.findColumn(cyan, "cyan"), cyan), 3);

        int credit = screen.findRow("Veltor's by");
        ASSERT_NE(credit, 0) << screen.text();
        int at = screen.findColumn(credit, "Veltor's by");
        EXPECT_EQ(screen.charAt(at - 3, credit), 0xFE);
        EXPECT_EQ(screen.foregroundAt(at - 3, credit), 1);
        EXPECT_EQ(screen.foregroundAt(at - 2, credit), 9);
        EXPECT_EQ(screen.foregroundAt(at, credit), 15);

        int prompt = screen.findRow("Enter your oneliner now!");
        ASSERT_NE(prompt, 0);
        int e = screen.findColumn(prompt, "Enter");
        EXPECT_EQ(screen.foregroundAt(e, prompt), 7);
        EXPECT_EQ(screen.foregroundAt(e + 1, prompt), 15);

        int help = screen.findRow("|XX where XX is");
        ASSERT_NE(help, 0) << "pipe codes of the help text reach the caller as written";
        EXPECT_NE(screen.findRow("Ex: |09 = Blue."), 0);

        int abort = screen.findRow("Press [Enter] to abort and return to BBS.");
        ASSERT_NE(abort, 0);
        EXPECT_EQ(screen.foregroundAt(screen.findColumn(abort, "["), abort), 8);
    }

    ScratchDir dir_;
};

TEST_P(RemoteCall, CallerOnASocketStoresALine) {
    DoorProcess door(spec(CallerLine::stdioSocket));
    // What the BBS showed before (its menu) is gone once the door clears.
    door.callerScreen().feed("\x1b[5;1HMENU OF THE BBS");
    waitForPrompt(door);
    expectScreenOfTheDoor(door.callerScreen());
    EXPECT_FALSE(door.callerScreen().contains("MENU OF THE BBS")) << door.callerScreen().text();
    EXPECT_FALSE(door.callerScreen().contains("Vitesse")) << "the information screen is local";

    door.sendCaller("Hello from |12afar");
    ASSERT_TRUE(door.waitForCallerText("Hello from |12afar"));
    door.sendCaller("\r");
    ASSERT_TRUE(door.waitForCallerText("Back to Far Hills BBS..."));
    ASSERT_TRUE(door.waitExit(10000));
    EXPECT_EQ(door.exitCode(), 0);

    EXPECT_EQ(dir_.read("VELTOR.dat"), oldList + listPrefix + "Hello from |12afar\r\n");
    EXPECT_EQ(dir_.read("VELTOR.ans"), header + oldList + listPrefix + "Hello from |12afar\r\n");
    EXPECT_TRUE(sysopTerminalShows(door, "Removing fossil..."));
    EXPECT_EQ(door.callerOutput().find("Removing"), std::string::npos);
}

TEST_P(RemoteCall, PastedLineOfSeventyCharactersArrivesWhole) {
    DoorProcess door(spec(CallerLine::stdioSocket));
    waitForPrompt(door);
    std::string line;
    for (int i = 0; i < 70; ++i) line += static_cast<char>('A' + i % 26);
    door.sendCaller(line + "\r");
    ASSERT_TRUE(door.waitForCallerText("Back to Far Hills BBS...", 20000));
    ASSERT_TRUE(door.waitExit());
    EXPECT_EQ(door.exitCode(), 0);
    EXPECT_EQ(dir_.read("VELTOR.dat"), oldList + listPrefix + line + "\r\n");
}

TEST_P(RemoteCall, HangUpWhileWaitingEndsTheCallAndKeepsTheFiles) {
    DoorProcess door(spec(CallerLine::stdioSocket));
    waitForPrompt(door);
    door.sendCaller("half a li");
    ASSERT_TRUE(door.waitForCallerText("half a li"));
    door.hangUpCaller();
    ASSERT_TRUE(door.waitExit());
    EXPECT_EQ(door.exitCode(), 0);
    EXPECT_EQ(door.callerOutput().find("No carrier"), std::string::npos);
    EXPECT_EQ(dir_.read("VELTOR.dat"), oldList);
    EXPECT_EQ(dir_.read("VELTOR.ans"), oldBulletin);
}

TEST_P(RemoteCall, EveryByteOfTheHeaderReachesTheCaller) {
    // Ctrl-Z ends a text file, so it is the one byte a screen cannot hold.
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        if (b != 0x1A) bytes += static_cast<char>(b);
    dir_.write("VELTOR.1", bytes);
    DoorProcess door(spec(CallerLine::stdioSocket));
    waitForPrompt(door);
    EXPECT_NE(door.callerOutput().find(bytes), std::string::npos);
    door.sendCaller("\r");
    ASSERT_TRUE(door.waitExit());
    EXPECT_EQ(door.exitCode(), 0);
}

TEST_P(RemoteCall, TelnetLineDoublesTheByteFF) {
    std::string bytes = std::string("a\xFF") + '\0' + "b\xFF\xFFz";
    dir_.write("VELTOR.1", bytes);
    DoorSpec s = spec(CallerLine::fdSocket);
    s.callerOptions = ",telnet";
    DoorProcess door(s);
    waitForPrompt(door);
    EXPECT_NE(door.callerOutput().find(std::string("a\xFF\xFF") + '\0' + "b\xFF\xFF\xFF\xFFz"),
              std::string::npos);
    // A telnet client ends a line with CR NUL.
    door.sendCaller(std::string("ok\r") + '\0');
    ASSERT_TRUE(door.waitExit());
    EXPECT_EQ(door.exitCode(), 0);
    EXPECT_EQ(dir_.read("VELTOR.dat"), oldList + listPrefix + "ok\r\n");
}

INSTANTIATE_TEST_SUITE_P(Backends, RemoteCall, testing::Values(Backend::fossil, Backend::internal),
                         backendName);

using RemoteCallFossil = RemoteCall;

TEST_P(RemoteCallFossil, CallerOnAPtyOfTheBbs) {
    DoorProcess door(spec(CallerLine::stdioPty));
    waitForPrompt(door);
    expectScreenOfTheDoor(door.callerScreen());
    door.sendCaller("from a pty\r");
    ASSERT_TRUE(door.waitForCallerText("Back to Far Hills BBS..."));
    ASSERT_TRUE(door.waitExit());
    EXPECT_EQ(door.exitCode(), 0);
    EXPECT_EQ(dir_.read("VELTOR.dat"), oldList + listPrefix + "from a pty\r\n");
    EXPECT_TRUE(DoorProcess::isNormalMode(door.callerTerminalModes()))
        << "the caller's pty is back in its normal mode";
    EXPECT_TRUE(sysopTerminalShows(door, "Removing fossil..."));
}

TEST_P(RemoteCallFossil, PortWithoutALineWarnsAndGoesOn) {
    // Without a list the door's own flow stops at reading it (run-time
    // error 2): reaching that shows that start-up went on after the warning.
    std::remove(dir_.file("VELTOR.dat").c_str());
    DoorSpec s = spec(CallerLine::none);
    // The other ports have no line either, so the sysop's terminal on
    // standard input and output is nobody's line.
    s.env = {"DOOR_COM1=none", "DOOR_COM2=none", "DOOR_COM3=none", "DOOR_COM4=none"};
    DoorProcess door(s);
    ASSERT_TRUE(door.waitExit(20000));
    EXPECT_EQ(door.exitCode(), 2);
    EXPECT_TRUE(sysopTerminalShows(door, "An error with the Fossil Driver as occured. Add INTERNAL"))
        << door.sysopOutput();
    EXPECT_TRUE(sysopTerminalShows(door, "in the config file VELTOR.CFG."));
}

INSTANTIATE_TEST_SUITE_P(Backends, RemoteCallFossil, testing::Values(Backend::fossil),
                         backendName);

} // namespace
