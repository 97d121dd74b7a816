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

#include <string>

#include "kit/comm/port.h"
#include "platform/host/lines.h"
#include "support/caller_endpoint.h"

// The same, for a remote call: COM1 is a socket pair whose far end is the
// caller's terminal, opened through the FOSSIL.
class RemoteKitTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        ASSERT_TRUE(caller_.made());
        caller_.useAsCom1();
        doorInfo.localMode = false;
        doorInfo.comPort = 1;
        selectFossil();
        openPort(1);
        ASSERT_TRUE(portOpened);
    }
    void TearDown() override {
        closePort();
        KitTest::TearDown();
    }
    // The caller types, and the bytes reach the line, as the platform's
    // next look at the lines would take them in.
    void callerTypes(const std::string& bytes) {
        ASSERT_TRUE(caller_.send(bytes));
        linesPoll();
    }
    // Everything sent to the caller so far (until nothing more comes for 20 ms).
    std::string callerReceives() {
        flushOutput();
        return caller_.read();
    }
    void callerHangsUp() { caller_.hangUp(); }
    CallerEndpoint caller_{20};
};
