// The whole door in-process for a remote call through the FOSSIL, the
// caller on a socket pair. A watcher in front of the resident driver sees
// every call, so the test can read the local screen at the moment the kit
// flushes and releases the port, before the exit handler clears it.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "door/oneliner.h"
#include "kit/comm/fossil.h"
#include "platform/console.h"
#include "platform/ports.h"
#include "platform/testhost.h"
#include "support/host_fixture.h"

namespace {

InterruptHandler residentFossil = nullptr;
std::string screenAtFlush, screenAtRelease, sentToCaller;

std::string screenText() {
    std::string all;
    for (int row = 1; row <= consoleRows(); ++row) all += consoleRowText(row) + "\n";
    return all;
}

void watchingFossil() {
    Registers& regs = interruptRegisters();
    switch (regs.ah()) {
    case 0x01: sentToCaller += static_cast<char>(regs.al()); break;
    case 0x05: screenAtRelease = screenText(); break;
    case 0x08: screenAtFlush = screenText(); break;
    default: break;
    }
    residentFossil();
}

const std::string listPrefix = " |08\xFE |07";

class RemoteDoorTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        int sv[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
        line_ = sv[0];
        caller_ = sv[1];
        for (const char* port : {"DOOR_COM2", "DOOR_COM3", "DOOR_COM4"}) testSetEnv(port, "none");
        testSetEnv("DOOR_COM1", "fd:" + std::to_string(line_));
        writeFile("RENEGADE.DAT", std::string(9471, '\0'));
        writeFile("VELTOR.CFG", "BBSTYPE DOORSYS\r\nBBSNAME Far Hills BBS\r\n");
        writeFile("DOOR.SYS",
                  "COM1:\r\n0\r\n8\r\n1\r\n2400\r\nY\r\nY\r\nY\r\nY\r\nFar Away\r\n\r\n\r\n\r\n\r\n"
                  "100\r\n0\r\n\r\n\r\n60\r\nGR\r\n");
        writeFile("VELTOR.dat", "");
        writeFile("VELTOR.1", "HEADER\r\n");
        screenAtFlush.clear();
        screenAtRelease.clear();
        sentToCaller.clear();
        residentFossil = getIntVec(fossilInterrupt);
        setIntVec(fossilInterrupt, watchingFossil);
    }
    void TearDown() override {
        if (caller_ >= 0) close(caller_);
        HostTest::TearDown();
        close(line_);
    }

    // What the caller has received so far.
    std::string& callerReads() {
        char buf[4096];
        pollfd p{caller_, POLLIN, 0};
        while (poll(&p, 1, 0) > 0) {
            ssize_t n = read(caller_, buf, sizeof buf);
            if (n <= 0) break;
            received_.append(buf, n);
        }
        return received_;
    }

    int line_ = -1;
    int caller_ = -1;
    std::string received_;
};

TEST_F(RemoteDoorTest, PortIsReleasedAfterTheGoodbyeWithItsMessageOnTheLocalScreen) {
    bool typed = false;
    // The caller types once the prompt is on its screen.
    testOnIdle([this, &typed] {
        if (!typed && callerReads().find("to abort and return to BBS.") != std::string::npos) {
            typed = true;
            ASSERT_EQ(write(caller_, "far and wide\r", 13), 13);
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

TEST_F(RemoteDoorTest, HangUpWhileWaitingIsReportedLocallyOnly) {
    bool hungUp = false;
    testOnIdle([this, &hungUp] {
        if (!hungUp && callerReads().find("to abort and return to BBS.") != std::string::npos) {
            hungUp = true;
            ASSERT_EQ(write(caller_, "half", 4), 4);
            close(caller_);
            caller_ = -1;
        }
    });
    EXPECT_EQ(testRunUntilHalt(onelinerMain), 0);
    testOnIdle(nullptr);

    EXPECT_TRUE(hungUp);
    EXPECT_NE(screenAtFlush.find("*** No carrier, back to BBS ***"), std::string::npos)
        << screenAtFlush;
    EXPECT_EQ(sentToCaller.find("No carrier"), std::string::npos);
    EXPECT_NE(sentToCaller.find("half"), std::string::npos) << "the bytes before the hang-up were read";
    EXPECT_EQ(readFile("VELTOR.dat"), "");
    EXPECT_FALSE(fileExists("VELTOR.ans"));
}

} // namespace
