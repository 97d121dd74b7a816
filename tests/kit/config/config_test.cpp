#include "kit/config/config.h"

#include <filesystem>
#include <string>
#include <vector>

#include "kit/config/cmdline.h"
#include "kit/core/endreason.h"
#include "platform/dos.h"
#include "tests/kit/config/config_support.h"

namespace {

using ReadConfig = ConfigTest;

void expectDefaults() {
    EXPECT_EQ(doorInfo.maxTime, 999);
    EXPECT_FALSE(doorInfo.quietMode);
    EXPECT_TRUE(doorInfo.localColor);
    EXPECT_EQ(doorInfo.sysopFirstName, "SYSOP");
    EXPECT_EQ(doorInfo.sysopLastName, "NAME");
    EXPECT_EQ(doorInfo.bbsName, "Board Name");
    EXPECT_EQ(doorInfo.bbsType, BbsType::local);
    EXPECT_EQ(doorInfo.comPort, 1);
    EXPECT_EQ(doorInfo.statusForeground, 0);
    EXPECT_EQ(doorInfo.statusBackground, 7);
    EXPECT_TRUE(doorInfo.statusLineOn);
    EXPECT_FALSE(doorInfo.noDirectVideo);
    EXPECT_FALSE(doorInfo.color1);
    EXPECT_FALSE(doorInfo.line43Mode);
    EXPECT_TRUE(doorInfo.fossilMode);
    EXPECT_FALSE(doorInfo.soundBlaster);
    EXPECT_EQ(doorInfo.sbInterrupt, 7);
    EXPECT_EQ(doorInfo.sbAddress, 544);
    EXPECT_EQ(doorInfo.lockBaud, 0);
    EXPECT_EQ(doorInfo.inactivitySeconds, 300);
    EXPECT_EQ(doorInfo.nodeNumber, 1);
}

TEST_F(ReadConfig, OnlyCommentsLeaveEveryDefault) {
    // Values left by an earlier run must not survive.
    doorInfo.maxTime = 5;
    doorInfo.bbsName = "Old";
    doorInfo.fossilMode = false;
    EXPECT_EQ(readConfig("; Veltor configuration\r\n ;BBSTYPE DOORSYS\r\n\r\n     \r\n"), -1);
    expectDefaults();
    EXPECT_EQ(screenText(), std::string(static_cast<std::size_t>(consoleRows()), '\n'));
}

TEST_F(ReadConfig, EveryKeywordTakesEffectInAnyCase) {
    EXPECT_EQ(readConfig("nodirect\r\nQuiet\r\nMONO\r\nSysopFirst  Jean Luc\r\nsysoplast Picard\r\n"
                         "bbsname The Crystal Cave\r\nbbstype doorsys\r\nstatus off\r\nmaxtime 60\r\n"
                         "internal\r\nstatfore 14\r\nstatback 1\r\ncolor1\r\n43line\r\nsoundblaster\r\n"
                         "sbint 5\r\nsbaddr $240\r\nlockbaud 38400\r\ncomport 2\r\ninactivity 120\r\n"),
              -1);
    EXPECT_TRUE(doorInfo.noDirectVideo);
    EXPECT_TRUE(doorInfo.quietMode);
    EXPECT_FALSE(doorInfo.localColor);
    EXPECT_EQ(doorInfo.sysopFirstName, "Jean Luc");
    EXPECT_EQ(doorInfo.sysopLastName, "Picard");
    EXPECT_EQ(doorInfo.bbsName, "The Crystal Cave");
    EXPECT_EQ(doorInfo.bbsType, BbsType::doorSys);
    EXPECT_FALSE(doorInfo.statusLineOn);
    EXPECT_EQ(doorInfo.maxTime, 60);
    EXPECT_FALSE(doorInfo.fossilMode);
    EXPECT_EQ(doorInfo.statusForeground, 14);
    EXPECT_EQ(doorInfo.statusBackground, 1);
    EXPECT_TRUE(doorInfo.color1);
    EXPECT_TRUE(doorInfo.line43Mode);
    EXPECT_TRUE(doorInfo.soundBlaster);
    EXPECT_EQ(doorInfo.sbInterrupt, 5);
    EXPECT_EQ(doorInfo.sbAddress, 0x240);
    EXPECT_EQ(doorInfo.lockBaud, 38400);
    EXPECT_EQ(doorInfo.comPort, 2);
    EXPECT_EQ(configComPort, 2);
    EXPECT_FALSE(configForceComGiven);
    EXPECT_EQ(doorInfo.inactivitySeconds, 120);
}

TEST_F(ReadConfig, BbsTypeWords) {
    const std::pair<const char*, BbsType> words[] = {
        {"LOCAL", BbsType::local},     {"sysop", BbsType::sysop},     {"Pcb14", BbsType::pcboard14},
        {"pcb12", BbsType::pcboard12}, {"wwiv", BbsType::wwiv},       {"quick", BbsType::rbbs},
        {"RBBS", BbsType::rbbs},       {"phoenix", BbsType::phoenix}, {"WildCat", BbsType::wildcat},
        {"DOORSYS", BbsType::doorSys}, {"spitfire", BbsType::spitfire}, {"2am", BbsType::twoAm},
        {"Door32", BbsType::door32},
    };
    for (const auto& [word, type] : words) {
        EXPECT_EQ(readConfig(std::string("BBSTYPE ") + word + "\r\n"), -1) << word;
        EXPECT_EQ(doorInfo.bbsType, type) << word;
    }
    EXPECT_FALSE(screenShows("ERROR: Invalid parameter"));
}

TEST_F(ReadConfig, RestOfLineKeepsInnerBlanksAndCase) {
    EXPECT_EQ(readConfig("BBSNAME   The  Crystal   Cave   \r\nSYSOPFIRST\r\n"), -1);
    EXPECT_EQ(doorInfo.bbsName, "The  Crystal   Cave");
    EXPECT_EQ(doorInfo.sysopFirstName, "");
}

TEST_F(ReadConfig, LongValuesAreCutToTheirWidths) {
    std::string name(100, 'n');
    EXPECT_EQ(readConfig("BBSNAME " + name + "\r\nSYSOPLAST " + name + "\r\n"), -1);
    EXPECT_EQ(doorInfo.bbsName, std::string(77, 'n'));
    EXPECT_EQ(doorInfo.sysopLastName, std::string(30, 'n'));
}

TEST_F(ReadConfig, CommentsAndOnlyTheSecondWordCount) {
    EXPECT_EQ(readConfig(";MAXTIME 1\r\n ;MAXTIME 2\r\nSTATUS OFF ; the status line is noisy\r\n"
                         "BBSTYPE DOORSYS extra words\r\n"),
              -1);
    EXPECT_EQ(doorInfo.maxTime, 999);
    EXPECT_FALSE(doorInfo.statusLineOn);
    EXPECT_EQ(doorInfo.bbsType, BbsType::doorSys);
}

TEST_F(ReadConfig, ColorAndColor1AreApart) {
    EXPECT_EQ(readConfig("MONO\r\nCOLOR1\r\n"), -1);
    EXPECT_FALSE(doorInfo.localColor);
    EXPECT_TRUE(doorInfo.color1);
    EXPECT_EQ(readConfig("COLOR\r\n"), -1);
    EXPECT_TRUE(doorInfo.localColor);
    EXPECT_FALSE(doorInfo.color1);
}

TEST_F(ReadConfig, NumbersThatDoNotParseAreZero) {
    const std::pair<const char*, int> cases[] = {
        {"MAXTIME", 0}, {"MAXTIME abc", 0}, {"MAXTIME 60min", 0}, {"MAXTIME $3c", 60},
        {"MAXTIME -1", 65535}, {"MAXTIME 70000", 4464},
    };
    for (const auto& [line, value] : cases) {
        EXPECT_EQ(readConfig(std::string(line) + "\r\n"), -1);
        EXPECT_EQ(doorInfo.maxTime, value) << line;
    }
    EXPECT_EQ(readConfig("STATFORE 270\r\n"), -1);
    EXPECT_EQ(doorInfo.statusForeground, 14);
}

TEST_F(ReadConfig, TheLastLineWinsAndOnlyOneKeywordActs) {
    EXPECT_EQ(readConfig("MAXTIME 30\r\nFORCECOM 3\r\nMAXTIME 45\r\nCOMPORT 2\r\n"), -1);
    EXPECT_EQ(doorInfo.maxTime, 45);
    EXPECT_EQ(doorInfo.comPort, 2);
    EXPECT_TRUE(configForceComGiven);
    EXPECT_EQ(configForceCom, 3);
    EXPECT_EQ(configComPort, 2);
}

TEST_F(ReadConfig, BadValuesEndTheProgramAfterTheirMessage) {
    const char* lines[] = {"BBSTYPE", "BBSTYPE FIDO", "STATUS", "STATUS MAYBE", "bbstype locals"};
    for (const char* line : lines) {
        testHostReset();
        std::int64_t before = dosMilliseconds();
        EXPECT_EQ(readConfig(std::string("MAXTIME 10\r\n") + line + "\r\nMAXTIME 20\r\n"), 0) << line;
        EXPECT_TRUE(screenShows("ERROR: Invalid parameter")) << line << "\n" << screenText();
        EXPECT_FALSE(screenShows(line));
        EXPECT_GE(dosMilliseconds() - before, 2000);
        EXPECT_EQ(doorInfo.maxTime, 10) << "nothing after the bad line is read";
    }
}

// A limit that read as 0 would be no limit at all, and one that wrapped a
// wrong one: INACTIVITY takes whole seconds the count holds, or stops.
TEST_F(ReadConfig, InactivityIsWholeSecondsInRangeOrAnError) {
    const std::pair<const char*, int> good[] = {{"0", 0}, {"2", 2}, {"0300", 300}, {"65535", 65535}};
    for (const auto& [value, seconds] : good) {
        EXPECT_EQ(readConfig(std::string("INACTIVITY ") + value + "\r\n"), -1) << value;
        EXPECT_EQ(doorInfo.inactivitySeconds, seconds) << value;
    }
    const std::pair<const char*, const char*> bad[] = {
        {"INACTIVITY 2s", "ERROR: INACTIVITY 2S is not a whole number of seconds (0 to 65535)"},
        {"INACTIVITY", "ERROR: INACTIVITY needs a whole number of seconds (0 to 65535)"},
        {"INACTIVITY -2", "ERROR: INACTIVITY -2 is not"},
        {"INACTIVITY 65536", "ERROR: INACTIVITY 65536 is not"},
        {"INACTIVITY 65538", "ERROR: INACTIVITY 65538 is not"},
        {"INACTIVITY 99999999999999999999", "ERROR: INACTIVITY 99999999999999999999 is not"},
        {"INACTIVITY $10", "ERROR: INACTIVITY $10 is not"},
        {"INACTIVITY 1.5", "ERROR: INACTIVITY 1.5 is not"},
    };
    for (const auto& [line, message] : bad) {
        testHostReset();
        EXPECT_EQ(readConfig(std::string(line) + "\r\nMAXTIME 20\r\n"), 0) << line;
        EXPECT_NE(screenText().find(message), std::string::npos) << line << "\n" << screenText();
        EXPECT_TRUE(doorEndReason().starts_with(message)) << line << ": " << doorEndReason();
        EXPECT_EQ(doorInfo.maxTime, 999) << "nothing after the bad line is read";
    }
}

TEST_F(ReadConfig, StackingAndMorePromptAreOnUnlessSwitchedOff) {
    struct Case {
        const char* lines;
        bool stackingOff, morePromptOff;
    };
    const Case cases[] = {
        {"", false, false},
        {"STACKING OFF\r\n", true, false},
        {"moreprompt off\r\n", false, true},
        {"Stacking Off\r\nMorePrompt OFF\r\n", true, true},
        {"STACKING OFF\r\nSTACKING ON\r\nMOREPROMPT ON\r\n", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readConfig(c.lines), -1) << c.lines;
        EXPECT_EQ(doorInfo.stackingOff, c.stackingOff) << c.lines;
        EXPECT_EQ(doorInfo.morePromptOff, c.morePromptOff) << c.lines;
    }
    for (const char* line : {"STACKING", "STACKING NO", "MOREPROMPT 0"}) {
        testHostReset();
        EXPECT_EQ(readConfig(std::string(line) + "\r\n"), 0) << line;
        EXPECT_TRUE(screenShows("ERROR: Invalid parameter")) << line << "\n" << screenText();
    }
}

TEST_F(ReadConfig, AMissingFileEndsTheProgram) {
    std::int64_t before = dosMilliseconds();
    EXPECT_EQ(testRunUntilHalt([] { readConfigFile("VELTOR.CFG"); }), 0);
    EXPECT_TRUE(screenShows("ERROR: VELTOR.CFG, not found!")) << screenText();
    EXPECT_GE(dosMilliseconds() - before, 2000);
}

TEST_F(ReadConfig, AnUnreadableFileEndsTheProgram) {
    std::filesystem::create_directory("VELTOR.CFG");
    EXPECT_EQ(testRunUntilHalt([] { readConfigFile("VELTOR.CFG"); }), 0);
    EXPECT_TRUE(screenShows("ERROR: VELTOR.CFG, not found!")) << screenText();
}

TEST_F(ReadConfig, ConfigErrorReturnsToItsCaller) {
    EXPECT_EQ(testRunUntilHalt([] { configError("Something odd"); }), -1);
    EXPECT_TRUE(screenShows("ERROR: Something odd"));
}

TEST_F(ReadConfig, EveryLineEndEndsALine) {
    const char* files[] = {
        "MAXTIME 60\r\nBBSTYPE WWIV\r\n",  // DOS
        "MAXTIME 60\nBBSTYPE WWIV\n",      // written by a Linux editor
        "MAXTIME 60\rBBSTYPE WWIV",        // CR alone, no end on the last line
        "MAXTIME 60\n\r\nBBSTYPE WWIV\r",  // mixed, with a blank line
    };
    for (const char* file : files) {
        EXPECT_EQ(readConfig(file), -1);
        EXPECT_EQ(doorInfo.maxTime, 60) << file;
        EXPECT_EQ(doorInfo.bbsType, BbsType::wwiv) << file;
    }
}

TEST_F(ReadConfig, CtrlZEndsTheFileAndOverlongLinesAreCut) {
    EXPECT_EQ(readConfig("MAXTIME 60\r\n\x1A" "MAXTIME 70\r\n"), -1);
    EXPECT_EQ(doorInfo.maxTime, 60);
    // Past 255 characters the rest of a line is skipped, not read as a line.
    EXPECT_EQ(readConfig("BBSNAME " + std::string(300, 'x') + " MAXTIME 5\r\nSTATFORE 3\r\n"), -1);
    EXPECT_EQ(doorInfo.maxTime, 999);
    EXPECT_EQ(doorInfo.statusForeground, 3);
}

struct ExtensionLine {
    std::string keyword, argument, rest;
};
std::vector<ExtensionLine> extensionLines;

TEST_F(ReadConfig, UnknownKeywordsGoToTheExtensionHandler) {
    extensionLines.clear();
    configExtensionHandler = [] { extensionLines.push_back({extraKeyword.str(), extraArgument.str(), extraRest.str()}); };
    EXPECT_EQ(readConfig("; comment\r\nMAXTIME 5\r\nscorefile  scores.dat  Top Ten \r\nBBSTYPE\tDOORSYS\r\nPLAIN\r\n"), -1);
    ASSERT_EQ(extensionLines.size(), 3u);
    EXPECT_EQ(extensionLines[0].keyword, "SCOREFILE");
    EXPECT_EQ(extensionLines[0].argument, "SCORES.DAT");
    EXPECT_EQ(extensionLines[0].rest, "scores.dat  Top Ten");
    // A tab is part of a word: no keyword of the kit, so no BBS type either.
    EXPECT_EQ(extensionLines[1].keyword, "BBSTYPE\tDOORSYS");
    EXPECT_EQ(doorInfo.bbsType, BbsType::local);
    EXPECT_EQ(extensionLines[2].keyword, "PLAIN");
    EXPECT_EQ(extensionLines[2].argument, "");
    EXPECT_EQ(extensionLines[2].rest, "");
    EXPECT_EQ(doorInfo.maxTime, 5);
    configExtensionHandler = nullptr;
}

TEST(ConfigWords, CountWordsAndRest) {
    struct Case {
        const char* line;
        int count;
        const char *word1, *word2, *word3, *rest;
    };
    const Case cases[] = {
        {"", 0, "", "", "", ""},
        {"     ", 0, "", "", "", ""},
        {";BBSNAME x", 0, ";BBSNAME", "X", "", "x"},
        {" ;BBSNAME x", 0, ";BBSNAME", "X", "", "x"},
        {"quiet", 1, "QUIET", "", "", ""},
        {"  bbsname  My  Board  ", 3, "BBSNAME", "MY", "BOARD", "My  Board"},
        {"a b c d e", 3, "A", "B", "C", "b c d e"},
        {"tab\there x", 2, "TAB\tHERE", "X", "", "x"},
        {"\x81" "ber caf\x82", 2, "\x81" "BER", "CAF\x82", "", "caf\x82"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(configWordCount(c.line), c.count) << c.line;
        EXPECT_EQ(configWord(c.line, 1), c.word1) << c.line;
        EXPECT_EQ(configWord(c.line, 2), c.word2) << c.line;
        EXPECT_EQ(configWord(c.line, 3), c.word3) << c.line;
        EXPECT_EQ(configRest(c.line), c.rest) << c.line;
    }
    EXPECT_EQ(configWord(std::string(200, 'k'), 1).size(), 80u);
    EXPECT_EQ(configRest("k " + std::string(200, 'r')).size(), 80u);
}

TEST_F(ReadConfig, SwitchesWinOverTheFile) {
    testSetParams({"/L", "/B19200", "/N3"});
    EXPECT_EQ(readConfig("BBSTYPE DOORSYS\r\nLOCKBAUD 38400\r\n"), -1);
    EXPECT_EQ(doorInfo.bbsType, BbsType::local);
    EXPECT_EQ(doorInfo.lockBaud, 19200);
    EXPECT_EQ(doorInfo.nodeNumber, 3);

    const std::pair<std::vector<std::string>, BbsType> logons[] = {
        {{"/M"}, BbsType::maint}, {{"/s"}, BbsType::sysop}, {{"/L", "/S"}, BbsType::sysop},
        {{"/S", "/L"}, BbsType::local}, {{}, BbsType::doorSys}, {{"/X", "L"}, BbsType::doorSys},
    };
    for (const auto& [params, type] : logons) {
        testSetParams(params);
        EXPECT_EQ(readConfig("BBSTYPE DOORSYS\r\n"), -1);
        EXPECT_EQ(doorInfo.bbsType, type);
    }
}

}  // namespace
