// BBSDEV.DRP's fields and the ones it must refuse, and BBSTYPE AUTO's search
// for whichever drop file the host wrote.
#include "kit/config/dropfiles/bbsdev.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "kit/comm/port.h"
#include "kit/config/dropfile.h"
#include "kit/core/output.h"
#include "kit/core/utctime.h"
#include "support/caller_endpoint.h"
#include "support/testhost.h"
#include "tests/kit/config/config_support.h"

namespace {

// The sample's lines with some changed, CR LF ended.
std::string bbsDev(const std::map<int, std::string>& changes = {}) {
    std::vector<std::string> lines = {"1.0",    "stdio",  "",      "Example User", "550e8400-e29b", "80", "25",
                                      "Y",      "N",      "1.332", "",             "IBM437",        "en-US",
                                      "Synchronet 3.21", "Example Board", "Example Sysop", "90", "1", "Y"};
    for (const auto& [n, value] : changes) lines[static_cast<std::size_t>(n - 1)] = value;
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

class BbsDev : public ConfigTest {
protected:
    // The local screen's rows one after the other, so that a message that
    // wraps reads whole.
    static std::string flatScreen() {
        std::string text;
        for (int row = 1; row <= consoleRows(); ++row) {
            std::string line = consoleRowText(row);
            text += line.size() < 80 ? line + "\n" : line;
        }
        return text;
    }

    void TearDown() override {
        testSetEnv("BBSDEV_DRP", "");
        ConfigTest::TearDown();
    }
};

TEST_F(BbsDev, FieldsAsHostsWriteThem) {
    writeFile("BBSDEV.DRP", dataFile("BBSDEV.DRP"));
    ASSERT_EQ(startUp("BBSTYPE BBSDEV\r\nMAXTIME 45\r\n"), -1) << screenText();
    EXPECT_EQ(doorInfo.bbsType, BbsType::bbsDev);
    EXPECT_FALSE(doorInfo.localMode);
    EXPECT_EQ(doorInfo.comPort, 1);
    EXPECT_EQ(doorInfo.userFirstName, "JOS\x82");   // code page 437's e-acute, upper-cased as DOS does
    EXPECT_EQ(doorInfo.userLastName, "N\xA3\xA4" "EZ");
    EXPECT_EQ(doorInfo.graphicsMode, 3);
    EXPECT_EQ(doorInfo.timeLeft, 45) << "no end time: MAXTIME";
    EXPECT_EQ(doorInfo.bbsName, "Xibalba");
    EXPECT_EQ(doorInfo.sysopFirstName, "NuSkooler");
    EXPECT_EQ(doorInfo.securityLevel, 90);
    EXPECT_EQ(doorInfo.nodeNumber, 2);

    struct Case {
        std::map<int, std::string> changes;
        bool local;
        int graphics, security, minutesAtLeast, minutesAtMost;
    };
    std::int64_t now = utcNow();
    for (const Case& c : {
             Case{{{2, "local"}, {8, "n"}, {17, "sysop"}}, true, 1, 255, 45, 45},
             Case{{{2, "LOCAL"}, {17, "cosysop"}, {11, utcTimeText(now + 20 * 60 + 30)}}, true, 3, 254, 19, 20},
             Case{{{11, utcTimeText(now - 600)}}, false, 3, 90, 0, 0},
             Case{{{11, utcTimeText(now + 86400)}}, false, 3, 90, 45, 45},
             Case{{{1, "1.2"}, {19, ""}, {9, "Y"}}, false, 3, 90, 45, 45},
         }) {
        doorInfoClear();
        writeFile("BBSDEV.DRP", bbsDev(c.changes));
        ASSERT_EQ(startUp("BBSTYPE BBSDEV\r\nMAXTIME 45\r\n"), -1) << screenText();
        EXPECT_EQ(doorInfo.localMode, c.local);
        EXPECT_EQ(doorInfo.graphicsMode, c.graphics);
        EXPECT_EQ(doorInfo.securityLevel, c.security);
        EXPECT_GE(doorInfo.timeLeft, c.minutesAtLeast);
        EXPECT_LE(doorInfo.timeLeft, c.minutesAtMost);
    }
}

TEST_F(BbsDev, FieldsTheDoorCannotUseAreRefused) {
    struct Case {
        std::map<int, std::string> changes;
        std::string message;
    };
    for (const Case& c : {
             Case{{{1, "2.0"}}, "format version \"2.0\" is not 1.x"},
             Case{{{2, "telnet"}}, "the connection \"telnet\" is not one this door takes (local, stdio or socket)"},
             Case{{{2, ""}}, "the connection \"\" is not one this door takes (local, stdio or socket)"},
             Case{{{2, "socket"}, {3, ""}}, "a socket connection needs its descriptor number on line 3, not \"\""},
             Case{{{2, "socket"}, {3, "-1"}}, "a socket connection needs its descriptor number on line 3, not \"-1\""},
             Case{{{2, "socket"}, {3, "999"}}, "descriptor 999 on line 3 is not open"},
             Case{{{12, "ISO-8859-1"}}, "the character set \"ISO-8859-1\" is not one this door takes (IBM437 or UTF-8)"},
             Case{{{12, ""}}, "the character set \"\" is not one this door takes (IBM437 or UTF-8)"},
             Case{{{8, "yes"}}, "ANSI on line 8 must be Y or N, not \"yes\""},
             Case{{{9, ""}}, "RIP on line 9 must be Y or N, not \"\""},
             Case{{{11, "tomorrow"}}, "the end time \"tomorrow\" is not an ISO 8601 time (2026-12-26T08:00:00Z)"},
             Case{{{17, "admin"}}, "the access level \"admin\" is not a number, sysop or cosysop"},
             Case{{{18, "0x2"}}, "the node \"0x2\" is not a number from 1 to 255"},
             Case{{{18, "256"}}, "the node \"256\" is not a number from 1 to 255"},
             Case{{{6, "wide"}}, "the number of columns \"wide\" is not a number"},
         }) {
        doorInfoClear();
        writeFile("BBSDEV.DRP", bbsDev(c.changes));
        EXPECT_EQ(startUp("BBSTYPE BBSDEV\r\n"), 0);
        EXPECT_NE(flatScreen().find("ERROR: BBSDEV.DRP: " + c.message), std::string::npos) << screenText();
    }
}

TEST_F(BbsDev, TheHostNamesTheFileInTheEnvironment) {
    std::filesystem::create_directory("elsewhere");
    writeFile("elsewhere/node1.drp", bbsDev({{18, "7"}}));
    writeFile("BBSDEV.DRP", bbsDev({{18, "3"}}));
    testSetEnv("BBSDEV_DRP", path("elsewhere/node1.drp"));
    ASSERT_EQ(startUp("BBSTYPE BBSDEV\r\n"), -1) << screenText();
    EXPECT_EQ(doorInfo.nodeNumber, 7);
    testSetEnv("BBSDEV_DRP", path("elsewhere/missing.drp"));
    EXPECT_EQ(startUp("BBSTYPE BBSDEV\r\n"), 0);
    EXPECT_NE(flatScreen().find("ERROR: Can't read system file " + path("elsewhere/missing.drp")), std::string::npos);
    testSetEnv("BBSDEV_DRP", "");
    ASSERT_EQ(startUp("BBSTYPE BBSDEV\r\n"), -1) << screenText();
    EXPECT_EQ(doorInfo.nodeNumber, 3) << "the directory is the fallback";
}

// The socket of line 3 becomes COM1's line, as DOOR32.SYS's handle does, and
// UTF-8 on line 12 turns the line's utf8 option on.
TEST_F(BbsDev, TheSocketIsHandedOverAndUtf8TurnsTheOptionOn) {
    for (const char* set : {"IBM437", "UTF-8"}) {
        SCOPED_TRACE(set);
        testHostReset();
        CallerEndpoint handed, setting;
        ASSERT_TRUE(handed.made() && setting.made());
        setting.useAsCom1();
        writeFile("BBSDEV.DRP", bbsDev({{2, "socket"}, {3, std::to_string(handed.doorFd())}, {12, set}}));
        EXPECT_EQ(startUp("BBSTYPE BBSDEV\r\n", [] {
                      selectFossil();
                      openPort(doorInfo.comPort);
                      sendString("\xFE");
                      flushOutput();
                      closePort();
                  }),
                  -1)
            << screenText();
        EXPECT_EQ(handed.read(), std::string(set) == "UTF-8" ? "\xE2\x96\xA0" : "\xFE");
        EXPECT_EQ(setting.read(), "");
    }
}

TEST_F(BbsDev, AutoTakesTheFirstFileOfTheOrder) {
    struct Case {
        const char* what;
        std::vector<std::string> files;
        std::vector<std::string> params;
        const char* found;
        BbsType type;
    };
    const std::string door32 = "2\r\n-1\r\n38400\r\nBBS\r\n1\r\nAnn Lee\r\nann\r\n10\r\n30\r\n1\r\n1\r\n";
    for (const Case& c : {
             Case{"a host that writes them all", {"DOOR.SYS", "DOOR32.SYS", "CHAIN.TXT", "DORINFO1.DEF", "BBSDEV.DRP"},
                  {}, "BBSDEV.DRP", BbsType::bbsDev},
             Case{"WWIV's set", {"DOOR.SYS", "door32.sys", "chain.txt", "DORINFO1.DEF"}, {}, "DOOR32.SYS",
                  BbsType::door32},
             Case{"DOOR.SYS before CHAIN.TXT", {"Chain.Txt", "door.sys"}, {}, "DOOR.SYS", BbsType::doorSys},
             Case{"CHAIN.TXT before DORINFO", {"DORINFO1.DEF", "CHAIN.TXT"}, {}, "CHAIN.TXT", BbsType::wwiv},
             Case{"this node's DORINFO", {"DORINFO1.DEF", "DORINFO3.DEF"}, {"/N3"}, "DORINFO3.DEF", BbsType::rbbs},
             Case{"else DORINFO1", {"DORINFO1.DEF"}, {"/N3"}, "DORINFO1.DEF", BbsType::rbbs},
             Case{"PCBOARD.SYS", {"PCBOARD.SYS", "JUMPER.DAT"}, {}, "PCBOARD.SYS", BbsType::pcboard14},
             Case{"INFO.BBS", {"info.bbs", "CALLINFO.BBS"}, {}, "INFO.BBS", BbsType::phoenix},
             Case{"CALLINFO.BBS", {"CALLINFO.BBS", "SFDOORS.DAT"}, {}, "CALLINFO.BBS", BbsType::wildcat},
             Case{"SFDOORS.DAT", {"SFDOORS.DAT", "JUMPER.DAT"}, {}, "SFDOORS.DAT", BbsType::spitfire},
             Case{"JUMPER.DAT", {"jumper.dat"}, {}, "JUMPER.DAT", BbsType::twoAm},
             Case{"in the /P directory only", {"node5/DOOR.SYS", "DOOR32.SYS"}, {"/Pnode5"}, "DOOR.SYS",
                  BbsType::doorSys},
         }) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir() + "/node5");
        for (const auto& e : std::filesystem::directory_iterator(dir())) std::filesystem::remove_all(e.path());
        std::filesystem::create_directory("node5");
        for (const std::string& name : c.files) {
            std::string upper = name;
            for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            std::string base = upper.substr(upper.rfind('/') + 1);
            std::string content = base == "DOOR32.SYS"   ? door32
                                  : base == "BBSDEV.DRP" ? bbsDev()
                                  : base == "PCBOARD.SYS" ? dataFile("PCBOARD14.SYS")
                                  : base.starts_with("DORINFO") ? dataFile("DORINFO1.DEF")
                                                                : dataFile(base);
            writeFile(name, content);
        }
        testSetParams(c.params);
        doorInfoClear();
        ASSERT_EQ(startUp("BBSTYPE AUTO\r\n"), -1) << screenText();
        EXPECT_EQ(dropFileUsed, c.found);
        EXPECT_EQ(doorInfo.bbsType, c.type);
    }
}

TEST_F(BbsDev, AutoWithNoFileSaysWhatItLookedForAndWhere) {
    testSetParams({"/N4", "/Pnodes/4"});
    EXPECT_EQ(startUp("BBSTYPE AUTO\r\n"), 0);
    EXPECT_NE(flatScreen().find("ERROR: No drop file found in NODES/4\\: looked for BBSDEV.DRP, DOOR32.SYS, DOOR.SYS, "
                                "CHAIN.TXT, DORINFO4.DEF, DORINFO1.DEF, PCBOARD.SYS, INFO.BBS, CALLINFO.BBS,"),
              std::string::npos)
        << flatScreen();
}

}  // namespace
