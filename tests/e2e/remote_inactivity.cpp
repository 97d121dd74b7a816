// INACTIVITY on the real program: a remote caller who sends nothing for that
// many seconds is told so and let go, with nothing stored and exit code 0;
// a caller whose keys come in time keeps the call.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>

#include "support/door_process.h"

namespace {

// The door puts this prefix before a caller's line when it stores it, so an expected list is the
// old list, the prefix, the typed text and CR LF. The space after \xFE also ends the hex escape.
const std::string listPrefix = " |08\xFE |07";
const std::string oldList = listPrefix + "first!\r\n";
const std::string oldBulletin = "old bulletin\r\n";
const std::string message = "*** Inactive too long, back to BBS ***";


// Each test gets its own directory with a two-second INACTIVITY limit. The parameter says whether
// the status line stays on: false adds STATUS OFF to the configuration, true leaves the setting
// out.
class RemoteInactivity : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // The length matters: with a RENEGADE.DAT of only 9000 bytes the program ends with exit
        // code 100 before the caller sees anything.
        dir_.write("RENEGADE.DAT", std::string(9471, '\0'));
        std::string cfg = "BBSTYPE DOORSYS\r\nBBSNAME Far Hills BBS\r\nINACTIVITY 2\r\n";
        if (!GetParam()) cfg += "STATUS OFF\r\n";
        dir_.write("VELTOR.CFG", cfg);
        dir_.write("DOOR.SYS", "COM1:\r\n0\r\n8\r\n1\r\n38400\r\nY\r\nY\r\nY\r\nY\r\nFar Away\r\n\r\n\r\n\r\n\r\n"
                               "100\r\n0\r\n\r\n\r\n60\r\nGR\r\n");
        dir_.write("VELTOR.dat", oldList);
        dir_.write("VELTOR.ans", oldBulletin);
        dir_.write("VELTOR.1", "THE WALL OF LINES\r\n");
    }

    DoorSpec spec() const {
        DoorSpec s;
        s.directory = dir_.path();
        s.caller = CallerLine::stdioSocket;
        return s;
    }

    static double secondsSince(std::chrono::steady_clock::time_point start) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    ScratchDir dir_;
};

TEST_P(RemoteInactivity, ASilentCallerIsLetGo) {
    DoorSpec s = spec();
    // Keeps standard error apart from the sysop's terminal, so that the end line for the log can
    // be looked for on its own.
    s.captureStderr = true;
    DoorProcess door(s);
    ASSERT_TRUE(door.waitForCallerText("to abort and return to BBS.", 20000)) << door.callerScreen().text();
    auto prompt = std::chrono::steady_clock::now();
    ASSERT_TRUE(door.waitExit(10000));
    EXPECT_NE(door.standardError().find("veltor: node 1: inactivity"), std::string::npos) << door.standardError();
    double waited = secondsSince(prompt);
    EXPECT_EQ(door.exitCode(), 0);
    // The clock starts when the test sees the prompt, a little after the door wrote it, so the
    // lower bound stays below the full two seconds.
    EXPECT_GT(waited, 1.5);
    EXPECT_LT(waited, 8.0);
    EXPECT_TRUE(door.callerScreen().contains(message)) << door.callerScreen().text();
    // Escapes and blanks are taken out of both sides, so cursor moves or colour changes within the
    // message do not break the match.
    EXPECT_NE(withoutEscapesAndBlanks(door.sysopOutput()).find(withoutEscapesAndBlanks(message)), std::string::npos)
        << "the sysop is told too";
    EXPECT_EQ(dir_.read("VELTOR.dat"), oldList);
    EXPECT_EQ(dir_.read("VELTOR.ans"), oldBulletin);
}

TEST_P(RemoteInactivity, KeysInTimeKeepTheCall) {
    DoorProcess door(spec());
    ASSERT_TRUE(door.waitForCallerText("to abort and return to BBS.", 20000)) << door.callerScreen().text();
    auto prompt = std::chrono::steady_clock::now();
    for (const char* key : {"a", "b", "c"}) {
        // Each pause is shorter than the limit, but together they exceed it. If keys did not
        // restart the count, the door would be gone at the second check, about 3 s after the
        // prompt.
        door.pump(1500);
        ASSERT_TRUE(door.running()) << "let go after " << secondsSince(prompt) << " s";
        door.sendCaller(key);
    }
    door.pump(1500);
    door.sendCaller("\r");
    ASSERT_TRUE(door.waitForCallerText("Back to Far Hills BBS...")) << door.callerScreen().text();
    ASSERT_TRUE(door.waitExit());
    EXPECT_EQ(door.exitCode(), 0);
    // Four pauses of 1.5 s make about 6 s, three times the limit.
    EXPECT_GT(secondsSince(prompt), 5.0);
    EXPECT_FALSE(door.callerScreen().contains(message));
    EXPECT_EQ(dir_.read("VELTOR.dat"), oldList + listPrefix + "abc\r\n");
}

INSTANTIATE_TEST_SUITE_P(StatusLine, RemoteInactivity, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& statusOn) { return statusOn.param ? "On" : "Off"; });

}  // namespace
