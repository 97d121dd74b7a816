#include "setup/setup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/listfiles.h"
#include "tests/kit/config/config_support.h"

namespace {

SetupParse parse(std::vector<std::string> args) { return setupParseArgs(args); }

TEST(SetupArgs, GoodCommandLines) {
    SetupParse p = parse({"/srv/bbs/doors/veltor"});
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.directory, "/srv/bbs/doors/veltor");
    EXPECT_EQ(p.options.bbsType, "DOORSYS");
    EXPECT_FALSE(p.options.settingsGiven);

    p = parse({"--bbstype", "door32", "my dir", "--bbsname=  Far  Hills BBS ", "--sysop", "Jean  Luc Picard"});
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.directory, "my dir");
    EXPECT_EQ(p.options.bbsType, "DOOR32");
    EXPECT_EQ(p.options.bbsName, "Far  Hills BBS");
    EXPECT_EQ(p.options.sysopFirst, "Jean");
    EXPECT_EQ(p.options.sysopLast, "Luc Picard");
    EXPECT_TRUE(p.options.settingsGiven);

    p = parse({"--sysop=Cher", "--", "-odd-"});
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.directory, "-odd-");
    EXPECT_EQ(p.options.sysopFirst, "Cher");
    EXPECT_EQ(p.options.sysopLast, "");

    EXPECT_TRUE(parse({"--help"}).options.help);
    EXPECT_EQ(parse({"--help"}).error, "");
    EXPECT_TRUE(parse({"--version"}).options.version);
    EXPECT_EQ(parse({"--version"}).error, "");
}

TEST(SetupArgs, BadCommandLinesAreRefusedWithTheReason) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    const std::string tooLong(78, 'x');
    const Case cases[] = {
        {{}, "no directory given"},
        {{"a", "b"}, "one directory only"},
        {{""}, "empty name"},
        {{"d", "--bbs", "x"}, "unknown option --bbs"},
        {{"d", "--bbsname"}, "--bbsname needs a value"},
        {{"d", "--bbstype", "DOORSYS.SYS"}, "unknown BBS type \"DOORSYS.SYS\" (known: DOORSYS, DOOR32, RBBS"},
        {{"d", "--bbsname", "   "}, "--bbsname: the name is empty"},
        {{"d", "--bbsname", "My\r\nBBSTYPE LOCAL"}, "control character"},
        {{"d", "--bbsname", "tab\there"}, "control character"},
        {{"d", "--bbsname", tooLong}, "longer than the 77 characters"},
        {{"d", "--bbsname", "\xE2\x82\xAC uro"}, "code page 437"},
        {{"d", "--bbsname", "caf\xE9"}, "not UTF-8"},
        {{"d", "--bbsname", "\xC1\x81"}, "not UTF-8"},   // an overlong form
        {{"d", "--sysop", std::string(31, 'a') + " b"}, "30 characters each"},
        {{"d", "--bbstype", "DOOR32", "--bbstype=WWIV"}, "--bbstype is given twice"},
        {{"d", "--bbsname", "A", "--sysop", "B C", "--bbsname", "A"}, "--bbsname is given twice"},
        {{"d", "--sysop=B C", "--sysop=B C"}, "--sysop is given twice"},
        {{"door\nx"}, "the directory's name holds a control character"},
        {{"a\tb"}, "control character"},
        {{"a\x7f"}, "control character"},
    };
    for (const Case& c : cases) {
        SetupParse p = setupParseArgs(c.args);
        EXPECT_NE(p.error.find(c.error), std::string::npos) << "error: " << p.error << "\nwanted: " << c.error;
    }
}

TEST(SetupArgs, NamesBecomeCodePage437) {
    std::string error;
    EXPECT_EQ(setupConfigName("Caf\xC3\xA9 \xC2\xBD \xE2\x96\x88", 77, error), "Caf\x82 \xAB \xDB");
    EXPECT_EQ(error, "");
    EXPECT_EQ(setupConfigName(std::string(77, 'z'), 77, error), std::string(77, 'z'));
    EXPECT_EQ(error, "");
}

TEST(SetupFiles, RenegadeRecordHoldsTheDirectoryString) {
    std::string record = setupRenegadeRecord("DATA\\");
    ASSERT_EQ(record.size(), 9471u);
    EXPECT_EQ(record[41], 5);
    EXPECT_EQ(record.substr(42, 5), "DATA\\");
    EXPECT_EQ(record.find_first_not_of('\0', 47), std::string::npos);
    EXPECT_EQ(setupRenegadeDoorDir(record), "DATA\\");
    EXPECT_EQ(setupRenegadeDoorDir(record.substr(0, 9470)), "");
}

TEST(SetupFiles, HeaderScreenNamesAndNamesWithoutCase) {
    EXPECT_TRUE(setupIsHeaderScreenName("VELTOR.1"));
    EXPECT_TRUE(setupIsHeaderScreenName("VELTOR.12"));
    EXPECT_FALSE(setupIsHeaderScreenName("VELTOR."));
    EXPECT_FALSE(setupIsHeaderScreenName("VELTOR.dat"));
    EXPECT_FALSE(setupIsHeaderScreenName("VELTOR.1~"));
    EXPECT_TRUE(setupSameNameNoCase("veltor.cfg", "VELTOR.CFG"));
    EXPECT_FALSE(setupSameNameNoCase("VELTOR.CF", "VELTOR.CFG"));
}

TEST(SetupFiles, ShellQuoting) {
    EXPECT_EQ(setupShellQuote("/usr/local/bin/veltor"), "/usr/local/bin/veltor");
    EXPECT_EQ(setupShellQuote("/srv/my bbs"), "'/srv/my bbs'");
    EXPECT_EQ(setupShellQuote("it's $HOME"), "'it'\\''s $HOME'");
    EXPECT_EQ(setupShellQuote(""), "''");
}

// What veltor-setup writes, read by the door's own readers.
using SetupReadByTheDoor = ConfigTest;

TEST_F(SetupReadByTheDoor, ConfigurationOfEveryTypeIsAccepted) {
    for (std::string_view type : setupBbsTypes()) {
        SetupParse p = setupParseArgs({"d", "--bbstype", std::string(type), "--bbsname", "Caf\xC3\xA9 Noir", "--sysop",
                                       "Jean Luc Picard"});
        ASSERT_EQ(p.error, "") << type;
        doorInfoClear();
        EXPECT_EQ(readConfig(setupConfigText(p.options)), -1) << type << "\n" << screenText();
        EXPECT_EQ(doorInfo.bbsName, "Caf\x82 Noir") << type;
        EXPECT_EQ(doorInfo.sysopFirstName, "Jean") << type;
        EXPECT_EQ(doorInfo.sysopLastName, "Luc Picard") << type;
        EXPECT_EQ(doorInfo.color1, type == "RBBS" || type == "QUICK") << type;
        EXPECT_TRUE(doorInfo.stackingOff) << type;
    }
    // Without a name, what the door takes without a configuration.
    SetupParse p = setupParseArgs({"d", "--sysop", "Cher"});
    EXPECT_EQ(readConfig(setupConfigText(p.options)), -1);
    EXPECT_EQ(doorInfo.bbsType, BbsType::doorSys);
    EXPECT_EQ(doorInfo.bbsName, "Board Name");
    EXPECT_EQ(doorInfo.sysopFirstName, "Cher");
    EXPECT_EQ(doorInfo.sysopLastName, "");
}

TEST_F(SetupReadByTheDoor, RenegadeRecordNamesTheDataDirectory) {
    writeFile("RENEGADE.DAT", setupRenegadeRecord(setupDataDirDos));
    EXPECT_EQ(testRunUntilHalt([] { readDoorDir(); }), -1);
    EXPECT_EQ(doorDir, "DATA\\");
}

}  // namespace
