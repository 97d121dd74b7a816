/*
 * Runs start-up's configuration and drop-file steps on small texts and checks what they leave in
 * the global doorInfo record and on the console. A run that goes through gives -1; one that ends
 * the program gives its exit code, 0 for the errors here. Keys, parameters and drop files must be
 * in place before startUp is called, since it reads them as it runs. The record outlives a run, so
 * loops put back fields that a later row depends on. The last two tests call the drop-file step
 * and the name splitting directly.
 */
#include "kit/config/dropfile.h"

#include <filesystem>
#include <string>
#include <vector>

#include "kit/config/config.h"
#include "kit/config/dropfiles/fields.h"
#include "platform/dos.h"
#include "support/local_logon.h"
#include "support/testhost.h"
#include "tests/kit/config/config_support.h"

namespace {

// The configuration and drop-file steps of start-up, as start-up runs them.
using DropFileStep = ConfigTest;

// The box is 33 columns wide: a corner, 31 line characters and a corner. The title rows are padded
// to fit, 10 + 11 + 10 for "Local Logon" and 8 + 16 + 7 for "Sysop Fast Logon".
const std::string boxTop = "\xDA" + std::string(31, '\xC4') + "\xBF";
const std::string boxBottom = "\xC0" + std::string(31, '\xC4') + "\xD9";

TEST_F(DropFileStep, ALocalLogonWithNothingConfigured) {
    testKeyboardType("\r");
    EXPECT_EQ(startUp(""), -1);
    expectLocalLogonRecord();
}

// The prompt offers the sysop's names as configured, "Jean Luc". An empty answer takes them, and
// the record gets them in capitals.
TEST_F(DropFileStep, TheLocalLogonScreen) {
    testKeyboardType("\r");
    EXPECT_EQ(startUp("SYSOPFIRST Jean\r\nSYSOPLAST Luc\r\n"), -1);
    EXPECT_EQ(consoleRowText(1), "");
    EXPECT_EQ(consoleRowText(2), boxTop);
    EXPECT_EQ(consoleRowText(3), "\xB3          Local Logon          \xB3");
    EXPECT_EQ(consoleRowText(4), boxBottom);
    EXPECT_EQ(consoleRowText(5), "");
    EXPECT_EQ(consoleRowText(6), "Enter your name (or [Enter] for Jean Luc):");
    EXPECT_EQ(consoleRowText(7), ">");
    EXPECT_EQ(doorInfo.userFirstName, "JEAN");
    EXPECT_EQ(doorInfo.userLastName, "LUC");
}

// The first space ends the first name and the rest is joined, so "john paul smith" gives
// PAULSMITH. The second question comes when the typed line has no space, and an empty answer to it
// is accepted. A leading space gives an empty first name, yet no second question. The byte \x82 is
// not upper-cased, and 36 typed letters are cut to 30.
TEST_F(DropFileStep, NamesTypedAtTheLocalLogon) {
    struct Case {
        const char* keys;
        const char* first;
        const char* last;
        bool asksLastName;
    };
    const Case cases[] = {
        {"\r", "SYSOP", "NAME", false},
        {"john paul smith\r", "JOHN", "PAULSMITH", false},
        {"john\rdoe\r", "JOHN", "DOE", true},
        {"john\r\r", "JOHN", "", true},
        {" john smith\r", "", "JOHNSMITH", false},
        {"Ren\x82" " caf\x82\r", "REN\x82", "CAF\x82", false},
        {"abcdefghijklmnopqrstuvwxyzabcdefghij x\r", "ABCDEFGHIJKLMNOPQRSTUVWXYZABCD", "X", false},
    };
    for (const Case& c : cases) {
        // A fresh host and record for each row, so that a prompt or a name from the row before
        // can't satisfy the checks below.
        testHostReset();
        doorInfoClear();
        doorInfo.nodeNumber = 1;
        testKeyboardType(c.keys);
        EXPECT_EQ(startUp(""), -1) << c.keys;
        EXPECT_EQ(doorInfo.userFirstName, c.first) << c.keys;
        EXPECT_EQ(doorInfo.userLastName, c.last) << c.keys;
        EXPECT_EQ(screenShows("Please enter your last name:"), c.asksLastName) << c.keys;
        // Nothing may be left over: a question that was not asked would leave its typed answer in
        // the keyboard buffer.
        EXPECT_EQ(testKeyboardPending(), 0u) << c.keys;
    }
}

// The first argument counts when all of it is a number other than 0; "3x" is as good as none and
// leaves node 1. A plain number in first place also beats a later /N, so "5" with "/N4" gives 5.
TEST_F(DropFileStep, TheLocalLogonTakesTheNodeFromTheFirstArgument) {
    const std::pair<std::vector<std::string>, int> cases[] = {
        {{"3"}, 3}, {{"0"}, 1}, {{"abc"}, 1}, {{"3x"}, 1}, {{"/N4"}, 4}, {{"5", "/N4"}, 5},
    };
    for (const auto& [params, node] : cases) {
        testHostReset();
        testSetParams(params);
        testKeyboardType("\r");
        // The row before left its own node in the record. 1 is also what the rows without a usable
        // number expect.
        doorInfo.nodeNumber = 1;
        EXPECT_EQ(startUp(""), -1);
        EXPECT_EQ(doorInfo.nodeNumber, node) << params.front();
    }
}

// /S asks nothing, so no key is queued. The user gets the sysop's names in capitals, while the
// sysop's own fields keep the configured spelling.
TEST_F(DropFileStep, SysopFastLogon) {
    testSetParams({"/S"});
    EXPECT_EQ(startUp("SYSOPFIRST jean\r\nSYSOPLAST luc\r\n"), -1);
    EXPECT_EQ(consoleRowText(2), boxTop);
    EXPECT_EQ(consoleRowText(3), "\xB3        Sysop Fast Logon       \xB3");
    EXPECT_EQ(consoleRowText(4), boxBottom);
    EXPECT_EQ(consoleRowText(6), "Logged as : JEAN LUC");
    EXPECT_EQ(doorInfo.userFirstName, "JEAN");
    EXPECT_EQ(doorInfo.userLastName, "LUC");
    EXPECT_EQ(doorInfo.sysopFirstName, "jean");
    EXPECT_TRUE(doorInfo.localMode);
    EXPECT_EQ(doorInfo.securityLevel, 255);
    EXPECT_EQ(doorInfo.timeLeft, 120);
    EXPECT_EQ(doorInfo.graphicsMode, 3);
}

// /M makes up its own user and asks for no name, so nothing has to be typed. The time is the
// MAXTIME of the configuration.
TEST_F(DropFileStep, MaintenanceRunShowsNothing) {
    testSetParams({"/M"});
    EXPECT_EQ(startUp("MAXTIME 60\r\n"), -1);
    EXPECT_EQ(doorInfo.userFirstName, "SYSTEM");
    EXPECT_EQ(doorInfo.userLastName, "MAINT");
    EXPECT_EQ(doorInfo.timeLeft, 60);
    EXPECT_EQ(doorInfo.securityLevel, 0);
    EXPECT_TRUE(doorInfo.localMode);
    EXPECT_TRUE(doorInfo.ansiMode);
    // A blank row adds just its line end to the text, so a string of consoleRows() line ends means
    // that nothing was shown on any row.
    EXPECT_EQ(screenText(), std::string(static_cast<std::size_t>(consoleRows()), '\n'));
}

// MAXTIME is an upper limit: 200 becomes 60, but -5 stays -5. Without a number it counts as 0 and
// leaves no time. 40000 must be taken as unsigned; as a signed 16-bit number it would be -25536
// and cut 32767 down to that.
TEST_F(DropFileStep, TheRecordIsBroughtIntoShape) {
    // DOOR.SYS lines 10 (name), 19 (minutes) and 20 (graphics).
    auto doorSys = [](const char* name, const char* minutes, const char* graphics) {
        std::string text = "COM1:\r\n\r\n\r\n\r\n2400\r\n\r\n\r\n\r\n\r\n";
        return text + name + "\r\n\r\n\r\n\r\n\r\n10\r\n\r\n\r\n\r\n" + minutes + "\r\n" + graphics + "\r\n";
    };
    struct Case {
        const char* config;
        const char* minutes;
        int timeLeft;
    };
    const Case cases[] = {
        {"", "200", 200}, {"MAXTIME 60\r\n", "200", 60}, {"MAXTIME 60\r\n", "-5", -5},
        {"MAXTIME 60\r\n", "60", 60}, {"MAXTIME\r\n", "5", 0}, {"MAXTIME 40000\r\n", "32767", 32767},
    };
    for (const Case& c : cases) {
        writeFile("DOOR.SYS", doorSys("john smith", c.minutes, "GR"));
        // Node 0 is not a valid result: the step must turn it into 1, which is checked below.
        doorInfo.nodeNumber = 0;
        EXPECT_EQ(startUp(std::string("BBSTYPE DOORSYS\r\n") + c.config), -1);
        EXPECT_EQ(doorInfo.timeLeft, c.timeLeft) << c.config << c.minutes;
        EXPECT_EQ(doorInfo.nodeNumber, 1);
        EXPECT_EQ(doorInfo.userFirstName, "JOHN");
        EXPECT_TRUE(doorInfo.ansiMode);
    }
    // The counterpart of "GR" above: "NG" gives level 1, and ANSI mode must go off again although
    // the runs before switched it on.
    writeFile("DOOR.SYS", doorSys("john smith", "10", "NG"));
    EXPECT_EQ(startUp("BBSTYPE DOORSYS\r\n"), -1);
    EXPECT_EQ(doorInfo.graphicsMode, 1);
    EXPECT_FALSE(doorInfo.ansiMode);
}

// ANSI mode follows the level: 3 and 4 have it, 1 and 2 do not. Code "1" gives level 2 and stays
// without, code "2" gives level 3 and switches it on.
TEST_F(DropFileStep, GraphicsLevelsAndAnsi) {
    // DORINFO gives code + 1 (+ 1 more with COLOR1): levels 1 to 4.
    const std::pair<const char*, bool> cases[] = {{"0", false}, {"1", false}, {"2", true}, {"3", true}};
    for (const auto& [code, ansi] : cases) {
        writeFile("DORINFO1.DEF", std::string("BBS\r\nA\r\nB\r\nCOM1\r\n2400 BAUD,N,8,1\r\n0\r\nJ\r\nS\r\nX\r\n") + code + "\r\n10\r\n20\r\n");
        EXPECT_EQ(startUp("BBSTYPE RBBS\r\n"), -1);
        EXPECT_EQ(doorInfo.ansiMode, ansi) << code;
    }
}

// FORCECOM beats the port in the drop file, and the file's port beats COMPORT, which fills in for
// PCBOARD.SYS 12. With none of them, that layout gets port 1. A local call stays on port 0 even
// with FORCECOM.
TEST_F(DropFileStep, ConfiguredPortsOfARemoteCall) {
    const std::string remoteDoorSys = "COM2:\r\n\r\n\r\n\r\n2400\r\n";
    const std::string localDoorSys = "COM0:\r\n\r\n\r\n\r\n2400\r\n";
    std::string pcb12(128, ' ');
    // The speed is at offset 10 of the 128-byte record. "LOCA" in its place makes the call local.
    pcb12.replace(10, 4, "2400");
    std::string pcb12Local = pcb12;
    pcb12Local.replace(10, 4, "LOCA");
    struct Case {
        const char* config;
        const char* fileName;   // nullptr: a local logon, Enter typed at the name prompt
        std::string file;
        int comPort;
    };
    const Case cases[] = {
        {"BBSTYPE DOORSYS\r\n", "DOOR.SYS", remoteDoorSys, 2},
        {"BBSTYPE DOORSYS\r\nCOMPORT 3\r\n", "DOOR.SYS", remoteDoorSys, 2},
        {"BBSTYPE DOORSYS\r\nFORCECOM 3\r\n", "DOOR.SYS", remoteDoorSys, 3},
        {"BBSTYPE DOORSYS\r\nFORCECOM 3\r\nCOMPORT 4\r\n", "DOOR.SYS", remoteDoorSys, 3},
        {"BBSTYPE DOORSYS\r\nFORCECOM 3\r\n", "DOOR.SYS", localDoorSys, 0},
        {"BBSTYPE PCB12\r\n", "PCBOARD.SYS", pcb12, 1},
        {"BBSTYPE PCB12\r\nCOMPORT 2\r\n", "PCBOARD.SYS", pcb12, 2},
        {"BBSTYPE PCB12\r\nCOMPORT 2\r\nFORCECOM 4\r\n", "PCBOARD.SYS", pcb12, 4},
        {"BBSTYPE PCB12\r\nCOMPORT 2\r\n", "PCBOARD.SYS", pcb12Local, 0},
        // DOOR32.SYS names no port: COM1, or FORCECOM's; COMPORT does not count.
        {"BBSTYPE DOOR32\r\nCOMPORT 2\r\n", "DOOR32.SYS", "2\r\n-1\r\n", 1},
        {"BBSTYPE DOOR32\r\nFORCECOM 4\r\n", "DOOR32.SYS", "1\r\n-1\r\n", 4},
        // A local logon keeps port 0.
        {"FORCECOM 3\r\n", nullptr, "", 0},
    };
    for (const Case& c : cases) {
        if (c.fileName) {
            writeFile(c.fileName, c.file);
        } else {
            testKeyboardType("\r");
        }
        EXPECT_EQ(startUp(c.config), -1) << c.config;
        EXPECT_EQ(doorInfo.comPort, c.comPort) << c.config;
    }
}

// Each type has its own wording and spelling of the file name, and the table pins them exactly.
// The last row shows that the DORINFO name carries the node from /N.
TEST_F(DropFileStep, AMissingDropFileEndsTheProgramWithItsMessage) {
    struct Case {
        const char* type;
        const char* message;
        std::vector<std::string> params = {};
        const char* directory = nullptr;   // made first: a name that is there but cannot be read as a file
    };
    const Case cases[] = {
        {"RBBS", "Can't open DORINFO1.DEF"},
        {"DOORSYS", "Can't read system file DOOR.SYS"},
        {"PCB12", "Can't read system file PCBOARD.SYS"},
        {"PCB14", "... Unable to open pcboard.sys file..."},
        {"WWIV", "Can't read system file \"Chain.txt\""},
        {"PHOENIX", "Can't read system file \"info.bbs\""},
        {"WILDCAT", "Can't read system file \"Callinfo.bbs\""},
        {"SPITFIRE", "Cannot load SFDOORS.DAT"},
        {"2AM", "Cannot open JUMPER.DAT"},
        {"DOOR32", "Can't read system file DOOR32.SYS"},
        {"DOORSYS", "Can't read system file DOOR.SYS", {}, "DOOR.SYS"},
        {"QUICK", "Can't open DORINFO12.DEF", {"/N12"}},
    };
    for (const Case& c : cases) {
        testHostReset();
        testSetParams(c.params);
        // A directory of that name exists but can't be read as a file; it must give the same
        // message as a missing file.
        if (c.directory) std::filesystem::create_directory(c.directory);
        std::int64_t before = dosMilliseconds();
        EXPECT_EQ(startUp(std::string("BBSTYPE ") + c.type + "\r\n"), 0) << c.type;
        EXPECT_EQ(consoleRowText(1), std::string("ERROR: ") + c.message) << c.type;
        // The message has to stay for at least two seconds before the program ends.
        EXPECT_GE(dosMilliseconds() - before, 2000) << c.type;
        EXPECT_EQ(testKeyboardPending(), 0u);
    }
}

// The type is set by hand, so the configuration step isn't run. maxTime is 999, yet timeLeft stays
// 0: the limit does not serve as a default time.
TEST_F(DropFileStep, NotAvailableReadsNothing) {
    doorInfo.bbsType = BbsType::notAvailable;
    doorInfo.maxTime = 999;
    EXPECT_EQ(testRunUntilHalt([] { readDropFile(); }), -1);
    EXPECT_EQ(doorInfo.timeLeft, 0);
    EXPECT_FALSE(doorInfo.localMode);
    EXPECT_EQ(doorInfo.nodeNumber, 1);
}

// The split is at the first space, and later spaces are dropped: "john  smith " gives JOHN and
// SMITH. splitFullName writes the capitals into doorInfo.
TEST(SplitFullName, FirstWordAndTheRestJoined) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"John Paul Smith", "JOHN", "PAULSMITH"}, {"john", "JOHN", ""}, {" john smith", "", "JOHNSMITH"},
        {"john  smith ", "JOHN", "SMITH"},       {"", "", ""},           {"caf\x82 ol\x82", "CAF\x82", "OL\x82"},
    };
    for (const auto& [full, first, last] : cases) {
        splitFullName(full);
        EXPECT_EQ(doorInfo.userFirstName, first) << full;
        EXPECT_EQ(doorInfo.userLastName, last) << full;
    }
    ShortString<30> first, last;
    // With true as the last argument a NUL byte separates words as well. The length 5 is given
    // because the literal would otherwise end at its NUL. This form leaves the letters' case
    // alone.
    splitNameInto(std::string_view("ab\0cd", 5), first, last, true);
    EXPECT_EQ(first, "ab");
    EXPECT_EQ(last, "cd");
    // Without the argument the NUL is part of the first name. The "cd" of the call before must be
    // gone from last.
    splitNameInto(std::string_view("ab\0cd", 5), first, last);
    EXPECT_EQ(first, std::string_view("ab\0cd", 5));
    EXPECT_EQ(last, "");
}

}  // namespace
