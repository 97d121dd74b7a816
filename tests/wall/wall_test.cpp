// veltor-wall's commands in a door directory: the command line, the list as
// the sysop sees it, and edits that go through the door's own store.
#include "wall/wall.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include "door/ftn.h"
#include "door/ftnpacket.h"
#include "door/listfiles.h"
#include "door/store.h"
#include "door/walllog.h"
#include "kit/core/kit_fixture.h"

namespace {

// How the tests expect a stored line to begin: the CP437 block FEh in dark grey, then light grey
// for the text that follows.
const std::string prefix = " |08\xFE |07";

// Builds a zero-filled record in which only the data directory is set, as a Pascal string: the
// length byte at offset 41, the characters from 42. For "DATA/" byte 41 is 5. The directory must
// be short enough for one length byte, and replacing as many bytes as it has keeps the record's
// size.
std::string renegadeDat(const std::string& dir) {
    std::string record(9471, '\0');
    record[41] = static_cast<char>(dir.size());
    record.replace(42, dir.size(), dir);
    return record;
}

// A small door directory with two bulletin headers and an empty list, in which commands run inside
// the test process with their output caught in string streams. Lines get onto the wall through the
// door's own store, so the list, the bulletin and the log agree before a command touches them.
class WallTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        listFilesInit();
        wallLogInit();
        mkdir(path("DATA").c_str(), 0755);
        writeFile("RENEGADE.DAT", renegadeDat("DATA/"));
        writeFile("DATA/VELTOR.1", "one\r\n");
        writeFile("DATA/VELTOR.2", "two\r\n");
        // The list has to exist even when empty, since the command takes a directory without it
        // for no door directory.
        writeFile("DATA/VELTOR.dat", "");
        wallOut = &out;
        wallErr = &err;
    }
    // The streams go back to the standard ones because out and err end with the fixture, and the
    // global pointers would outlive them.
    void TearDown() override {
        wallOut = &std::cout;
        wallErr = &std::cerr;
        KitTest::TearDown();
    }

    // Stores a line as caller `name` would, with the bulletin on header 2.
    void post(const std::string& name, const std::string& text) {
        doorDir = "DATA/";
        // Selects DATA/VELTOR.2, which is why the bulletins expected below begin with its "two"
        // line.
        headerExt = "2";
        doorInfo.userFirstName = name;
        doorInfo.userLastName = "";
        storeAndPublish(text);
    }

    // Runs one command line from parsing to its end. The result is -1 when the command returned
    // normally and 1 when it failed; mistakes in the arguments are a test failure here, as
    // CommandLines covers them. The directory is ".", and nothing here changes to it as the main
    // program would, so the test must already be in its own directory.
    int command(const std::vector<std::string>& args) {
        out.str("");
        err.str("");
        std::vector<std::string> all = {"."};
        all.insert(all.end(), args.begin(), args.end());
        std::string mistake = wallParseArgs(all, wallCommand);
        EXPECT_EQ(mistake, "");
        listFilesInit();
        return run([] { wallRunCommand(); });
    }

    std::ostringstream out, err;
};

// Checks the parser alone: "dir" need not exist, since wallParseArgs never touches the disk.
TEST_F(WallTest, CommandLines) {
    struct Case {
        std::vector<std::string> args;
        std::string mistake;   // "" when the line makes a command
    };
    for (const Case& c : {
             Case{{"dir", "list"}, ""},
             Case{{"dir", "list", "--plain"}, ""},
             Case{{"dir", "delete", "1", "9", "1"}, ""},
             Case{{"dir", "purge", "--user", "John Doe"}, ""},
             Case{{"dir", "export", "--html", "a.html", "--json", "a.json"}, ""},
             Case{{"dir", "sync"}, ""},
             Case{{"dir", "sync", "now"}, "sync takes nothing more, not now"},
             Case{{}, "no door directory given (veltor-wall --help tells more)"},
             Case{{"dir"}, "no command given: list, delete, purge, export or sync"},
             Case{{"--bogus", "list"}, "unknown option --bogus"},
             Case{{"dir", "show"}, "unknown command show (list, delete, purge, export or sync)"},
             Case{{"dir", "list", "--color"}, "list takes --plain only, not --color"},
             Case{{"dir", "delete"}, "delete needs the numbers of the lines, 1 to 9"},
             Case{{"dir", "delete", "0"}, "not a line number (1 to 9): 0"},
             Case{{"dir", "delete", "10"}, "not a line number (1 to 9): 10"},
             Case{{"dir", "delete", "2x"}, "not a line number (1 to 9): 2x"},
             Case{{"dir", "delete", "-1"}, "not a line number (1 to 9): -1"},
             Case{{"dir", "purge"}, "purge needs --user NAME"},
             Case{{"dir", "purge", "--user", ""}, "purge needs --user NAME"},
             Case{{"dir", "export"}, "export needs --html FILE or --json FILE"},
             Case{{"dir", "export", "--html"}, "--html needs a file name"},
             Case{{"dir", "export", "--pdf", "x"}, "export takes --html FILE and --json FILE, not --pdf"},
         }) {
        WallCommand parsed;
        EXPECT_EQ(wallParseArgs(c.args, parsed), c.mistake) << ::testing::PrintToString(c.args);
    }
    WallCommand parsed;
    // A repeated number is dropped and the first mention keeps its place, so 3, 1, 3 gives 3, 1.
    wallParseArgs({"dir", "delete", "3", "1", "3"}, parsed);
    EXPECT_EQ(parsed.numbers, (std::vector<int>{3, 1}));
}

TEST_F(WallTest, ListShowsWhoWroteEachLineWhereTheLogKnows) {
    // Written straight into the list, so the log knows no author and the listing shows no name
    // below this line.
    writeFile("DATA/VELTOR.dat", prefix + "by hand\r\n");
    // The text carries both a colour code and a clear-screen sequence: the first must become
    // colour or vanish, the second must show as harmless glyphs.
    post("Alice", "|12hi \x1b[2J");
    ASSERT_EQ(command({"list", "--plain"}), -1);
    std::string text = out.str();
    // Pipe codes left out, every byte its glyph (ESC is U+2190), the author below.
    EXPECT_NE(text.find("1  \xE2\x96\xA0 by hand\n2  \xE2\x96\xA0 hi \xE2\x86\x90[2J\n    Alice, node 1, "),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find('\x1b'), std::string::npos);

    ASSERT_EQ(command({"list"}), -1);
    // In colour: dark grey, then light grey, then light red, on black.
    EXPECT_NE(out.str().find("\x1b[0;1;30;40m\xE2\x96\xA0 \x1b[0;37;40m\x1b[0;1;31;40mhi"), std::string::npos)
        << out.str();
}

TEST_F(WallTest, DeleteRebuildsTheWallAsAStoreDoesAndLogsIt) {
    for (const char* text : {"a", "b", "c", "d"}) post("Bob", text);
    // An unusual mode, so the check below can tell whether the rebuilt bulletin kept the old
    // file's permissions.
    chmod(path("DATA/VELTOR.ans").c_str(), 0640);
    ASSERT_EQ(command({"delete", "3", "1"}), -1) << err.str();
    EXPECT_EQ(out.str(), "Removed 2 lines.\n");
    std::string kept = prefix + "b\r\n" + prefix + "d\r\n";
    EXPECT_EQ(readFile("DATA/VELTOR.dat"), kept);
    // The header the bulletin had stays.
    EXPECT_EQ(readFile("DATA/VELTOR.ans"), "two\r\n" + kept);
    struct stat st{};
    ASSERT_EQ(stat(path("DATA/VELTOR.ans").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    std::vector<WallLogEntry> log = wallLogRead();
    // Four stores and two removals. The numbers were given as 3 and 1, yet the removals are logged
    // in list order: a at index 4, then c at 5.
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(log[4].event, "delete");
    EXPECT_EQ(log[4].line, prefix + "a");
    EXPECT_EQ(log[4].name, "Bob");
    EXPECT_EQ(log[5].line, prefix + "c");
}

// The name matches whatever its case, so Carol and carol both go, while the report repeats the
// name as it was typed. Three stores and two removals make the five log entries.
TEST_F(WallTest, PurgeTakesEveryLineOfOneCaller) {
    post("Carol", "one");
    post("Dave", "two");
    post("carol", "three");
    ASSERT_EQ(command({"purge", "--user", "CAROL"}), -1) << err.str();
    EXPECT_EQ(out.str(), "Removed 2 lines of CAROL.\n");
    EXPECT_EQ(readFile("DATA/VELTOR.dat"), prefix + "two\r\n");
    std::vector<WallLogEntry> log = wallLogRead();
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[3].event, "purge");
    EXPECT_EQ(log[4].event, "purge");
}

TEST_F(WallTest, ExportsOnDemandAndAfterEveryChange) {
    post("Gus", "kept");
    post("Gus", "gone");
    // EXPORT JSON makes the delete rewrite the JSON file by itself. No HTML was asked for, so none
    // may appear until the export command names a file.
    writeFile("VELTOR.CFG", "BBSNAME Gus's <Board>\r\nEXPORT JSON\r\n");
    ASSERT_EQ(command({"delete", "2"}), -1) << err.str();
    EXPECT_EQ(readFile("DATA/VELTOR.json").find("gone"), std::string::npos);
    EXPECT_NE(readFile("DATA/VELTOR.json").find("\"text\": \"kept\", \"name\": \"Gus\""), std::string::npos);
    EXPECT_FALSE(fileExists("DATA/VELTOR.html"));
    ASSERT_EQ(command({"export", "--html", path("page.html"), "--json", path("wall.json")}), -1) << err.str();
    std::string html = readFile("page.html");
    EXPECT_NE(html.find("<title>Gus&#39;s &lt;Board&gt;</title>"), std::string::npos);
    EXPECT_NE(html.find(">k</span>"), std::string::npos);
    // An export on demand and the one after a change must give the same bytes.
    EXPECT_EQ(readFile("wall.json"), readFile("DATA/VELTOR.json"));
}

TEST_F(WallTest, MistakesChangeNothing) {
    post("Eve", "only");
    std::string list = readFile("DATA/VELTOR.dat"), bulletin = readFile("DATA/VELTOR.ans");
    std::string log = readFile("DATA/VELTOR.log");
    EXPECT_EQ(command({"delete", "1", "2"}), 1);
    EXPECT_EQ(err.str(), "veltor-wall: no line 2 on the wall (it has 1); nothing removed\n");
    // A purge that finds nobody is no failure. It reports 0 lines and must leave the list, the
    // bulletin and the log as they were.
    EXPECT_EQ(command({"purge", "--user", "Nobody"}), -1);
    EXPECT_EQ(out.str(), "Removed 0 lines of Nobody.\n");
    EXPECT_EQ(readFile("DATA/VELTOR.dat"), list);
    EXPECT_EQ(readFile("DATA/VELTOR.ans"), bulletin);
    EXPECT_EQ(readFile("DATA/VELTOR.log"), log);

    std::remove(path("RENEGADE.DAT").c_str());
    EXPECT_EQ(command({"list"}), 1);
    EXPECT_EQ(err.str(), "veltor-wall: . is not a door directory (no RENEGADE.DAT in it)\n");
    // Now the record is there again but points to a directory without a list, which reaches the
    // second of the two directory checks.
    writeFile("RENEGADE.DAT", renegadeDat("NOWHERE/"));
    EXPECT_EQ(command({"list"}), 1);
    EXPECT_EQ(err.str(), "veltor-wall: . is not a door directory (no list NOWHERE/VELTOR.dat)\n");
}

TEST_F(WallTest, SyncMergesWhatTheTosserBrought) {
    // Without a VELTOR.CFG there is no place to merge from, which the command reports as a
    // failure.
    EXPECT_EQ(command({"sync"}), 1);
    EXPECT_EQ(err.str(), "veltor-wall: FTNINCOMING is not set in VELTOR.CFG: nothing to merge\n");
    post("Ann", "local");
    mkdir(path("in").c_str(), 0755);
    FtnPost other;
    ftnParseAddress("21:1/102", other.from);
    ftnParseAddress("21:1/101", other.to);
    // The VELTOR.CFG written below names no area, so the post must use the one the settings have
    // by default.
    other.area = "FSX_DAT";
    other.author = "Bob";
    other.board = "Board B";
    other.text = "from B";
    other.msgid = ftnMsgid(other.from, 1);
    other.when = {2026, 1, 2, 10, 0, 0};
    writeFile("in/00000001.pkt", ftnPacketBytes(other));
    writeFile("VELTOR.CFG", "FTNINCOMING PKT " + path("in") + "\r\n");
    EXPECT_EQ(command({"sync"}), -1);
    EXPECT_EQ(out.str(), "1 line from FSX_DAT.\n");
    // The merged line follows the local one and carries its author and board in dark grey at the
    // end.
    std::string list = prefix + "local\r\n" + prefix + "from B |08Bob@Board B\r\n";
    EXPECT_EQ(readFile("DATA/VELTOR.dat"), list);
    EXPECT_EQ(readFile("DATA/VELTOR.ans"), "two\r\n" + list);
    // A second run must not add the same post again.
    EXPECT_EQ(command({"sync"}), -1);
    EXPECT_EQ(out.str(), "Nothing new from FSX_DAT.\n");
    // A setting that cannot be used ends the command, and the message has to quote it so the sysop
    // can find the line.
    writeFile("VELTOR.CFG", "FTNINCOMING SQUISH x\r\n");
    EXPECT_EQ(command({"sync"}), 1);
    EXPECT_NE(err.str().find("FTNINCOMING SQUISH x"), std::string::npos) << err.str();
}

}  // namespace
