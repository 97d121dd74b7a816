// The wall end to end: a directory made by veltor-setup (BBSTYPE AUTO)
// called with each kind of drop file in turn and with BBSDEV.DRP through
// BBSDEV_DRP, the sysop's limits refusing lines, and veltor-wall taking
// lines down while sixteen nodes store theirs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/door_process.h"

namespace {

const std::string prefix = " |08\xFE |07";

std::string dataFile(const std::string& name) {
    std::ifstream in(std::string(VELTOR_SOURCE_DIR) + "/tests/data/dropfiles/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

struct ToolRun {
    int exitCode;
    std::string out, err;
};

ToolRun runTool(const std::string& program, std::vector<std::string> args) {
    DoorSpec s;
    s.program = program;
    s.args = std::move(args);
    s.sysopTerminal = false;
    s.captureStderr = true;
    DoorProcess tool(s);
    EXPECT_TRUE(tool.waitExit(60000)) << program;
    return {tool.exitCode(), tool.standardOutput(), tool.standardError()};
}

std::vector<std::string> listLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0, end = 0;
    while ((end = bytes.find("\r\n", start)) != std::string::npos) {
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

class WallCalls : public testing::Test {
protected:
    void SetUp() override {
        ToolRun setup = runTool(VELTOR_SETUP_BINARY, {bbs_.file("door"), "--bbsname", "Far Hills BBS"});
        ASSERT_EQ(setup.exitCode, 0) << setup.out << setup.err;
        ASSERT_NE(bbs_.read("door/VELTOR.CFG").find("\r\nBBSTYPE AUTO\r\n"), std::string::npos);
        // Every remote call's line is COM1, whatever port the file names.
        config_ = bbs_.read("door/VELTOR.CFG") + "FORCECOM 1\r\n";
        bbs_.write("door/VELTOR.CFG", config_);
    }

    // A call with the drop file in a node directory of its own; the line is
    // typed at the sysop's keyboard, which a remote call takes too.
    void call(const std::string& nodeDir, const std::string& typed, const std::string& endLine, DoorSpec s) {
        s.directory = bbs_.file("door");
        s.args.push_back("/P" + nodeDir);
        s.captureStderr = true;
        DoorProcess door(s);
        ASSERT_TRUE(door.waitForSysopText("to abort and return to BBS.", 20000)) << door.sysopScreen().text();
        door.typeSysop(typed + "\r");
        ASSERT_TRUE(door.waitExit(20000));
        EXPECT_EQ(door.exitCode(), 0);
        EXPECT_NE(door.standardError().find(endLine), std::string::npos) << door.standardError();
    }

    ScratchDir bbs_;
    std::string config_;
};

TEST_F(WallCalls, EveryKindOfDropFileStoresALine) {
    struct Case {
        const char* sample;
        const char* name;    // as the host writes it
    };
    const Case cases[] = {
        {"DOOR32.SYS", "door32.sys"},   {"DOOR.SYS", "DOOR.SYS"},       {"CHAIN.TXT", "chain.txt"},
        {"DORINFO1.DEF", "DORINFO1.DEF"}, {"PCBOARD14.SYS", "PCBOARD.SYS"}, {"INFO.BBS", "INFO.BBS"},
        {"CALLINFO.BBS", "CALLINFO.BBS"}, {"SFDOORS.DAT", "SFDOORS.DAT"}, {"JUMPER.DAT", "JUMPER.DAT"},
    };
    std::vector<std::string> stored;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sample);
        std::string node = bbs_.file(std::string("node-") + c.sample);
        std::filesystem::create_directory(node);
        bbs_.write(std::string("node-") + c.sample + "/" + c.name, dataFile(c.sample));
        DoorSpec s;
        s.caller = CallerLine::fdSocket;
        std::string upper(c.name);
        std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char ch) { return std::toupper(ch); });
        call(node, std::string("from ") + c.sample, "stored a oneliner (" + upper + ")", s);
        stored.push_back(prefix + "from " + c.sample);
    }
    // BBSDEV.DRP where the host names it, on standard input and output and
    // on a socket handed over by number.
    std::string elsewhere = bbs_.file("drops");
    std::filesystem::create_directory(elsewhere);
    for (const char* kind : {"stdio", "socket"}) {
        SCOPED_TRACE(kind);
        std::string file = dataFile("BBSDEV.DRP");
        if (std::string(kind) == "socket") file.replace(file.find("stdio\r\n\r\n"), 9, "socket\r\n5\r\n");
        bbs_.write("drops/node.drp", file);
        DoorSpec s;
        s.caller = std::string(kind) == "socket" ? CallerLine::handedSocket : CallerLine::stdioSocket;
        s.callerFd = 5;
        s.env = {"BBSDEV_DRP=" + bbs_.file("drops/node.drp")};
        call(bbs_.file("node-none"), std::string("bbsdev ") + kind, "stored a oneliner (" + bbs_.file("drops/node.drp") + ")", s);
        stored.push_back(prefix + "bbsdev " + kind);
    }
    std::vector<std::string> list = listLines(bbs_.read("door/DATA/VELTOR.dat"));
    std::vector<std::string> expected(stored.end() - 9, stored.end());
    EXPECT_EQ(list, expected);
    // Each post is in the log, with the caller the drop file named.
    std::string log = bbs_.read("door/DATA/VELTOR.log");
    EXPECT_EQ(static_cast<std::size_t>(std::count(log.begin(), log.end(), '\n')), stored.size());
    EXPECT_NE(log.find("\"name\":\"JOS\xC3\xA9 N\xC3\xBA\xC3\xB1" "EZ\""), std::string::npos) << log;
}

TEST_F(WallCalls, EachLimitRefusesALine) {
    std::string node = bbs_.file("node1");
    std::filesystem::create_directory(node);
    // A local call by the DOOR.SYS of "Far Away" (COM0: is local).
    bbs_.write("node1/DOOR.SYS",
               "COM0:\r\n0\r\n8\r\n1\r\n38400\r\nY\r\nY\r\nY\r\nY\r\nFar Away\r\n\r\n\r\n\r\n\r\n100\r\n0\r\n\r\n\r\n60\r\nGR\r\n");
    bbs_.write("door/DATA/WORDS.TXT", "frobnicate\r\n");
    bbs_.write("door/VELTOR.CFG", config_ + "BLOCKWORDS DATA/WORDS.TXT\r\nPOSTSPERDAY 2\r\n");
    DoorSpec s;
    call(node, "first line", "stored a oneliner (DOOR.SYS)", s);
    call(node, "I FROBNICATE", "refused a oneliner (blockwords)", s);
    call(node, "|12First Line", "refused a oneliner (repeat)", s);
    call(node, "second line", "stored a oneliner (DOOR.SYS)", s);
    // Two a day: the third call is told so before it types anything.
    {
        DoorSpec third;
        third.directory = bbs_.file("door");
        third.args = {"/P" + node};
        third.captureStderr = true;
        DoorProcess door(third);
        ASSERT_TRUE(door.waitExit(20000));
        EXPECT_TRUE(sysopTerminalShows(door, "You have posted 2 oneliners in the last 24 hours, the most this wall takes!"))
            << door.sysopScreen().text();
        EXPECT_NE(door.standardError().find("refused a oneliner (postsperday) (DOOR.SYS)"), std::string::npos)
            << door.standardError();
    }
    bbs_.write("door/VELTOR.CFG", config_ + "POSTGAP 3600\r\n");
    {
        DoorSpec again;
        again.directory = bbs_.file("door");
        again.args = {"/P" + node};
        again.captureStderr = true;
        DoorProcess door(again);
        ASSERT_TRUE(door.waitExit(20000));
        EXPECT_TRUE(sysopTerminalShows(door, "Please wait 60 more minutes before your next oneliner!"))
            << door.sysopScreen().text();
        EXPECT_NE(door.standardError().find("refused a oneliner (postgap)"), std::string::npos);
    }
    EXPECT_EQ(bbs_.read("door/DATA/VELTOR.dat"), prefix + "first line\r\n" + prefix + "second line\r\n");
    std::string log = bbs_.read("door/DATA/VELTOR.log");
    for (const char* reason : {"blockwords", "repeat", "postsperday", "postgap"})
        EXPECT_NE(log.find(std::string("\"reason\":\"") + reason + "\""), std::string::npos) << reason;
}

// veltor-wall delete runs again and again while sixteen nodes store their
// lines: replaying the log (each post added, each removal taken away, the
// last nine kept) gives exactly the list on disk, so nothing was lost.
TEST_F(WallCalls, DeletesWhileSixteenNodesStoreLoseNothing) {
    constexpr int nodes = 16;
    std::vector<std::string> start;
    std::string old;
    for (int i = 1; i <= 9; ++i) {
        start.push_back(prefix + "old line " + std::to_string(i));
        old += start.back() + "\r\n";
    }
    bbs_.write("door/DATA/VELTOR.dat", old);
    std::vector<std::unique_ptr<DoorProcess>> doors;
    for (int n = 0; n < nodes; ++n) {
        DoorSpec s;
        s.directory = bbs_.file("door");
        s.args = {"1", "/L"};
        doors.push_back(std::make_unique<DoorProcess>(s));
    }
    for (auto& door : doors) {
        ASSERT_TRUE(door->waitForSysopText("Enter your name", 30000)) << door->sysopScreen().text();
        door->typeSysop("\r");
        ASSERT_TRUE(door->waitForSysopText("to abort and return to BBS.", 30000)) << door->sysopScreen().text();
    }
    std::vector<std::unique_ptr<DoorProcess>> walls;
    for (int n = 0; n < nodes; ++n) {
        doors[n]->typeSysop("node " + std::to_string(n + 1) + " was here\r");
        if (n % 2 == 0) {
            DoorSpec w;
            w.program = VELTOR_WALL_BINARY;
            w.args = {bbs_.file("door"), "delete", "1"};
            w.sysopTerminal = false;
            w.captureStderr = true;
            walls.push_back(std::make_unique<DoorProcess>(w));
        }
    }
    for (auto& door : doors) {
        ASSERT_TRUE(door->waitExit(30000));
        EXPECT_EQ(door->exitCode(), 0);
    }
    for (auto& wall : walls) {
        ASSERT_TRUE(wall->waitExit(30000));
        EXPECT_EQ(wall->exitCode(), 0) << wall->standardError();
    }
    std::vector<std::string> replay = start;
    std::string log = bbs_.read("door/DATA/VELTOR.log");
    int posts = 0, removals = 0;
    for (std::size_t at = 0, end = 0; (end = log.find('\n', at)) != std::string::npos; at = end + 1) {
        std::string entry = log.substr(at, end - at);
        const std::string lineField = "\"line\":\" |08\xE2\x96\xA0 |07";
        std::size_t lineAt = entry.find(lineField);
        ASSERT_NE(lineAt, std::string::npos) << entry;
        std::string text = entry.substr(lineAt + lineField.size());
        text = prefix + text.substr(0, text.find('"'));
        if (entry.find("\"event\":\"post\"") != std::string::npos) {
            ++posts;
            replay.push_back(text);
            if (replay.size() > 9) replay.erase(replay.begin());
        } else if (entry.find("\"event\":\"delete\"") != std::string::npos) {
            ++removals;
            auto gone = std::find(replay.begin(), replay.end(), text);
            ASSERT_NE(gone, replay.end()) << text;
            EXPECT_EQ(gone, replay.begin()) << "delete 1 takes the oldest line";
            replay.erase(gone);
        }
    }
    EXPECT_EQ(posts, nodes);
    EXPECT_EQ(removals, nodes / 2);
    EXPECT_EQ(listLines(bbs_.read("door/DATA/VELTOR.dat")), replay);
    std::string bulletin = bbs_.read("door/DATA/VELTOR.ans");
    EXPECT_TRUE(bulletin.ends_with(bbs_.read("door/DATA/VELTOR.dat")));
}

}  // namespace
