// Installing the door and setting up a BBS's door directory with
// veltor-setup: `cmake --install` into a scratch prefix, the installed
// veltor-setup into a directory with an awkward name, a remote DOOR.SYS call
// of the installed door there with the drop file in a node directory of the
// BBS's, and a second set-up that keeps what is there.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/door_process.h"

namespace {

namespace fs = std::filesystem;

const std::string listPrefix = " |08\xFE |07";

const std::string doorSys =
    "COM1:\r\n0\r\n8\r\n1\r\n38400\r\nY\r\nY\r\nY\r\nY\r\nFar Away\r\n\r\n\r\n\r\n\r\n100\r\n0\r\n\r\n\r\n60\r\nGR\r\n";

struct ToolRun {
    int exitCode;
    std::string out, err;
};

// A program without a terminal, its output on pipes.
ToolRun runTool(const std::string& program, std::vector<std::string> args, const std::string& directory = "") {
    DoorSpec s;
    s.program = program;
    s.args = std::move(args);
    s.directory = directory;
    s.sysopTerminal = false;
    s.captureStderr = true;
    DoorProcess tool(s);
    EXPECT_TRUE(tool.waitExit(120000)) << program;
    return {tool.exitCode(), tool.standardOutput(), tool.standardError()};
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(SetupInstall, InstalledDoorIsSetUpCalledAndSetUpAgainKeepingTheList) {
    ScratchDir prefix;
    ToolRun install = runTool(VELTOR_CMAKE_COMMAND, {"--install", VELTOR_BUILD_DIR, "--prefix", prefix.path()});
    ASSERT_EQ(install.exitCode, 0) << install.out << install.err;
    for (const char* name : {"bin/veltor", "bin/veltor-setup", "bin/veltor-wall"})
        EXPECT_EQ(access(prefix.file(name).c_str(), X_OK), 0) << name;
    for (const char* name : {"share/veltor/README.md", "share/veltor/docs/configuration.md",
                             "share/veltor/docs/troubleshooting.md", "share/veltor/docs/hosts/synchronet.md",
                             "share/veltor/screens/VELTOR.1"})
        EXPECT_TRUE(prefix.exists(name)) << name;

    ScratchDir bbs;
    const std::string doorDir = bbs.file("doors/one liner's \"wall\" $HOME");
    ToolRun setup = runTool(prefix.file("bin/veltor-setup"),
                        {doorDir, "--bbsname", "Far Hills BBS", "--sysop", "Jane Doe"});
    ASSERT_EQ(setup.exitCode, 0) << setup.out << setup.err;
    for (const char* line : {"created  RENEGADE.DAT", "created  VELTOR.CFG", "created  DATA/VELTOR.dat",
                             "created  DATA/VELTOR.1", "DOOR.SYS", "DOOR_LOCAL=none", "/P<directory of the drop file>"})
        EXPECT_TRUE(contains(setup.out, line)) << line << "\n" << setup.out;
    EXPECT_TRUE(contains(setup.out, prefix.file("bin/veltor"))) << setup.out;
    EXPECT_TRUE(contains(setup.out, doorDir + "/DATA/VELTOR.ans")) << setup.out;
    EXPECT_TRUE(contains(setup.out, prefix.file("share/veltor/docs/hosts/"))) << setup.out;
    EXPECT_FALSE(contains(setup.out, "kept")) << setup.out;
    for (const fs::directory_entry& screen : fs::directory_iterator(prefix.file("share/veltor/screens"))) {
        std::string name = "doors/one liner's \"wall\" $HOME/DATA/" + screen.path().filename().string();
        EXPECT_EQ(bbs.read(name), prefix.read("share/veltor/screens/" + screen.path().filename().string())) << name;
    }

    // The BBS writes DOOR.SYS into a node directory of its own and starts
    // the installed door as the set-up said, the caller on a socket.
    bbs.write("node3/DOOR.SYS", doorSys);
    DoorSpec call;
    call.program = prefix.file("bin/veltor");
    call.directory = doorDir;
    call.args = {"/P" + bbs.file("node3"), "/N3"};
    call.caller = CallerLine::stdioSocket;
    call.sysopTerminal = false;
    call.captureStderr = true;
    call.env = {"DOOR_LOCAL=none"};
    {
        DoorProcess door(call);
        ASSERT_TRUE(door.waitForCallerText("to abort and return to BBS.", 20000)) << door.callerScreen().text();
        door.sendCaller("set up and stored\r");
        ASSERT_TRUE(door.waitForCallerText("Back to Far Hills BBS...")) << door.callerScreen().text();
        ASSERT_TRUE(door.waitExit());
        EXPECT_EQ(door.exitCode(), 0);
        EXPECT_TRUE(contains(door.standardError(), "veltor: node 3: stored a oneliner")) << door.standardError();
    }
    const std::string data = "doors/one liner's \"wall\" $HOME/DATA/";
    const std::string list = listPrefix + "set up and stored\r\n";
    ASSERT_EQ(bbs.read(data + "VELTOR.dat"), list);
    std::string bulletin = bbs.read(data + "VELTOR.ans");
    ASSERT_GE(bulletin.size(), list.size());
    EXPECT_EQ(bulletin.substr(bulletin.size() - list.size()), list);
    // The installed veltor-wall shows the line, and who wrote it.
    ToolRun wall = runTool(prefix.file("bin/veltor-wall"), {doorDir, "list"});
    EXPECT_EQ(wall.exitCode, 0) << wall.err;
    EXPECT_TRUE(contains(wall.out, "1  \xE2\x96\xA0 set up and stored\n    FAR AWAY, node 3, ")) << wall.out;

    // Set up again, with other settings: nothing that is there changes.
    const std::string config = bbs.read("doors/one liner's \"wall\" $HOME/VELTOR.CFG");
    ToolRun again = runTool(prefix.file("bin/veltor-setup"), {doorDir, "--bbstype", "RBBS"});
    ASSERT_EQ(again.exitCode, 0) << again.out << again.err;
    EXPECT_TRUE(contains(again.out, "kept     DATA/VELTOR.dat  it was there already; the list is left as it is"))
        << again.out;
    EXPECT_TRUE(contains(again.out, "kept     VELTOR.CFG")) << again.out;
    EXPECT_FALSE(contains(again.out, "created")) << again.out;
    EXPECT_EQ(bbs.read(data + "VELTOR.dat"), list);
    EXPECT_EQ(bbs.read(data + "VELTOR.ans"), bulletin);
    EXPECT_EQ(bbs.read("doors/one liner's \"wall\" $HOME/VELTOR.CFG"), config);
}

// The tool of the build, with the source tree's header screens: a name that
// is taken, in any case, by a file, a link or a link to nowhere is kept, and
// nothing is written through a link.
TEST(SetupInstall, WhatIsThereIsKeptWhateverItIs) {
    ScratchDir outside;
    outside.write("precious", "not to be touched\n");
    ScratchDir door;
    fs::create_symlink(outside.file("precious"), door.file("VELTOR.CFG"));
    fs::create_directory(door.file("data"));
    fs::create_symlink(outside.file("planted"), door.file("data/VELTOR.dat"));   // leads nowhere yet
    door.write("data/veltor.1", "my own header\r\n");

    ToolRun setup = runTool(VELTOR_SETUP_BINARY, {door.path(), "--bbsname", "Elsewhere"});
    ASSERT_EQ(setup.exitCode, 0) << setup.out << setup.err;
    EXPECT_EQ(outside.read("precious"), "not to be touched\n");
    EXPECT_FALSE(outside.exists("planted"));
    EXPECT_TRUE(fs::is_symlink(door.file("VELTOR.CFG")));
    EXPECT_TRUE(fs::is_symlink(door.file("data/VELTOR.dat")));
    for (const char* line : {"kept     VELTOR.CFG", "kept     data/VELTOR.dat", "kept     data/veltor.1",
                             "created  RENEGADE.DAT", "created  data/VELTOR.2", "Kept 3 files"})
        EXPECT_TRUE(contains(setup.out, line)) << line << "\n" << setup.out;
    EXPECT_EQ(door.read("data/veltor.1"), "my own header\r\n");
    EXPECT_FALSE(fs::exists(door.file("data/VELTOR.1")));
    EXPECT_FALSE(fs::exists(door.file("DATA")));
}

// The entry for each host, as the sysop runs veltor-setup: printed with this
// directory and door filled in, and VELTOR.CFG written for it.
TEST(SetupInstall, EachHostsEntryIsPrintedAndConfigured) {
    struct Case {
        const char* host;
        std::string entryPart;   // after the directory's path
        const char* config;      // BBSTYPE and BULLETIN lines
    };
    const Case cases[] = {
        {"enigma", "\n            io: stdio\n", "BBSTYPE DOORSYS\r\n"},
        {"synchronet", " /P%n /N%#\n", "BBSTYPE DOORSYS\r\n"},
        {"wwiv", " && DOOR_COM1=fd:%H,telnet exec ", "BBSTYPE WWIV\r\n"},
        {"mystic", " && exec env DOOR_LOCAL=none ", "BBSTYPE DOOR32\r\n"},
        {"other", " /P<directory of the drop file>\n", "BBSTYPE DOOR32\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        ScratchDir bbs;
        ToolRun setup = runTool(VELTOR_SETUP_BINARY, {bbs.file("door"), "--host", c.host});
        ASSERT_EQ(setup.exitCode, 0) << setup.out << setup.err;
        EXPECT_TRUE(contains(setup.out, "What to enter on ")) << setup.out;
        EXPECT_TRUE(contains(setup.out, c.entryPart)) << setup.out;
        EXPECT_TRUE(contains(setup.out, bbs.file("door"))) << setup.out;
        std::string config = bbs.read("door/VELTOR.CFG");
        EXPECT_TRUE(contains(config, c.config)) << config;
        bool ansi = std::string(c.host) != "wwiv" && std::string(c.host) != "mystic";
        EXPECT_TRUE(contains(config, ansi ? "\r\nBULLETIN ANSI\r\n" : "\r\nBULLETIN PIPE\r\n")) << config;
        EXPECT_TRUE(contains(setup.out, ansi ? "BULLETIN ANSI" : "BULLETIN PIPE")) << setup.out;
    }
    // Without --host, every host briefly, each with its node placeholder.
    ScratchDir bbs;
    ToolRun setup = runTool(VELTOR_SETUP_BINARY, {bbs.file("door")});
    ASSERT_EQ(setup.exitCode, 0) << setup.out << setup.err;
    for (const char* part : {"/N{node}", "/N%#", "/N%N", "/P%P", "/P<directory of the drop file>"})
        EXPECT_TRUE(contains(setup.out, part)) << part << "\n" << setup.out;
}

TEST(SetupInstall, BadSettingsMakeNothing) {
    ScratchDir bbs;
    ToolRun setup = runTool(VELTOR_SETUP_BINARY, {bbs.file("door"), "--bbstype", "DOOR33"});
    EXPECT_EQ(setup.exitCode, 2);
    EXPECT_TRUE(contains(setup.err, "unknown BBS type \"DOOR33\"")) << setup.err;
    EXPECT_FALSE(bbs.exists("door"));
}

}  // namespace
