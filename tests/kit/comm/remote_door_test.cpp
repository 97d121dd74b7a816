// The whole door in-process for a remote call, the caller on a socket pair.
// The local screen is read before the kit's exit handler clears it: by a
// watcher in front of the resident FOSSIL, which sees the port released,
// and by an exit handler put in front of the kit's.
#include <gtest/gtest.h>

#include <string>

#include "door/oneliner.h"
#include "kit/comm/fossil.h"
#include "platform/console.h"
#include "platform/ports.h"
#include "platform/system.h"
#include "support/caller_endpoint.h"
#include "support/fossil_spy.h"
#include "support/testhost.h"
#include "support/host_fixture.h"

namespace {

InterruptHandler residentFossil = nullptr;
std::string screenAtRelease, sentToCaller;

std::string screenText() {
    std::string all;
    for (int row = 1; row <= consoleRows(); ++row) all += consoleRowText(row) + "\n";
    return all;
}

void watchingFossil() {
    Registers& regs = interruptRegisters();
    Registers before = regs;
    if (regs.ah() == 0x05) screenAtRelease = screenText();
    residentFossil();
    sentToCaller += fossilBytesTaken(before, regs);
}

const std::string listPrefix = " |08\xFE |07";

class RemoteDoorTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        ASSERT_TRUE(caller_.made());
        for (const char* port : {"DOOR_COM2", "DOOR_COM3", "DOOR_COM4"}) testSetEnv(port, "none");
        caller_.useAsCom1();
        writeFile("RENEGADE.DAT", std::string(9471, '\0'));
        writeFile("VELTOR.CFG", "BBSTYPE DOORSYS\r\nBBSNAME Far Hills BBS\r\n");
        writeFile("DOOR.SYS",
                  "COM1:\r\n0\r\n8\r\n1\r\n2400\r\nY\r\nY\r\nY\r\nY\r\nFar Away\r\n\r\n\r\n\r\n\r\n"
                  "100\r\n0\r\n\r\n\r\n60\r\nGR\r\n");
        writeFile("VELTOR.dat", "");
        writeFile("VELTOR.1", "HEADER\r\n");
        screenAtRelease.clear();
        sentToCaller.clear();
        residentFossil = getIntVec(fossilInterrupt);
        setIntVec(fossilInterrupt, watchingFossil);
    }
    void TearDown() override {
        caller_.hangUp();
        HostTest::TearDown();
    }

    // What the caller has received so far.
    std::string& callerReads() {
        received_ += caller_.read();
        return received_;
    }

    CallerEndpoint caller_;
    std::string received_;
};

TEST_F(RemoteDoorTest, PortIsReleasedAfterTheGoodbyeWithItsMessageOnTheLocalScreen) {
    bool typed = false;
    // The caller types once the prompt is on its screen.
    testOnIdle([this, &typed] {
        if (!typed && callerReads().find("to abort and return to BBS.") != std::string::npos) {
            typed = true;
            ASSERT_TRUE(caller_.send("far and wide\r"));
        }
    });
    EXPECT_EQ(testRunUntilHalt(onelinerMain), 0);
    testOnIdle(nullptr);

    EXPECT_TRUE(typed);
    EXPECT_EQ(readFile("VELTOR.dat"), listPrefix + "far and wide\r\n");
    EXPECT_NE(screenAtRelease.find("Removing fossil..."), std::string::npos) << screenAtRelease;
    EXPECT_NE(callerReads().find("ack to Far Hills BBS..."), std::string::npos)
        << "flushed before the release";
    EXPECT_EQ(sentToCaller.find("Removing fossil..."), std::string::npos);
}

// The local screen as it is when the program starts to end, before the
// kit's exit handler clears it: an exit handler put in front of the kit's.
std::string screenAtHalt;
ExitProc kitExitHandler = nullptr;
void captureAtHalt() {
    screenAtHalt = screenText();
    exitProc = kitExitHandler;
}

class RemoteDoorBackendTest : public RemoteDoorTest, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        RemoteDoorTest::SetUp();
        if (GetParam()) writeFile("VELTOR.CFG", "BBSTYPE DOORSYS\r\nBBSNAME Far Hills BBS\r\nINTERNAL\r\n");
        screenAtHalt.clear();
    }
};

TEST_P(RemoteDoorBackendTest, HangUpWhileWaitingIsReportedLocallyOnly) {
    bool hungUp = false;
    testOnIdle([this, &hungUp] {
        if (!hungUp && callerReads().find("to abort and return to BBS.") != std::string::npos) {
            hungUp = true;
            caller_.hangUp();
            kitExitHandler = exitProc;
            exitProc = captureAtHalt;
        }
    });
    EXPECT_EQ(testRunUntilHalt(onelinerMain), 0);
    testOnIdle(nullptr);

    EXPECT_TRUE(hungUp);
    EXPECT_NE(screenAtHalt.find("*** No carrier, back to BBS ***"), std::string::npos)
        << screenAtHalt;
    EXPECT_EQ(sentToCaller.find("No carrier"), std::string::npos);
    EXPECT_EQ(readFile("VELTOR.dat"), "");
    EXPECT_FALSE(fileExists("VELTOR.ans"));
}

INSTANTIATE_TEST_SUITE_P(Backends, RemoteDoorBackendTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "Internal" : "Fossil";
                         });

} // namespace
