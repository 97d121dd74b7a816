// A local call that cannot go on, and a call ended by a signal: the exit
// code, the message, and the sysop's terminal back in its normal mode.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "support/door_process.h"

namespace {

class LocalFailures : public testing::Test {
protected:
    void SetUp() override { dir_.copyFrom(VELTOR_SOURCE_DIR "/demo"); }

    DoorSpec spec() const {
        DoorSpec s;
        s.directory = dir_.path();
        s.args = {"1"};
        return s;
    }

    // Everything the program wrote on the sysop's terminal, as text.
    static bool terminalSaw(const DoorProcess& door, const std::string& text) {
        return door.sysopOutput().find(text) != std::string::npos;
    }

    ScratchDir dir_;
};

TEST_F(LocalFailures, FilesThatEndTheRunBeforeTheCallerSeesAnything) {
    struct Case {
        const char* what;
        const char* remove;          // file taken away
        std::string renegade;        // RENEGADE.DAT written instead, when not empty
        int exitCode;
        const char* message;
    };
    for (const Case& c : {Case{"no RENEGADE.DAT", "RENEGADE.DAT", "", 0, "RENEGADE.DAT not found!"},
                          Case{"a short RENEGADE.DAT", "", std::string(9000, '\0'), 100, "100"},
                          Case{"no VELTOR.dat", "DATA/VELTOR.dat", "", 2, "2"}}) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        dir.copyFrom(VELTOR_SOURCE_DIR "/demo");
        if (*c.remove) std::filesystem::remove(dir.file(c.remove));
        if (!c.renegade.empty()) dir.write("RENEGADE.DAT", c.renegade);
        DoorSpec s = spec();
        s.directory = dir.path();
        DoorProcess door(s);
        ASSERT_TRUE(door.waitExit());
        EXPECT_EQ(door.exitCode(), c.exitCode);
        EXPECT_TRUE(door.sysopScreen().contains(c.message)) << door.sysopScreen().text();
        EXPECT_FALSE(terminalSaw(door, "Enter your oneliner"));
        EXPECT_TRUE(DoorProcess::isNormalMode(door.sysopTerminalModes()));
        EXPECT_FALSE(dir.exists("DATA/VELTOR.ans"));
        if (c.exitCode != 0) {
            // The report comes on a screen the exit handler cleared: nothing
            // else is left on it but the end line for the log (standard
            // error is the sysop's terminal here).
            int row = door.sysopScreen().findRow(c.message);
            for (int r = 1; r <= door.sysopScreen().rows(); ++r) {
                if (r == row || door.sysopScreen().rowText(r).starts_with("veltor: node 1: error ")) continue;
                EXPECT_EQ(door.sysopScreen().rowText(r), "") << "row " << r;
            }
        }
    }
}

TEST_F(LocalFailures, SignalsEndTheCallThroughTheExitHandler) {
    const std::string list = dir_.read("DATA/VELTOR.dat");
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        DoorProcess door(spec());
        ASSERT_TRUE(door.waitForSysopText("to abort and return to BBS.")) << door.sysopScreen().text();
        door.typeSysop("half a line");
        ASSERT_TRUE(door.waitForSysopText("half a line"));
        door.sendSignal(sig);
        ASSERT_TRUE(door.waitExit());
        EXPECT_EQ(door.exitSignal(), 0);
        EXPECT_GE(door.exitCode(), 0);
        EXPECT_TRUE(DoorProcess::isNormalMode(door.sysopTerminalModes()));
        EXPECT_TRUE(door.sysopScreen().isBlankBut("veltor: node 1: signal ")) << door.sysopScreen().text();
        EXPECT_EQ(dir_.read("DATA/VELTOR.dat"), list);
        EXPECT_FALSE(dir_.exists("DATA/VELTOR.ans"));
    }
}

TEST_F(LocalFailures, HeadlessCallWritesTheScreenToStandardError) {
    // No terminal at all: the run-time error report is not lost.
    std::filesystem::remove(dir_.file("DATA/VELTOR.dat"));
    DoorSpec s = spec();
    s.sysopTerminal = false;
    DoorProcess door(s);
    ASSERT_TRUE(door.waitExit());
    EXPECT_EQ(door.exitCode(), 2);
    EXPECT_NE(door.standardError().find("2"), std::string::npos) << door.standardError();
}

TEST_F(LocalFailures, HelpBoxWithoutAKeyboardDoesNotHoldTheNode) {
    // The help box waits for a key; with no terminal at all that read gives
    // Enter, and the program ends on its own.
    DoorSpec s = spec();
    s.args = {"?"};
    s.sysopTerminal = false;
    DoorProcess door(s);
    ASSERT_TRUE(door.waitExit());
    EXPECT_EQ(door.exitCode(), 0);
}

}  // namespace
