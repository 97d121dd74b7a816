#include "kit/core/startup.h"

#include <gtest/gtest.h>

#include <string>

#include "kit/comm/port.h"
#include "kit/core/endreason.h"
#include "kit/core/input.h"
#include "kit/core/kit_fixture.h"
#include "platform/dos.h"
#include "platform/system.h"
#include "support/caller_endpoint.h"
#include "support/local_logon.h"

namespace {

class StartupTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        kitInit();
        previousHandlerRuns = 0;
    }

    // Everything on the local screen, row by row.
    static std::string screenText() {
        std::string all;
        for (int row = 1; row <= consoleRows(); ++row) all += consoleRowText(row) + "\n";
        return all;
    }

    static int previousHandlerRuns;
    static void previousHandler() { ++previousHandlerRuns; }
};

int StartupTest::previousHandlerRuns = 0;

const std::string doorSys =
    "COM1:\r\n0\r\n8\r\n1\r\n38400\r\nY\r\nY\r\nY\r\nY\r\nmary ann lee\r\n\r\n\r\n\r\n\r\n"
    "100\r\n0\r\n\r\n\r\n45\r\nGR\r\n";

TEST_F(StartupTest, LocalLogonWithNothingConfigured) {
    writeFile("VELTOR.CFG", "; nothing but a comment\r\n");
    testKeyboardType("\r");   // Enter at the name prompt: the sysop's name
    EXPECT_EQ(testRunUntilHalt([] { doorStart("VELTOR.CFG"); }), -1);
    expectLocalLogonRecord();

    EXPECT_EQ(exitProc, &doorExit);
    EXPECT_FALSE(portReleaseFlag);
    EXPECT_EQ(doorTitle, "Quillomarde");
    EXPECT_EQ(consoleWindowBottom(), 24);
    EXPECT_EQ(consoleTextAttr(), 0x07);
    EXPECT_TRUE(pagePauseOn);
    EXPECT_EQ(lineCounter, 1);
    EXPECT_EQ(doorText.mode, DoorTextMode::output);
}

TEST_F(StartupTest, HelpEndsBeforeAnyDropFile) {
    writeFile("VELTOR.CFG", "BBSTYPE DOORSYS\r\n");   // and no DOOR.SYS
    testSetParams({"/?"});
    testKeyboardType("\r");
    EXPECT_EQ(testRunUntilHalt([] { doorStart("VELTOR.CFG"); }), 0);
    EXPECT_TRUE(doorInfo.userFirstName.empty());
    EXPECT_EQ(doorInfo.timeLeft, 0);
    EXPECT_EQ(testKeyboardPending(), 0u);
}

TEST_F(StartupTest, ExitHandlerGivesBackModeWindowAndCursorAndPassesOn) {
    writeFile("VELTOR.CFG", "BBSTYPE SYSOP\r\n43LINE\r\n");
    exitProc = previousHandler;
    int exitCode = testRunUntilHalt([] {
        doorStart("VELTOR.CFG");
        EXPECT_EQ(screenRows, 50);
        EXPECT_EQ(consoleWindowBottom(), 49);
        writeLine("something on the screen");
        halt(0);
    });
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(previousHandlerRuns, 1);
    EXPECT_EQ(consoleRows(), 25);
    EXPECT_EQ(consoleWindowTop(), 1);
    EXPECT_EQ(consoleWindowBottom(), 25);
    EXPECT_TRUE(consoleCursorVisible());
    EXPECT_EQ(screenText(), std::string(25, '\n'));
}

TEST_F(StartupTest, RunErrorAfterStartRunsTheExitHandlerFirst) {
    writeFile("VELTOR.CFG", "BBSTYPE SYSOP\r\n");
    int exitCode = testRunUntilHalt([] {
        doorStart("VELTOR.CFG");
        writeLine("before the error");
        runError(2);
    });
    EXPECT_EQ(exitCode, 2);
    EXPECT_EQ(consoleRowText(1).find("before the error"), std::string::npos);
    EXPECT_NE(testLastRunErrorReport(), "");
}

TEST_F(StartupTest, RemoteCallWithoutFossilWarnsAndGoesOn) {
    writeFile("VELTOR.CFG", "BBSTYPE DOORSYS\r\n");
    writeFile("DOOR.SYS", doorSys);
    testSetEnv("DOOR_COM1", "none");   // a port with no line: no FOSSIL answers
    restartLinesFromEnv();
    testSetParams({"/N0"});
    int exitCode = testRunUntilHalt([] { doorStart("VELTOR.CFG"); });
    EXPECT_EQ(exitCode, -1);
    EXPECT_FALSE(doorInfo.localMode);
    EXPECT_TRUE(portReleaseFlag);
    EXPECT_FALSE(portOpened);
    std::string screen = screenText();
    EXPECT_NE(screen.find("An error with the Fossil Driver as occured. Add INTERNAL\n"
                          "in the config file VELTOR.CFG.\n"),
              std::string::npos)
        << screen;
    EXPECT_GE(dosMilliseconds(), 1000);
    // Names upper case, node 0 made 1.
    EXPECT_EQ(doorInfo.userFirstName, "MARY");
    EXPECT_EQ(doorInfo.userLastName, "ANNLEE");
    EXPECT_EQ(doorInfo.nodeNumber, 1);
    // Nothing better known: the first key wait finds no carrier.
    EXPECT_EQ(testRunUntilHalt([] { waitKey(); }), 0);
    EXPECT_EQ(doorEndReason(), "carrier lost");
}

// A port that did not open for a reason the door knows is named with that
// reason, on the screen and in the end line when the first key wait finds
// no carrier; the FOSSIL advice is only for a port whose line opened
// quietly. The internal driver opens a port without a line: the host named
// the bad setting as it read it, and the end line names it too.
TEST_F(StartupTest, PortThatDidNotOpenIsNamedWithItsFault) {
    struct Case {
        const char* config;
        const char* doorCom1;
        const char* said;
        bool portOpens;
    };
    const Case cases[] = {
        {"BBSTYPE DOORSYS\r\nFORCECOM 5\r\n", "none",
         "COM5 is not a port: the door has COM1 to COM4 (FORCECOM 5 in VELTOR.CFG).", false},
        {"BBSTYPE DOORSYS\r\nFORCECOM 5\r\nINTERNAL\r\n", "none",
         "COM5 is not a port: the door has COM1 to COM4 (FORCECOM 5 in VELTOR.CFG).", false},
        {"BBSTYPE DOORSYS\r\n", "stdio,telent", "COM1 has no line: DOOR_COM1 unknown option \"telent\".", false},
        {"BBSTYPE DOORSYS\r\nINTERNAL\r\n", "stdio,telent", "COM1 has no line: DOOR_COM1 unknown option \"telent\".",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.config) + c.doorCom1);
        testHostReset();
        kitInit();
        writeFile("VELTOR.CFG", c.config);
        writeFile("DOOR.SYS", doorSys);
        testSetEnv("DOOR_COM1", c.doorCom1);
        restartLinesFromEnv();
        testSetParams({"/N0"});
        EXPECT_EQ(testRunUntilHalt([] { doorStart("VELTOR.CFG"); }), -1);
        EXPECT_EQ(portOpened, c.portOpens);
        std::string screen = screenText();
        EXPECT_EQ(screen.find(c.said) != std::string::npos, !c.portOpens) << screen;
        EXPECT_EQ(screen.find("Add INTERNAL"), std::string::npos) << screen;
        EXPECT_EQ(testRunUntilHalt([] { waitKey(); }), 0);
        EXPECT_EQ(doorEndReason(), std::string("ERROR: ") + c.said);
    }
}

// A BBS may clear the caller's screen the moment the door ends: the last
// words (an error, inactivity, a time out) keep the line for two seconds
// more, unless the caller has gone. Other ends give the line back at once.
TEST_F(StartupTest, TheLastMessageKeepsTheLineUnlessTheCallerHasGone) {
    struct Case {
        const char* what;
        bool held;
        bool hungUp;
        std::int64_t wait;
    };
    for (const Case& c : {Case{"held", true, false, lastMessageHoldMs}, Case{"not held", false, false, 0},
                          Case{"held, caller gone", true, true, 0}}) {
        SCOPED_TRACE(c.what);
        kitInit();
        CallerEndpoint endpoint;
        ASSERT_TRUE(endpoint.made());
        writeFile("VELTOR.CFG", "BBSTYPE DOORSYS\r\n");
        writeFile("DOOR.SYS", doorSys);
        endpoint.useAsCom1();
        static bool held, hungUp;
        static CallerEndpoint* caller;
        static std::int64_t haltedAt;
        held = c.held;
        hungUp = c.hungUp;
        caller = &endpoint;
        int exitCode = testRunUntilHalt([] {
            doorStart("VELTOR.CFG");
            writeLine("*** Inactive too long, back to BBS ***");
            if (held) doorHoldLastMessage();
            if (hungUp) caller->hangUp();
            haltedAt = dosMilliseconds();
            halt(0);
        });
        EXPECT_EQ(exitCode, 0);
        EXPECT_FALSE(portReleaseFlag) << "the port is given back";
        EXPECT_GE(dosMilliseconds() - haltedAt, c.wait);
        EXPECT_LT(dosMilliseconds() - haltedAt, c.wait + 100);
    }
}

TEST_F(StartupTest, BbsTypeTables) {
    EXPECT_STREQ(bbsTypeNames[static_cast<int>(BbsType::notAvailable)], "n/a");
    EXPECT_STREQ(dropFileNames[static_cast<int>(BbsType::notAvailable)], "");
    EXPECT_STREQ(bbsTypeNames[static_cast<int>(BbsType::doorSys)], "DOORSYS");
    EXPECT_STREQ(dropFileNames[static_cast<int>(BbsType::qbbs)], "DORINFOx.DEF");
    EXPECT_STREQ(bbsTypeNames[static_cast<int>(BbsType::twoAm)], "2am-bbs");
    for (int i = 0; i < bbsTypeCount; ++i) {
        EXPECT_LE(std::string(bbsTypeNames[i]).size(), 15u);
        EXPECT_LE(std::string(dropFileNames[i]).size(), 15u);
    }
}

TEST_F(StartupTest, NamesAreCutToTheirWidth) {
    doorInfo.userFirstName = std::string(40, 'q');
    doorInfo.bbsName = std::string(100, 'b');
    EXPECT_EQ(doorInfo.userFirstName.size(), 30u);
    EXPECT_EQ(doorInfo.bbsName.size(), 77u);
    EXPECT_TRUE(doorInfo.userLastName.empty());
}

}  // namespace
