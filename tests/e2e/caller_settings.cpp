// The two settings a sysop sets for callers' sake, in a remote call of the
// real program: STACKING OFF (";" stored as typed) and MOREPROMPT OFF (a
// long header screen shown without the more-prompt), each beside the
// default it changes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/door_process.h"
#include "support/remote_door.h"

namespace {

const std::string listPrefix = " |08\xFE |07";

class CallerSettings : public testing::Test {
protected:
    void SetUp() override {
        dir_.write("RENEGADE.DAT", std::string(9471, '\0'));
        dir_.write("DOOR.SYS", remoteDoorSys("COM1:"));
        dir_.write("VELTOR.dat", "");
        dir_.write("VELTOR.1", "THE WALL\r\n");
    }
    void configure(const std::string& extra) {
        dir_.write("VELTOR.CFG", "BBSTYPE DOORSYS\r\nBBSNAME Far Hills BBS\r\n" + extra);
    }
    DoorSpec spec() const {
        DoorSpec s;
        s.directory = dir_.path();
        s.caller = CallerLine::stdioSocket;
        s.args = {"1"};
        return s;
    }
    ScratchDir dir_;
};

TEST_F(CallerSettings, StackingOffStoresTheSemicolonsTheDefaultOnlyTheFirstPart) {
    struct Case {
        const char* config;
        const char* stored;
    };
    for (const Case& c : {Case{"", "Hi"}, Case{"STACKING OFF\r\n", "Hi; how are you"}}) {
        SCOPED_TRACE(*c.config ? c.config : "default");
        configure(c.config);
        dir_.write("VELTOR.dat", "");
        DoorProcess door(spec());
        ASSERT_TRUE(door.waitForCallerText("to abort and return to BBS.", 20000)) << door.callerScreen().text();
        door.sendCaller("Hi; how are you");
        ASSERT_TRUE(door.waitForCallerText("Hi; how are you")) << "echoed whole either way";
        door.sendCaller("\r");
        ASSERT_TRUE(door.waitExit(15000));
        EXPECT_EQ(door.exitCode(), 0);
        EXPECT_EQ(dir_.read("VELTOR.dat"), listPrefix + c.stored + "\r\n");
    }
}

TEST_F(CallerSettings, MorePromptOffShowsAFortyLineHeaderWithoutStopping) {
    std::string header;
    for (int i = 1; i <= 40; ++i) {
        char line[32];
        std::snprintf(line, sizeof line, "header line %02d\r\n", i);
        header += line;
    }
    dir_.write("VELTOR.1", header);

    // The default: the display stops after 23 lines until the caller answers.
    configure("");
    {
        DoorProcess door(spec());
        ASSERT_TRUE(door.waitForCallerText("(N)on-stop ?", 20000)) << door.callerScreen().text();
        door.pump(300);
        const std::string& out = door.callerOutput();
        EXPECT_NE(out.find("header line 23\r\n[C]ontinue, (S)top, (N)on-stop ? "), std::string::npos);
        EXPECT_EQ(out.find("header line 24"), std::string::npos) << "it waits for the caller";
        door.sendCaller("c");
        ASSERT_TRUE(door.waitForCallerText("to abort and return to BBS.", 20000));
        door.sendCaller("\r");
        ASSERT_TRUE(door.waitExit(15000));
    }

    // MOREPROMPT OFF: all forty lines, then the door's prompt, no key typed.
    configure("MOREPROMPT OFF\r\n");
    DoorProcess door(spec());
    ASSERT_TRUE(door.waitForCallerText("to abort and return to BBS.", 20000)) << door.callerScreen().text();
    const std::string& out = door.callerOutput();
    EXPECT_NE(out.find(header), std::string::npos) << "the header whole, in one piece";
    EXPECT_EQ(out.find("[C]ontinue"), std::string::npos);
    door.sendCaller("\r");
    ASSERT_TRUE(door.waitExit(15000));
    EXPECT_EQ(door.exitCode(), 0);
}

}  // namespace
