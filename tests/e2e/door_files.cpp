// The door's files on a BBS as it really is: the BBS owns RENEGADE.DAT, the
// configuration and the drop files and lets the door's user only read
// them; the BBS's switches come first on the command line; stores that
// were killed leave files behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/door_process.h"
#include "support/unprivileged.h"

namespace {

const std::string prefix = " |08\xFE |07";

std::string dropFileData(const std::string& name) {
    std::ifstream in(std::string(VELTOR_SOURCE_DIR) + "/tests/data/dropfiles/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string renegadeDat(const std::string& dir) {
    std::string record(9471, '\0');
    record[41] = static_cast<char>(dir.size());
    record.replace(42, dir.size(), dir);
    return record;
}

// A door directory the way a BBS leaves it for a door run as another user:
// what the door only reads may only be read (by anyone), the data
// directory with the list and the bulletin belongs to the door's user.
class ReadOnlyInputs : public testing::Test {
protected:
    void SetUp() override {
        openDirectoryToAll(dir_.path());
        openDirectoryToAll(drop_.path());
        dir_.write("RENEGADE.DAT", renegadeDat("DATA\\"));
        std::filesystem::create_directory(dir_.file("DATA"));
        dir_.write("DATA/VELTOR.1", "THE HEADER\r\n");
        dir_.write("DATA/VELTOR.dat", prefix + "old\r\n");
        giveToDoorUser(dir_.file("DATA"));
        giveToDoorUser(dir_.file("DATA/VELTOR.dat"));
    }

    static void readOnly(const std::string& path) { chmod(path.c_str(), 0444); }

    static void giveToDoorUser(const std::string& path) {
        if (geteuid() == 0 && chown(path.c_str(), unprivilegedUid, unprivilegedGid) != 0)
            ADD_FAILURE() << "cannot give " << path << " to the door's user";
    }

    ScratchDir dir_;
    ScratchDir drop_;
};

TEST_F(ReadOnlyInputs, EachDropFileAndRenegadeDatReadOnly) {
    struct Case {
        const char* bbsType;
        const char* dataName;
        const char* storedAs;
    };
    const Case cases[] = {
        {"DOORSYS", "DOOR.SYS", "DOOR.SYS"},        {"RBBS", "DORINFO1.DEF", "DORINFO2.DEF"},
        {"PCB12", "PCBOARD12.SYS", "PCBOARD.SYS"},  {"PCB14", "PCBOARD14.SYS", "PCBOARD.SYS"},
        {"WWIV", "CHAIN.TXT", "CHAIN.TXT"},         {"PHOENIX", "INFO.BBS", "INFO.BBS"},
        {"WILDCAT", "CALLINFO.BBS", "CALLINFO.BBS"}, {"SPITFIRE", "SFDOORS.DAT", "SFDOORS.DAT"},
        {"2AM", "JUMPER.DAT", "JUMPER.DAT"},
    };
    readOnly(dir_.file("RENEGADE.DAT"));
    std::deque<std::string> lines = {prefix + "old\r\n"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bbsType);
        std::filesystem::remove(dir_.file("VELTOR.CFG"));
        dir_.write("VELTOR.CFG", std::string("BBSTYPE ") + c.bbsType + "\r\n");
        readOnly(dir_.file("VELTOR.CFG"));
        for (const auto& e : std::filesystem::directory_iterator(drop_.path())) std::filesystem::remove(e.path());
        drop_.write(c.storedAs, dropFileData(c.dataName));
        readOnly(drop_.file(c.storedAs));

        DoorSpec s;
        s.directory = dir_.path();
        s.args = {"1", "/N2", "/P" + drop_.path()};
        s.caller = CallerLine::stdioSocket;
        s.unprivileged = true;
        DoorProcess door(s);
        ASSERT_TRUE(door.waitForCallerText("to abort and return to BBS.", 20000))
            << door.sysopScreen().text();
        door.sendCaller(std::string("from ") + c.bbsType + "\r");
        ASSERT_TRUE(door.waitExit(20000));
        EXPECT_EQ(door.exitCode(), 0);
        lines.push_back(prefix + "from " + c.bbsType + "\r\n");
        if (lines.size() > 9) lines.pop_front();
        std::string expected;
        for (const auto& line : lines) expected += line;
        EXPECT_EQ(dir_.read("DATA/VELTOR.dat"), expected);
        EXPECT_EQ(dir_.read("DATA/VELTOR.ans"), "THE HEADER\r\n" + expected);
    }
    struct stat bulletin{};
    ASSERT_EQ(stat(dir_.file("DATA/VELTOR.ans").c_str(), &bulletin), 0);
    if (geteuid() == 0) {
        EXPECT_EQ(bulletin.st_uid, unprivilegedUid) << "the door ran as nobody";
    }
}

TEST(DoorCommandLine, SwitchesAloneShowAHeaderAtRandom) {
    // A host that writes its drop files in a directory of its own starts the
    // door with "/P<dir> /N2" and nothing else.
    ScratchDir dir, drop;
    dir.copyFrom(VELTOR_SOURCE_DIR "/demo");
    dir.write("VELTOR.CFG", "BBSTYPE DOORSYS\r\nBBSNAME Far Hills BBS\r\n");
    drop.write("DOOR.SYS", dropFileData("DOOR.SYS"));
    DoorSpec s;
    s.directory = dir.path();
    s.args = {"/P" + drop.path(), "/N2"};
    s.caller = CallerLine::stdioSocket;
    DoorProcess door(s);
    ASSERT_TRUE(door.waitForCallerText("to abort and return to BBS.", 20000)) << door.callerScreen().text();
    EXPECT_FALSE(door.callerScreen().contains("not found!")) << door.callerScreen().text();
    door.sendCaller("switches first\r");
    ASSERT_TRUE(door.waitExit(20000));
    EXPECT_EQ(door.exitCode(), 0);
    std::string list = dir.read("DATA/VELTOR.dat");
    EXPECT_TRUE(list.ends_with(prefix + "switches first\r\n")) << list;
    std::string bulletin = dir.read("DATA/VELTOR.ans");
    bool oneOfTheHeaders = false;
    for (int n = 1; n <= 3; ++n)
        oneOfTheHeaders = oneOfTheHeaders || bulletin == dir.read("DATA/VELTOR." + std::to_string(n)) + list;
    EXPECT_TRUE(oneOfTheHeaders) << bulletin;
}

// A BBS that runs its doors under umask 077 (Synchronet does): the bulletin
// the sysop made readable for the BBS's other users and its web server stays
// readable, and in its group, after a store.
TEST(DoorFileModes, AStoreKeepsTheModesAndGroupUnderUmask077) {
    ScratchDir dir;
    dir.write("RENEGADE.DAT", renegadeDat(""));
    dir.write("VELTOR.CFG", "BBSTYPE DOORSYS\r\n");
    dir.write("DOOR.SYS", dropFileData("DOOR.SYS"));
    dir.write("VELTOR.1", "THE HEADER\r\n");
    dir.write("VELTOR.dat", "");
    dir.write("VELTOR.ans", "old\r\n");
    chmod(dir.file("VELTOR.ans").c_str(), 0644);
    chmod(dir.file("VELTOR.dat").c_str(), 0640);
    constexpr gid_t webGroup = 4242;
    bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(dir.file("VELTOR.ans").c_str(), static_cast<uid_t>(-1), webGroup), 0);
    }

    DoorSpec s;
    s.directory = dir.path();
    s.args = {"1"};
    s.caller = CallerLine::stdioSocket;
    mode_t before = umask(077);
    DoorProcess door(s);
    umask(before);
    ASSERT_TRUE(door.waitForCallerText("to abort and return to BBS.", 20000)) << door.callerScreen().text();
    door.sendCaller("kept readable\r");
    ASSERT_TRUE(door.waitExit(20000));
    ASSERT_EQ(dir.read("VELTOR.ans"), "THE HEADER\r\n" + prefix + "kept readable\r\n");

    struct stat bulletin{}, list{};
    ASSERT_EQ(stat(dir.file("VELTOR.ans").c_str(), &bulletin), 0);
    ASSERT_EQ(stat(dir.file("VELTOR.dat").c_str(), &list), 0);
    EXPECT_EQ(bulletin.st_mode & 07777, 0644u);
    EXPECT_EQ(list.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(bulletin.st_gid, webGroup);
    }
}

// BULLETIN ANSI, for hosts that show the bulletin as it is: the line the
// caller typed reaches VELTOR.ans in ANSI colours, the list keeps its codes.
TEST(DoorFileModes, AnsiBulletinOfARealStore) {
    ScratchDir dir;
    dir.write("RENEGADE.DAT", renegadeDat(""));
    dir.write("VELTOR.CFG", "BBSTYPE DOORSYS\r\nBULLETIN ANSI\r\n");
    dir.write("DOOR.SYS", dropFileData("DOOR.SYS"));
    dir.write("VELTOR.1", "THE HEADER\r\n");
    dir.write("VELTOR.dat", "");
    DoorSpec s;
    s.directory = dir.path();
    s.args = {"1"};
    s.caller = CallerLine::stdioSocket;
    DoorProcess door(s);
    ASSERT_TRUE(door.waitForCallerText("to abort and return to BBS.", 20000)) << door.callerScreen().text();
    door.sendCaller("|12red\r");
    ASSERT_TRUE(door.waitExit(20000));
    EXPECT_EQ(dir.read("VELTOR.dat"), prefix + "|12red\r\n");
    EXPECT_EQ(dir.read("VELTOR.ans"), "THE HEADER\r\n \x1b[1;30m\xFE \x1b[0;37m\x1b[1;31mred\x1b[0m\r\n");
}

}  // namespace
