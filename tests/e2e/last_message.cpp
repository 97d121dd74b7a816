// The door's last words on the caller's screen: a BBS may clear the screen
// the moment a door ends, so every message right before the end (an error,
// inactivity, a time out) must stand for two seconds while the caller's line
// is up, and show as soon as it is written.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>

#include "support/door_process.h"
#include "support/remote_door.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

class LastMessage : public testing::Test {
protected:
    void SetUp() override {
        dir_.copyFrom(VELTOR_SOURCE_DIR "/demo");
        dir_.write("VELTOR.CFG", "BBSTYPE DOORSYS\r\nINACTIVITY 1\r\n");
        dir_.write("DOOR.SYS", remoteDoorSys());
    }

    DoorSpec spec() const {
        DoorSpec s;
        s.directory = dir_.path();
        s.args = {"1"};
        s.caller = CallerLine::stdioSocket;
        return s;
    }

    ScratchDir dir_;
};

TEST_F(LastMessage, InactivityStaysOnTheCallersScreenTwoSeconds) {
    DoorProcess door(spec());
    const std::string message = "*** Inactive too long, back to BBS ***";
    ASSERT_TRUE(door.waitForCallerText(message, 20000)) << door.callerScreen().text();
    Clock::time_point seen = Clock::now();
    ASSERT_TRUE(door.waitExit(20000));
    // Measured from when the message arrived, a little after it was sent.
    EXPECT_GE(secondsSince(seen), 1.5);
    EXPECT_EQ(door.exitCode(), 0);
    EXPECT_TRUE(door.callerScreen().contains(message)) << door.callerScreen().text();
}

TEST_F(LastMessage, AHangUpEndsTheWaitAtOnce) {
    DoorProcess door(spec());
    ASSERT_TRUE(door.waitForCallerText("*** Inactive too long", 20000)) << door.callerScreen().text();
    door.hangUpCaller();
    Clock::time_point gone = Clock::now();
    ASSERT_TRUE(door.waitExit(20000));
    EXPECT_LT(secondsSince(gone), 1.0);
    EXPECT_EQ(door.exitCode(), 0);
}

// The BBS that ends the door while the last message stands wants its node
// now: the door goes at once, and the end line and exit code are still the
// message's (the call had ended before the signal came).
TEST_F(LastMessage, ASignalEndsTheWaitAtOnce) {
    struct Case {
        const char* config;
        const char* message;
        int signal;
        const char* endLine;
    };
    const Case cases[] = {
        {"BBSTYPE DOORSYS\r\nINACTIVITY 1\r\n", "*** Inactive too long", SIGTERM, "veltor: node 1: inactivity"},
        {"BBSTYPE DOORSYS\r\nINACTIVITY 1\r\n", "*** Inactive too long", SIGHUP, "veltor: node 1: inactivity"},
        {"BBSTYPE DOORSYS\r\nMAXTIME 0\r\n", "(*** Time Out! ***)", SIGINT, "veltor: node 1: time out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.message) + " " + sigabbrev_np(c.signal));
        dir_.write("VELTOR.CFG", c.config);
        DoorSpec s = spec();
        s.captureStderr = true;
        DoorProcess door(s);
        ASSERT_TRUE(door.waitForCallerText(c.message, 20000)) << door.callerScreen().text();
        door.sendSignal(c.signal);
        // Gone well within the two seconds the message would stand.
        ASSERT_TRUE(door.waitExit(1000)) << "still holding the line";
        EXPECT_EQ(door.exitCode(), 0);
        EXPECT_TRUE(door.standardError().ends_with(std::string(c.endLine) + "\n")) << door.standardError();
        EXPECT_TRUE(door.callerScreen().contains(c.message)) << door.callerScreen().text();
    }
}

// A host that runs the door on a pty of its own, standard error included,
// with nobody watching the local screen: a start-up error reaches the caller
// only on standard error. It shows at once (no blank screen first) and
// stands for two seconds.
TEST_F(LastMessage, AStartUpErrorShowsAtOnceAndStays) {
    dir_.write("VELTOR.CFG", "BBSTYPE DOORSYS\r\n");
    DoorSpec s = spec();
    s.args = {"1", "/P" + dir_.file("no-such-node")};
    s.caller = CallerLine::stdioPty;
    s.stderrOnCallerLine = true;
    s.sysopTerminal = false;
    s.env = {"DOOR_LOCAL=none"};
    Clock::time_point start = Clock::now();
    DoorProcess door(s);
    const std::string message = "ERROR: Can't read system file DOOR.SYS";
    ASSERT_TRUE(door.waitForCallerText(message, 20000)) << door.callerScreen().text();
    EXPECT_LT(secondsSince(start), 1.5) << "no wait before the message";
    Clock::time_point seen = Clock::now();
    ASSERT_TRUE(door.waitExit(20000));
    EXPECT_GE(secondsSince(seen), 1.5);
    EXPECT_EQ(door.exitCode(), 0);
}

}  // namespace
