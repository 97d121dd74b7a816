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
#include "platform/testhost.h"
#include "support/host_fixture.h"

class KitTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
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
