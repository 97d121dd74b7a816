/*
 * Checks how a setup command line becomes options, and how those options become the configuration
 * text, the Renegade record and the entries a sysop copies into a host. The first tests work on
 * strings alone: parsing, refusals, name conversion, quoting and the text for each host. The last
 * two hand the generated configuration and record to the door's own readers and compare the
 * globals they fill, so a format that setup and door understand differently fails there. Those two
 * use the ConfigTest fixture and reset door state between reads.
 */
#include "setup/setup.h"
#include "setup/hostentry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/listfiles.h"
#include "tests/kit/config/config_support.h"

namespace {

SetupParse parse(std::vector<std::string> args) { return setupParseArgs(args); }

// Options may stand before or after the directory, and a value may follow its option as the next
// argument or after an equals sign. An empty error string means the command line was accepted.
TEST(SetupArgs, GoodCommandLines) {
    SetupParse p = parse({"/srv/bbs/doors/veltor"});
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.directory, "/srv/bbs/doors/veltor");
    EXPECT_EQ(p.options.bbsType, "AUTO");
    // A directory alone counts as no settings; any option that shapes the configuration turns this
    // on.
    EXPECT_FALSE(p.options.settingsGiven);

    // The type is matched without regard to case and stored in capitals. The BBS name loses its
    // outer blanks but keeps the two inside. The sysop's name splits at its first run of blanks,
    // so "Jean  Luc Picard" gives "Jean" and "Luc Picard".
    p = parse({"--bbstype", "door32", "my dir", "--bbsname=  Far  Hills BBS ", "--sysop", "Jean  Luc Picard"});
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.directory, "my dir");
    EXPECT_EQ(p.options.bbsType, "DOOR32");
    EXPECT_EQ(p.options.bbsName, "Far  Hills BBS");
    EXPECT_EQ(p.options.sysopFirst, "Jean");
    EXPECT_EQ(p.options.sysopLast, "Luc Picard");
    EXPECT_TRUE(p.options.settingsGiven);

    // A lone "--" ends the options, which is what lets a directory begin with a dash. A sysop with
    // a single name leaves the last name empty.
    p = parse({"--sysop=Cher", "--", "-odd-"});
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.directory, "-odd-");
    EXPECT_EQ(p.options.sysopFirst, "Cher");
    EXPECT_EQ(p.options.sysopLast, "");

    // Neither of these names a directory, yet there is no error, while an empty command line is
    // refused in the table of bad ones below.
    EXPECT_TRUE(parse({"--help"}).options.help);
    EXPECT_EQ(parse({"--help"}).error, "");
    EXPECT_TRUE(parse({"--version"}).options.version);
    EXPECT_EQ(parse({"--version"}).error, "");
}

// A host supplies defaults for two settings. An explicit --bbstype replaces only the type, and the
// bulletin style still comes from the host.
TEST(SetupArgs, AHostChoosesBbsTypeAndBulletinUnlessTheTypeIsGiven) {
    struct Case {
        std::vector<std::string> args;
        const char* host;
        const char* bbsType;
        const char* bulletin;
    };
    // The last two rows put --bbstype before and after --host with the same outcome, so the parser
    // must not let whichever option comes last win. "Synchronet" comes back in lower case, and
    // without a host the defaults are AUTO and PIPE.
    const Case cases[] = {
        {{"d"}, "", "AUTO", "PIPE"},
        {{"d", "--host", "enigma"}, "enigma", "DOORSYS", "ANSI"},
        {{"d", "--host=Synchronet"}, "synchronet", "DOORSYS", "ANSI"},
        {{"d", "--host", "wwiv"}, "wwiv", "WWIV", "PIPE"},
        {{"d", "--host", "mystic"}, "mystic", "DOOR32", "PIPE"},
        {{"d", "--host", "other"}, "other", "DOOR32", "ANSI"},
        {{"--bbstype", "rbbs", "d", "--host", "enigma"}, "enigma", "RBBS", "ANSI"},
        {{"d", "--host", "wwiv", "--bbstype", "DOOR32"}, "wwiv", "DOOR32", "PIPE"},
    };
    for (const Case& c : cases) {
        SetupParse p = setupParseArgs(c.args);
        ASSERT_EQ(p.error, "") << c.host;
        EXPECT_EQ(p.options.host, c.host);
        EXPECT_EQ(p.options.bbsType, c.bbsType) << c.host;
        EXPECT_EQ(p.options.bulletin, c.bulletin) << c.host;
        // Only the first row has a single argument, the directory, so the count of arguments tells
        // whether settings were given.
        EXPECT_EQ(p.options.settingsGiven, c.args.size() > 1) << c.host;
        // With the line ends in the search text, the keyword must begin a line and the style must
        // end it, and the lines must end in CR LF.
        EXPECT_NE(setupConfigText(p.options).find(std::string("\r\nBULLETIN ") + c.bulletin + "\r\n"), std::string::npos);
    }
}

// Each row needs only a part of the message, so the wording around it can change. A command line
// accepted by mistake leaves the error empty and fails here as well.
TEST(SetupArgs, BadCommandLinesAreRefusedWithTheReason) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    // One character more than the 77 allowed; NamesBecomeCodePage437 covers exactly 77.
    const std::string tooLong(78, 'x');
    // "--bbs" is unknown although it begins "--bbsname", so options can't be shortened. A line
    // break in a name is refused because the rest would become a configuration line of its own.
    // The euro sign is sound UTF-8 without a place in code page 437, while a bare E9 is not UTF-8
    // at all, and the two get different messages. The sysop row has 31 letters, one over the limit
    // for each part.
    const Case cases[] = {
        {{}, "no directory given"},
        {{"a", "b"}, "one directory only"},
        {{""}, "empty name"},
        {{"d", "--bbs", "x"}, "unknown option --bbs"},
        {{"d", "--bbsname"}, "--bbsname needs a value"},
        {{"d", "--bbstype", "DOORSYS.SYS"}, "unknown BBS type \"DOORSYS.SYS\" (known: AUTO, BBSDEV, DOORSYS, DOOR32, RBBS"},
        {{"d", "--bbsname", "   "}, "--bbsname: the name is empty"},
        {{"d", "--bbsname", "My\r\nBBSTYPE LOCAL"}, "control character"},
        {{"d", "--bbsname", "tab\there"}, "control character"},
        {{"d", "--bbsname", tooLong}, "longer than the 77 characters"},
        {{"d", "--bbsname", "\xE2\x82\xAC uro"}, "code page 437"},
        {{"d", "--bbsname", "caf\xE9"}, "not UTF-8"},
        {{"d", "--bbsname", "\xC1\x81"}, "not UTF-8"},   // an overlong form
        {{"d", "--sysop", std::string(31, 'a') + " b"}, "30 characters each"},
        {{"d", "--host", "renegade"}, "--host: unknown host \"renegade\" (known: enigma, synchronet, wwiv, mystic, other)"},
        {{"d", "--host"}, "--host needs a value"},
    };
    for (const Case& c : cases) {
        SetupParse p = setupParseArgs(c.args);
        EXPECT_NE(p.error.find(c.error), std::string::npos) << "error: " << p.error << "\nwanted: " << c.error;
    }
}

// The two or three UTF-8 bytes of a character shrink to one: é (C3 A9) becomes 82, ½ (C2 BD)
// becomes AB and █ (E2 96 88) becomes DB. Twelve bytes go in and eight come out.
TEST(SetupArgs, NamesBecomeCodePage437) {
    std::string error;
    EXPECT_EQ(setupConfigName("Caf\xC3\xA9 \xC2\xBD \xE2\x96\x88", 77, error), "Caf\x82 \xAB \xDB");
    EXPECT_EQ(error, "");
    EXPECT_EQ(setupConfigName(std::string(77, 'z'), 77, error), std::string(77, 'z'));
    EXPECT_EQ(error, "");
}

// The string is stored as a length byte at offset 41 with its characters from 42 on. "DATA\" has
// five characters, so the text ends at 46 and everything from 47 to the end must be zero.
TEST(SetupFiles, RenegadeRecordHoldsTheDirectoryString) {
    std::string record = setupRenegadeRecord("DATA\\");
    ASSERT_EQ(record.size(), 9471u);
    EXPECT_EQ(record[41], 5);
    EXPECT_EQ(record.substr(42, 5), "DATA\\");
    EXPECT_EQ(record.find_first_not_of('\0', 47), std::string::npos);
    EXPECT_EQ(setupRenegadeDoorDir(record), "DATA\\");
    // A record one byte short is not read at all, even though the string itself lies well inside
    // it.
    EXPECT_EQ(setupRenegadeDoorDir(record.substr(0, 9470)), "");
}

// A header screen's extension is one or more digits and nothing else. The comparison without case
// still needs equal lengths: a name that is merely the start of the other does not match.
TEST(SetupFiles, HeaderScreenNamesAndNamesWithoutCase) {
    EXPECT_TRUE(setupIsHeaderScreenName("VELTOR.1"));
    EXPECT_TRUE(setupIsHeaderScreenName("VELTOR.12"));
    EXPECT_FALSE(setupIsHeaderScreenName("VELTOR."));
    EXPECT_FALSE(setupIsHeaderScreenName("VELTOR.dat"));
    EXPECT_FALSE(setupIsHeaderScreenName("VELTOR.1~"));
    EXPECT_TRUE(setupSameNameNoCase("veltor.cfg", "VELTOR.CFG"));
    EXPECT_FALSE(setupSameNameNoCase("VELTOR.CF", "VELTOR.CFG"));
}

// A word the shell would leave alone stays bare, and others go into single quotes, where $HOME is
// not expanded. An apostrophe can't stand inside single quotes, so it closes them, is written as
// \' and opens them again. The empty word needs its quotes or it would vanish from the command.
TEST(SetupFiles, ShellQuoting) {
    EXPECT_EQ(setupShellQuote("/usr/local/bin/veltor"), "/usr/local/bin/veltor");
    EXPECT_EQ(setupShellQuote("/srv/my bbs"), "'/srv/my bbs'");
    EXPECT_EQ(setupShellQuote("it's $HOME"), "'it'\\''s $HOME'");
    EXPECT_EQ(setupShellQuote(""), "''");
}

// The entry each host's guide gives, filled in: the lines the sysop copies
// and the placeholders that must be in them.
TEST(SetupHostEntries, EachHostsEntryWithItsPlaceholders) {
    const SetupEntryPlaces places{"/usr/local/bin/veltor", "/bbs/doors/veltor", "/usr/local/share/veltor/docs/hosts"};
    struct Case {
        const char* host;
        std::vector<std::string> lines;
    };
    // The WWIV and Mystic lines call the door by its bare name, the others by its full path. The
    // WWIV command adds up to 68 characters: 20 for the cd, 4 for " && ", 22 for the DOOR_COM1
    // setting, 6 for " exec ", 6 for the name and 10 for the two arguments. That is below the
    // editor's 78, so no warning may appear.
    const Case cases[] = {
        {"enigma",
         {"What to enter on ENiGMA\xC2\xBD (/usr/local/share/veltor/docs/hosts/enigma.md):\n",
          "            dropFileType: DOOR\n", "            cmd: /usr/local/bin/veltor\n",
          "            args: [ \"/P{dropFileDir}\", \"/N{node}\" ]\n", "            cwd: /bbs/doors/veltor\n",
          "            env: { DOOR_LOCAL: \"none\" }\n", "            io: stdio\n", "action: @menu:doorVeltor",
          "  VELTOR.CFG         BBSTYPE DOORSYS, BULLETIN ANSI (", "MAXTIME"}},
        {"synchronet",
         {"    Start-up Directory          /bbs/doors/veltor\n",
          "    Command Line                /usr/local/bin/veltor /P%n /N%#\n",
          "    I/O Method                  Standard; WWIV Color Codes No; Translate Character Set Yes\n",
          "    BBS Drop File Type          GAP (extended) DOOR.SYS (52 lines)\n",
          "  VELTOR.CFG         BBSTYPE DOORSYS, BULLETIN ANSI (", "BBSNAME"}},
        {"wwiv",
         {"    B) Filename     : cd /bbs/doors/veltor && DOOR_COM1=fd:%H,telnet exec veltor /P%I /N%N\n",
          "    E) Exec Mode    : DOOR32 (Socket)\n", "  length             68 characters; the chain editor keeps 78\n",
          "  VELTOR.CFG         BBSTYPE WWIV, BULLETIN PIPE (", "on wwivd's PATH"}},
        {"mystic",
         {"    Command  (D3) Exec door (DOOR32.SYS)\n",
          "    Data     cd /bbs/doors/veltor && exec env DOOR_LOCAL=none veltor /P%P\n",
          "  VELTOR.CFG         BBSTYPE DOOR32, BULLETIN PIPE ("}},
        {"other",
         {"    /usr/local/bin/veltor /P<directory of the drop file>\n",
          "    /bin/sh -c 'cd /bbs/doors/veltor && exec env DOOR_LOCAL=none /usr/local/bin/veltor /P<directory of the "
          "drop file>'\n",
          "  environment        DOOR_LOCAL=none\n", "  VELTOR.CFG         BBSTYPE DOOR32, BULLETIN ANSI ("}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        const SetupHost* host = setupFindHost(c.host);
        // Stops the test before the null pointer is dereferenced below.
        ASSERT_NE(host, nullptr);
        std::string entry = setupHostEntry(*host, places);
        for (const std::string& line : c.lines) EXPECT_NE(entry.find(line), std::string::npos) << line << "\n" << entry;
        EXPECT_EQ(entry.find("TOO LONG"), std::string::npos);
        std::string brief = setupHostBrief(*host, places);
        EXPECT_TRUE(brief.starts_with("  " + std::string(c.host))) << brief;
        // The expected values come from the host's own record, so the brief text and the table of
        // hosts can't drift apart.
        EXPECT_NE(brief.find("BBSTYPE " + std::string(host->bbsType) + ", BULLETIN " + std::string(host->bulletin)),
                  std::string::npos);
    }
}

TEST(SetupHostEntries, PathsThatNeedCareAreQuotedOrTooLong) {
    // An awkward directory and a door off the PATH: quoted for Hjson, for
    // the shell and for the shell inside sh -c; a WWIV line too long for its
    // editor comes with the script instead.
    const SetupEntryPlaces places{"/opt/veltor 2/bin/veltor", "/srv/it's a \"wall\"", "/docs"};
    // Hjson takes double quotes here: the blank in the command needs them, and the quotes inside
    // the directory are escaped with backslashes. The apostrophe stays as it is.
    std::string enigma = setupHostEntry(*setupFindHost("enigma"), places);
    EXPECT_NE(enigma.find("cmd: \"/opt/veltor 2/bin/veltor\"\n"), std::string::npos) << enigma;
    EXPECT_NE(enigma.find(R"(cwd: "/srv/it's a \"wall\"")" "\n"), std::string::npos) << enigma;
    std::string wwiv = setupHostEntry(*setupFindHost("wwiv"), places);
    // With both paths quoted the command has 94 characters, over the 78 the editor keeps. The full
    // line is still shown, marked TOO LONG, and the shorter line with the run script follows.
    EXPECT_NE(wwiv.find(R"(B) Filename     : cd '/srv/it'\''s a "wall"' && DOOR_COM1=fd:%H,telnet exec )"
                        R"('/opt/veltor 2/bin/veltor' /P%I /N%N)" "\n"),
              std::string::npos)
        << wwiv;
    EXPECT_NE(wwiv.find("TOO LONG"), std::string::npos) << wwiv;
    EXPECT_NE(wwiv.find(R"(B) Filename     : '/srv/it'\''s a "wall"/run' %H %I %N)" "\n"), std::string::npos) << wwiv;
    // This entry answers a blank in the door's path with a note to the sysop.
    std::string synchronet = setupHostEntry(*setupFindHost("synchronet"), places);
    EXPECT_NE(synchronet.find("NOTE: the door's path holds a blank"), std::string::npos) << synchronet;
    // The inner command quoted once for sh, then the whole of it once more.
    std::string inner = "cd " + setupShellQuote(places.directory) + " && exec env DOOR_LOCAL=none " +
                        setupShellQuote(places.veltor) + " /P<directory of the drop file>";
    // The inner command already carries quotes from the first pass, and the second pass must
    // escape each of those too. Dropping either pass would break the command once sh -c has
    // removed the outer layer.
    std::string other = setupHostEntry(*setupFindHost("other"), places);
    EXPECT_NE(other.find("    /bin/sh -c " + setupShellQuote(inner) + "\n"), std::string::npos) << other;
}

// What veltor-setup writes, read by the door's own readers.
using SetupReadByTheDoor = ConfigTest;

// Goes through whatever setupBbsTypes() lists, so a type added there is tried against the door
// without a change here.
TEST_F(SetupReadByTheDoor, ConfigurationOfEveryTypeIsAccepted) {
    for (std::string_view type : setupBbsTypes()) {
        SetupParse p = setupParseArgs({"d", "--bbstype", std::string(type), "--bbsname", "Caf\xC3\xA9 Noir", "--sysop",
                                       "Jean Luc Picard"});
        ASSERT_EQ(p.error, "") << type;
        // Without this, names left by the previous type could satisfy the checks when the current
        // read sets nothing.
        doorInfoClear();
        EXPECT_EQ(readConfig(setupConfigText(p.options)), -1) << type << "\n" << screenText();
        EXPECT_EQ(doorInfo.bbsName, "Caf\x82 Noir") << type;
        EXPECT_EQ(doorInfo.sysopFirstName, "Jean") << type;
        EXPECT_EQ(doorInfo.sysopLastName, "Luc Picard") << type;
        // Only these three types are expected to switch the flag on; for the others it must be
        // off.
        EXPECT_EQ(doorInfo.color1, type == "RBBS" || type == "QUICK" || type == "AUTO") << type;
        EXPECT_TRUE(doorInfo.stackingOff) << type;
    }
    // Each host's BULLETIN reaches the door.
    for (const SetupHost& host : setupHosts()) {
        SetupParse p = setupParseArgs({"d", "--host", std::string(host.word)});
        listFilesInit();
        // The handler is in place just for this read and is taken out again before the next step,
        // so the last read below runs without it.
        configExtensionHandler = doorConfigKeyword;
        EXPECT_EQ(readConfig(setupConfigText(p.options)), -1) << host.word;
        configExtensionHandler = nullptr;
        EXPECT_EQ(bulletinStyle, host.bulletin == "ANSI" ? BulletinStyle::ansi : BulletinStyle::pipe) << host.word;
    }
    // Without a name, what the door takes without a configuration.
    SetupParse p = setupParseArgs({"d", "--sysop", "Cher"});
    // Without --bbsname the door must end up with its own default name, and AUTO must arrive as
    // autoFind.
    EXPECT_EQ(readConfig(setupConfigText(p.options)), -1);
    EXPECT_EQ(doorInfo.bbsType, BbsType::autoFind);
    EXPECT_EQ(doorInfo.bbsName, "Board Name");
    EXPECT_EQ(doorInfo.sysopFirstName, "Cher");
    EXPECT_EQ(doorInfo.sysopLastName, "");
}

// A round trip: the record setup builds goes to disk, and the door's reader must get the same
// directory string out of it.
TEST_F(SetupReadByTheDoor, RenegadeRecordNamesTheDataDirectory) {
    writeFile("RENEGADE.DAT", setupRenegadeRecord(setupDataDirDos));
    EXPECT_EQ(testRunUntilHalt([] { readDoorDir(); }), -1);
    EXPECT_EQ(doorDir, "DATA\\");
}

}  // namespace
