/*
 * Checks the information screen from end to end: a configuration text, command-line parameters and
 * a BBS drop file go in, and the text and colours of the console cells are read back. Most tests
 * go through startUp, which fills doorInfo and then draws; one sets doorInfo directly to reach
 * values that start-up does not easily give. Keys, parameters, environment and files must all be
 * in place before startUp is called, because it runs to the end before the test continues. Pauses
 * are measured as differences of dosMilliseconds.
 */
#include "kit/config/sysinfo.h"

#include <filesystem>
#include <string>
#include <vector>

#include "kit/config/dropfile.h"
#include "platform/dos.h"
#include "support/local_logon.h"
#include "support/testhost.h"
#include "tests/kit/config/config_support.h"

namespace {

class SystemInfo : public ConfigTest {
protected:
    // What start-up does from the configuration file to the information screen.
    int startUp(std::string_view config) {
        // The screen is cleared first, since expectScreen counts its rows from the top of the
        // window.
        return ConfigTest::startUp(config, [] {
            consoleClearScreen();
            showSystemInfo();
        });
    }

    // The rows of the screen, from the first, as the information screen draws
    // them from the top of a cleared window.
    static void expectScreen(const std::vector<std::string>& rows) {
        // Console rows count from 1, so rows[0] is compared with row 1.
        for (std::size_t i = 0; i < rows.size(); ++i) {
            int row = static_cast<int>(i) + 1;
            EXPECT_EQ(consoleRowText(row), rows[i]) << "row " << row;
        }
        // Every row below the expected ones must be blank, so an extra line at the end fails too.
        for (int row = static_cast<int>(rows.size()) + 1; row <= consoleRows(); ++row) {
            EXPECT_EQ(consoleRowText(row), "") << "row " << row;
        }
    }
};

// Five blanks put the left edge in column 6; 28 line cells and two corners then end the box in
// column 35. The title's text is also 28 cells wide, so a change to it needs the same change in
// both borders.
const std::string top = "     \xDA" + std::string(28, '\xC4') + "\xBF";
const std::string title = "     \xB3 \xFE Information Du Syst\x8A" "me \xFE \xB3";
const std::string bottom = "     \xC0" + std::string(28, '\xC4') + "\xD9";

TEST_F(SystemInfo, ALocalLogon) {
    // Queued beforehand, as nothing can be typed while startUp runs.
    testKeyboardType("\r");
    std::int64_t before = dosMilliseconds();
    EXPECT_EQ(startUp(""), -1);
    expectLocalLogonRecord();
    // The same record as the screen shows it.
    expectScreen({
        "",
        top,
        title,
        bottom,
        "",
        "           Vitesse: 0",
        "             Local: TRUE",
        "         Graphique: 3",
        "             Temps: 120",
        "              Port: 0",
        "            Usager: SYSOP NAME",
        "            Niveau: 255",
        "         # de node: 1",
        "      Logiciel....: Local",
        "Fichier Utilis\x82...: n/a",
        "",
    });
    // With a viewer present the screen is held for at least 250 ms; the headless test below
    // expects no wait.
    EXPECT_GE(dosMilliseconds() - before, 250);
    // The box is drawn in code page 437 cells, in the current colours.
    EXPECT_EQ(consoleCellChar(6, 2), 0xDA);
    // Arguments are column, then row: 5 blanks + corner + 28 lines + corner gives column 35.
    EXPECT_EQ(consoleCellChar(35, 4), 0xD9);
    EXPECT_EQ(consoleCellChar(8, 3), 0xFE);
    // The label and its blank take 20 columns, so values begin in column 21.
    EXPECT_EQ(consoleCellChar(21, 6), '0');
    EXPECT_EQ(consoleCellAttr(21, 6), consoleTextAttr());
}

TEST_F(SystemInfo, ARemoteDoorSysCall) {
    writeFile("DOOR.SYS", dataFile("DOOR.SYS"));
    testSetParams({"/N3"});
    // Set before start-up, to show that clearing and drawing keep the current colours instead of
    // choosing their own.
    consoleTextColor(14);
    consoleTextBackground(1);
    EXPECT_EQ(startUp("BBSTYPE DOORSYS\r\nMAXTIME 45\r\n"), -1);
    expectScreen({
        "",
        top,
        title,
        bottom,
        "",
        "           Vitesse: 19200",
        "             Local: FALSE",
        "         Graphique: 3",
        "             Temps: 45",
        "              Port: 2",
        "            Usager: JOHN PAULSMITH",
        "            Niveau: 110",
        "         # de node: 3",
        "      Logiciel....: DOORSYS",
        "Fichier Utilis\x82...: DOOR.SYS",
        "",
    });
    // Background 1 in the high four bits and foreground 14 in the low four give 0x1E. Both cells
    // are blanks, one before the "Vitesse" label and one between JOHN and PAULSMITH, so blanks
    // must carry the colours as well.
    EXPECT_EQ(consoleCellAttr(1, 6), 0x1E);
    EXPECT_EQ(consoleCellAttr(25, 11), 0x1E);
}

// The pause is for the sysop's eyes: a headless console shows the same
// screen at once.
TEST_F(SystemInfo, NoPauseWhenNobodySeesTheLocalScreen) {
    testSetEnv("DOOR_LOCAL", "none");
    consoleInit();
    // Confirms that the new setting has taken effect; without it the timing below would prove
    // nothing.
    ASSERT_FALSE(consoleHasViewer());
    writeFile("DOOR.SYS", dataFile("DOOR.SYS"));
    std::int64_t before = dosMilliseconds();
    EXPECT_EQ(startUp("BBSTYPE DOORSYS\r\n"), -1);
    // Exactly zero, so even a wait of one millisecond fails.
    EXPECT_EQ(dosMilliseconds() - before, 0);
    EXPECT_TRUE(screenShows("      Logiciel....: DOORSYS"));
}

TEST_F(SystemInfo, NegativeTimeAndTheNodeInTheFileName) {
    // No start-up here: the screen is drawn straight from doorInfo. A negative time is shown as it
    // is, not raised to 0.
    doorInfo.timeLeft = -5;
    doorInfo.bbsType = BbsType::rbbs;
    doorInfo.nodeNumber = 3;
    showSystemInfo();
    EXPECT_TRUE(screenShows("             Temps: -5"));
    EXPECT_TRUE(screenShows("      Logiciel....: RBBS 16+"));
    EXPECT_TRUE(screenShows("Fichier Utilis\x82...: DORINFO3.DEF"));
    // Cleared before each new drawing, so that rows of the previous one cannot satisfy the next
    // checks.
    consoleClearScreen();
    // A two-digit node is written in full, although DORINFO12 is then longer than the eight
    // characters of a DOS name.
    doorInfo.nodeNumber = 12;
    showSystemInfo();
    EXPECT_TRUE(screenShows("Fichier Utilis\x82...: DORINFO12.DEF"));
    consoleClearScreen();
    doorInfo.bbsType = BbsType::notAvailable;
    showSystemInfo();
    EXPECT_TRUE(screenShows("      Logiciel....: n/a"));
    EXPECT_TRUE(screenShows("Fichier Utilis\x82...:"));
}

// Each BBS type reads its own file from the "/P" directory, as BBS packages
// write them, and the screen shows what was read.
TEST_F(SystemInfo, EachBbsTypeReadsItsFileFromTheDropDirectory) {
    // dataName is the sample that is copied, storedAs the name it gets on disk, and dropFile the
    // name the screen must show. storedAs varies in case while dropFile is in capitals, so the
    // file must be found whatever its case.
    struct Case {
        const char* bbsType;
        const char* dataName;
        const char* storedAs;
        const char* software;
        const char* dropFile;
        const char* caller;
        const char* speed;
    };
    // RBBS and QUICK share one software name and take the node into the file name, hence DORINFO2
    // for node 2. PCB12 and PCB14 both use PCBOARD.SYS, so only BBSTYPE tells them apart.
    const Case cases[] = {
        {"RBBS", "DORINFO1.DEF", "dorinfo2.def", "RBBS 16+", "DORINFO2.DEF", "JOHN SMITH", "38400"},
        {"QUICK", "DORINFO2.DEF", "DORINFO2.DEF", "RBBS 16+", "DORINFO2.DEF", "MARY JONES", "57600"},
        {"DOORSYS", "DOOR.SYS", "door.sys", "DOORSYS", "DOOR.SYS", "JOHN PAULSMITH", "19200"},
        {"PCB12", "PCBOARD12.SYS", "PCBOARD.SYS", "PCBoard 12", "PCBOARD.SYS", "JOHN QPUBLIC", "2400"},
        {"PCB14", "PCBOARD14.SYS", "pcboard.sys", "PCBoard 14", "PCBOARD.SYS", "JOHN PUBLIC", "38400"},
        {"WWIV", "CHAIN.TXT", "CHAIN.TXT", "WWIV", "CHAIN.TXT", "JOHN QPUBLIC", "38400"},
        {"PHOENIX", "INFO.BBS", "INFO.BBS", "Phoenix", "INFO.BBS", "JOHN SMITH", "2400"},
        {"WILDCAT", "CALLINFO.BBS", "CallInfo.BBS", "Wildcat", "CALLINFO.BBS", "JOHN SMITH", "2400"},
        {"SPITFIRE", "SFDOORS.DAT", "sfdoors.dat", "Spitfire", "SFDOORS.DAT", "JOHN SMITH", "19200"},
        {"2AM", "JUMPER.DAT", "Jumper.Dat", "2am-bbs", "JUMPER.DAT", "MARY ANN SMITH", "9600"},
        {"DOOR32", "DOOR32.SYS", "door32.sys", "DOOR32", "DOOR32.SYS", "JAMES COYLE", "38400"},
    };
    for (const Case& c : cases) {
        // The fixture is set up once for the whole loop, so each case clears what the last one
        // left; otherwise an old caller or speed could pass for a new one.
        testHostReset();
        doorInfoClear();
        // Differs from "/N2", so the 2 on the screen must come from the parameter.
        doorInfo.nodeNumber = 1;
        // On a case-sensitive file system PCB12's PCBOARD.SYS would otherwise remain beside
        // PCB14's pcboard.sys.
        std::filesystem::remove_all("Node2");
        std::filesystem::create_directory("Node2");
        writeFile(std::string("Node2/") + c.storedAs, dataFile(c.dataName));
        // The directory is given in another case than on disk and without a closing slash; both
        // must work.
        testSetParams({"/N2", "/Pnode2"});
        EXPECT_EQ(startUp(std::string("BBSTYPE ") + c.bbsType + "\r\n"), -1) << c.bbsType;
        EXPECT_TRUE(screenShows(std::string("      Logiciel....: ") + c.software)) << c.bbsType << "\n" << screenText();
        EXPECT_TRUE(screenShows(std::string("Fichier Utilis\x82...: ") + c.dropFile)) << c.bbsType;
        EXPECT_TRUE(screenShows(std::string("            Usager: ") + c.caller)) << c.bbsType;
        EXPECT_TRUE(screenShows(std::string("           Vitesse: ") + c.speed)) << c.bbsType;
        EXPECT_TRUE(screenShows("             Local: FALSE")) << c.bbsType;
        EXPECT_TRUE(screenShows("         # de node: 2")) << c.bbsType;
    }
}

}  // namespace
