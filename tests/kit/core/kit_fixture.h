// The kit as start-up leaves it for a local call, on the simulated host:
// every unit initialised, ANSI and local colours on, the status line off
// (tests of the status rhythm switch it on), the kit's window above the
// status row.
#pragma once

#include "kit/core/door.h"
#include "kit/core/hotkeys.h"
#include "kit/core/status.h"
#include "kit/screen/ansi.h"
#include "platform/console.h"
#include "support/testhost.h"
#include "support/host_fixture.h"
#include "support/line_settings.h"

class KitTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        startLocalKit();
    }

    // Starts the kit over within a test, on a freshly reset host.
    static void restartKit() {
        testHostReset();
        startLocalKit();
    }

    static void startLocalKit() {
        kitInit();
        ansiInit();
        registerHotkeys();
        doorInfoSetDefaults();
        doorInfo.nodeNumber = 1;
        doorInfo.localMode = true;
        doorInfo.ansiMode = true;
        doorInfo.graphicsMode = 3;
        doorInfo.timeLeft = 120;
        doorInfo.statusLineOn = false;
        doorInfo.userFirstName = "JOHN";
        doorInfo.userLastName = "DOE";
        screenRows = 25;
        consoleClearScreen();
        consoleWindow(1, 1, 80, 24);
        setLocalForeground(7);
        setLocalBackground(0);
        recordStartTime();
    }

    // Runs body as the program would (halt and runError end it); the exit code, or -1.
    static int run(const std::function<void()>& body) { return testRunUntilHalt(body); }
};

// The same with a few settings of a test's own, made by `adjust` after every
// start; startKit() starts the kit over within a test.
template <void (*adjust)()>
class AdjustedKitTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        adjust();
    }
    static void startKit() {
        restartKit();
        adjust();
    }
};

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "kit/comm/port.h"
#include "platform/host/lines.h"

// The same, for a remote call: COM1 is a socket pair whose far end is the
// caller's terminal, opened through the FOSSIL.
class RemoteKitTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        int sv[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
        line_ = sv[0];
        caller_ = sv[1];
        testSetEnv("DOOR_COM1", "fd:" + std::to_string(line_));
        restartLinesFromEnv();
        doorInfo.localMode = false;
        doorInfo.comPort = 1;
        selectFossil();
        openPort(1);
        ASSERT_TRUE(portOpened);
    }
    void TearDown() override {
        closePort();
        KitTest::TearDown();
        close(line_);
        if (caller_ >= 0) close(caller_);
    }
    // The caller types, and the bytes reach the line, as the platform's
    // next look at the lines would take them in.
    void callerTypes(const std::string& bytes) {
        ASSERT_EQ(write(caller_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        linesPoll();
    }
    // Everything sent to the caller so far.
    std::string callerReceives() {
        flushOutput();
        std::string got;
        char buf[4096];
        pollfd p{caller_, POLLIN, 0};
        while (poll(&p, 1, 20) > 0) {
            ssize_t n = read(caller_, buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, static_cast<std::size_t>(n));
        }
        return got;
    }
    void callerHangsUp() {
        close(caller_);
        caller_ = -1;
    }
    int line_ = -1;
    int caller_ = -1;
};
