// The real program's start-up with each BBS type: VELTOR.CFG names the type,
// "/P" the directory of the drop file, and the information screen on the
// sysop's terminal shows what was read. Configuration errors end the program
// with their message.
#include <gtest/gtest.h>

#include <filesystem>

#include <fstream>
#include <sstream>
#include <string>

#include "support/door_process.h"

namespace {

std::string dropFileData(const std::string& name) {
    std::ifstream in(std::string(VELTOR_SOURCE_DIR) + "/tests/data/dropfiles/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class ConfigStartup : public testing::Test {
protected:
    void SetUp() override {
        dir_.write("RENEGADE.DAT", std::string(9471, '\0'));
        dir_.write("VELTOR.1", "A HEADER\r\n");
        dir_.write("VELTOR.dat", "");
        dir_.write("VELTOR.ans", "");
    }

    // The sysop's terminal draws from the start (DOOR_LOCAL names it), so the
    // information screen shows there even before the kit knows the call.
    DoorSpec spec(std::vector<std::string> args, CallerLine caller = CallerLine::none) const {
        DoorSpec s;
        s.directory = dir_.path();
        s.args = std::move(args);
        s.caller = caller;
        s.env = {"DOOR_LOCAL=/dev/tty"};
        return s;
    }

    ScratchDir dir_;
};

TEST_F(ConfigStartup, EachBbsTypeReadsItsFileFromTheDropDirectory) {
    struct Case {
        const char* bbsType;
        const char* dataName;
        const char* storedAs;
        const char* software;
        const char* caller;
    };
    const Case cases[] = {
        {"DOORSYS", "DOOR.SYS", "door.sys", "DOORSYS", "JOHN PAULSMITH"},
        {"RBBS", "DORINFO1.DEF", "DORINFO2.DEF", "RBBS 16+", "JOHN SMITH"},
        {"PCB12", "PCBOARD12.SYS", "PCBOARD.SYS", "PCBoard 12", "JOHN QPUBLIC"},
        {"PCB14", "PCBOARD14.SYS", "PCBOARD.SYS", "PCBoard 14", "JOHN PUBLIC"},
        {"WWIV", "CHAIN.TXT", "chain.txt", "WWIV", "JOHN QPUBLIC"},
        {"PHOENIX", "INFO.BBS", "INFO.BBS", "Phoenix", "JOHN SMITH"},
        {"WILDCAT", "CALLINFO.BBS", "CALLINFO.BBS", "Wildcat", "JOHN SMITH"},
        {"SPITFIRE", "SFDOORS.DAT", "SFDOORS.DAT", "Spitfire", "JOHN SMITH"},
        {"2AM", "JUMPER.DAT", "JUMPER.DAT", "2am-bbs", "MARY ANN SMITH"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bbsType);
        dir_.write("VELTOR.CFG", std::string("BBSTYPE ") + c.bbsType + "\r\nMAXTIME 30\r\n");
        ScratchDir drop;
        drop.write(c.storedAs, dropFileData(c.dataName));
        // The remote caller on standard input and output, as a Linux BBS runs
        // a native door.
        DoorProcess door(spec({"/N2", "/P" + drop.path()}, CallerLine::stdioSocket));
        ASSERT_TRUE(door.waitForSysopText(std::string("      Logiciel....: ") + c.software))
            << door.sysopScreen().text();
        EXPECT_TRUE(door.sysopScreen().contains(std::string("            Usager: ") + c.caller))
            << door.sysopScreen().text();
        EXPECT_TRUE(door.sysopScreen().contains("             Local: FALSE"));
        EXPECT_TRUE(door.sysopScreen().contains("             Temps: 30"));
        EXPECT_TRUE(door.sysopScreen().contains("         # de node: 2"));
        door.hangUpCaller();
        ASSERT_TRUE(door.waitExit(20000));
        EXPECT_EQ(door.exitCode(), 0);
    }
}

TEST_F(ConfigStartup, AMissingConfigurationFileEndsTheProgram) {
    DoorProcess door(spec({}));
    ASSERT_TRUE(door.waitForSysopText("ERROR: VELTOR.CFG, not found!")) << door.sysopScreen().text();
    ASSERT_TRUE(door.waitExit(20000));
    EXPECT_EQ(door.exitCode(), 0);
    EXPECT_NE(door.sysopOutput().find('\a'), std::string::npos) << "the bells ring";
}

TEST_F(ConfigStartup, WithoutATerminalTheErrorsReachTheSysopsLog) {
    // A BBS starts the door with no terminal: the exit handler clears the
    // screen, yet the error still reaches standard error.
    struct Case {
        const char* config;     // nullptr: no configuration file
        const char* message;
    };
    for (const Case& c : {Case{nullptr, "ERROR: VELTOR.CFG, not found!"},
                          Case{"BBSTYPE FIDO\r\n", "ERROR: Invalid parameter"},
                          Case{"BBSTYPE DOORSYS\n", "ERROR: Can't read system file DOOR.SYS"}}) {
        SCOPED_TRACE(c.message);
        ScratchDir dir;
        dir.copyFrom(VELTOR_SOURCE_DIR "/demo");
        std::filesystem::remove(dir.file("VELTOR.CFG"));
        if (c.config) dir.write("VELTOR.CFG", c.config);
        DoorSpec s;
        s.directory = dir.path();
        s.sysopTerminal = false;
        s.captureStderr = true;
        DoorProcess door(s);
        ASSERT_TRUE(door.waitExit(20000));
        EXPECT_EQ(door.exitCode(), 0);
        EXPECT_NE(door.standardError().find(c.message), std::string::npos) << door.standardError();
    }
}

TEST_F(ConfigStartup, ABadValueEndsTheProgram) {
    dir_.write("VELTOR.CFG", "BBSTYPE FIDO\r\n");
    DoorProcess door(spec({}));
    ASSERT_TRUE(door.waitForSysopText("ERROR: Invalid parameter")) << door.sysopScreen().text();
    ASSERT_TRUE(door.waitExit(20000));
    EXPECT_EQ(door.exitCode(), 0);
    EXPECT_NE(door.sysopOutput().find('\a'), std::string::npos);
}

TEST_F(ConfigStartup, AMissingDropFileEndsTheProgram) {
    dir_.write("VELTOR.CFG", "BBSTYPE DOORSYS\n");
    DoorProcess door(spec({}, CallerLine::stdioSocket));
    ASSERT_TRUE(door.waitForSysopText("ERROR: Can't read system file DOOR.SYS")) << door.sysopScreen().text();
    ASSERT_TRUE(door.waitExit(20000));
    EXPECT_EQ(door.exitCode(), 0);
    EXPECT_EQ(door.callerOutput(), "") << "the caller's line is never touched";
}

}  // namespace
