// Remote calls started with a DOOR32.SYS, as today's hosts write it: the
// caller's socket handed over as a descriptor that only the drop file names
// (a socket pair, or a loopback TCP connection as Synchronet's Socket I/O
// gives it), or the caller on standard input and output with comm type 0,
// where a number on line 2 is the host's own socket and must be left alone.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/door_process.h"

namespace {

const std::string listPrefix = " |08\xFE |07";
const std::string oldList = listPrefix + "first!\r\n";
const std::string header = "\x1b[1;33mTHE WALL OF LINES\x1b[0m\r\n";


class Door32Call : public testing::Test {
protected:
    void SetUp() override {
        dir_.write("RENEGADE.DAT", std::string(9471, '\0'));
        dir_.write("VELTOR.CFG", "BBSTYPE DOOR32\r\nBBSNAME Far Hills BBS\r\n");
        dir_.write("VELTOR.dat", oldList);
        dir_.write("VELTOR.ans", "old bulletin\r\n");
        dir_.write("VELTOR.1", header);
    }

    DoorSpec spec(CallerLine caller) const {
        DoorSpec s;
        s.directory = dir_.path();
        s.caller = caller;
        return s;
    }

    // The prompt, a typed line, the goodbye and exit code 0; the line as
    // stored when the keys edit it.
    void storeALine(DoorProcess& door, const std::string& typed, std::string line = "") {
        if (line.empty()) line = typed;
        ASSERT_TRUE(door.waitForCallerText("to abort and return to BBS.", 20000)) << door.callerScreen().text();
        EXPECT_TRUE(door.callerScreen().contains("THE WALL OF LINES"));
        door.sendCaller(typed + "\r");
        ASSERT_TRUE(door.waitForCallerText("Back to Far Hills BBS...")) << door.callerScreen().text();
        ASSERT_TRUE(door.waitExit());
        EXPECT_EQ(door.exitCode(), 0);
        EXPECT_EQ(dir_.read("VELTOR.dat"), oldList + listPrefix + line + "\r\n");
        EXPECT_EQ(dir_.read("VELTOR.ans"), header + oldList + listPrefix + line + "\r\n");
    }

    ScratchDir dir_;
};

// The socket as the descriptor of line 2, over a socket pair and over
// loopback TCP; no DOOR_COM1 is set, and the sysop's terminal keeps the
// local screen.
TEST_F(Door32Call, TheHandedOverSocketIsTheCallersLine) {
    for (CallerLine caller : {CallerLine::handedSocket, CallerLine::handedTcp}) {
        SCOPED_TRACE(caller == CallerLine::handedSocket ? "socket pair" : "loopback TCP");
        dir_.write("VELTOR.dat", oldList);
        dir_.write("door32.sys",
                   "2\r\n5\r\n38400\r\nMystic BBS v1.12 A48\r\n12\r\nJames Coyle\r\ng00r00\r\n255\r\n58\r\n1\r\n3\r\n");
        DoorSpec s = spec(caller);
        s.callerFd = 5;
        DoorProcess door(s);
        storeALine(door, "through the socket");
        EXPECT_FALSE(door.callerScreen().contains("Vitesse")) << "the information screen is local";
        for (const char* shown : {"           Vitesse: 38400", "             Local: FALSE", "         Graphique: 3",
                                  "             Temps: 58", "              Port: 1", "            Usager: JAMES COYLE",
                                  "            Niveau: 255", "         # de node: 3", "      Logiciel....: DOOR32",
                                  "Fichier Utilis\xC3\xA9...: DOOR32.SYS"}) {
            EXPECT_TRUE(sysopTerminalShows(door, shown)) << shown;
        }
        EXPECT_TRUE(sysopTerminalShows(door, "Removing fossil..."));
    }
}

// Hosts that keep the caller on standard input and output: a pty of their
// own, as Synchronet's Standard I/O, WWIV 5 and ENiGMA's stdio mode start a
// door. WWIV writes comm type 0 with its own telnet socket on line 2 (fd 7,
// inherited); the door must neither read it nor write to it.
TEST_F(Door32Call, HostsThatKeepTheCallerOnStandardInputAndOutput) {
    struct Case {
        const char* host;
        const char* file;
        int strayFd;
        const char* timeShown;
        const char* nodeShown;
    };
    const Case cases[] = {
        {"Synchronet", "0\n-1\n38400\nSynchronet 3.20a\n12\nMary Ann Smith\nmary\n60\n45\n1\n2\n", -1,
         "             Temps: 45", "         # de node: 2"},
        {"WWIV 5", "0\n7\n38400\nWWIV 5.9.0.4000\n1\nJohn Doe\nJD\n100\n15300\n1\n1\n", 7,
         "             Temps: 255", "         # de node: 1"},
        {"ENiGMA", "2\r\n-1\r\n57600\r\nXibalba\r\n5\r\nBob Jones\r\nbobj\r\n20\r\n546\r\n1\r\n4\r\n", -1,
         "             Temps: 546", "         # de node: 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        dir_.write("VELTOR.dat", oldList);
        dir_.write("door32.sys", c.file);
        DoorSpec s = spec(CallerLine::stdioPty);
        s.strayFd = c.strayFd;
        DoorProcess door(s);
        door.sendStray("keys the BBS reads itself");
        storeALine(door, std::string("hello from ") + c.host);
        EXPECT_TRUE(sysopTerminalShows(door, c.timeShown)) << c.timeShown;
        EXPECT_TRUE(sysopTerminalShows(door, c.nodeShown)) << c.nodeShown;
        EXPECT_TRUE(sysopTerminalShows(door, "             Local: FALSE"));
        if (c.strayFd >= 0) {
            EXPECT_EQ(door.strayUnread(), "keys the BBS reads itself");
            EXPECT_EQ(door.straySent(), "");
        }
    }
}

// A telnet client's Backspace is DEL; and a line pasted and sent in the
// same packet as the hang-up is still read whole and stored.
TEST_F(Door32Call, DelEditsAndALineSentWithTheHangUpIsStored) {
    dir_.write("door32.sys",
               "2\r\n5\r\n38400\r\nMystic BBS v1.12 A48\r\n12\r\nJames Coyle\r\ng00r00\r\n255\r\n58\r\n1\r\n3\r\n");
    DoorSpec s = spec(CallerLine::handedSocket);
    s.callerFd = 5;
    {
        DoorProcess door(s);
        storeALine(door, "abcX\x7fY", "abcY");
        EXPECT_TRUE(door.callerScreen().contains("\xFE abcY")) << door.callerScreen().text();
    }
    std::string pasted;
    for (int i = 0; i < 70; ++i) pasted += static_cast<char>('A' + i % 26);
    dir_.write("VELTOR.dat", oldList);
    DoorProcess door(s);
    ASSERT_TRUE(door.waitForCallerText("to abort and return to BBS.", 20000)) << door.callerScreen().text();
    door.sendCaller(pasted + "\r");
    door.hangUpCaller();
    ASSERT_TRUE(door.waitExit());
    EXPECT_EQ(door.exitCode(), 0);
    EXPECT_EQ(dir_.read("VELTOR.dat"), oldList + listPrefix + pasted + "\r\n");
}

// A caller's 0xFF with no telnet command after it (0x82 here, "é" in code
// page 437) on a clean handed-over socket: kept with the byte after it,
// where it used to be taken for a command and dropped with it. Under
// Synchronet the line has no telnet handling at all. The line editor shows
// the 0xFF as "." as it does every byte of its filter.
TEST_F(Door32Call, AByteFFThatStartsNoTelnetCommandIsKept) {
    for (const char* host : {"Synchronet 3.22a-Linux", "Mystic BBS v1.12 A48"}) {
        for (CallerLine caller : {CallerLine::handedTcp, CallerLine::handedSocket}) {
            SCOPED_TRACE(std::string(host) + (caller == CallerLine::handedTcp ? ", loopback TCP" : ", socket pair"));
            dir_.write("VELTOR.dat", oldList);
            dir_.write("door32.sys", std::string("2\r\n5\r\n38400\r\n") + host +
                                         "\r\n12\r\nJames Coyle\r\ng00r00\r\n255\r\n58\r\n1\r\n3\r\n");
            DoorSpec s = spec(caller);
            s.callerFd = 5;
            DoorProcess door(s);
            storeALine(door, "\x48\x69\xFF\x82\xC3\xA9\x21", "Hi.\x82\xC3\xA9!");
        }
    }
}

// WWIV's "DOOR32 (Socket)" mode, the default for a new chain: comm type 0
// with the caller's socket on line 2, standard input /dev/null, standard
// output and error one file (wwivd's log). The door takes the socket and
// writes its end line into the log.
TEST_F(Door32Call, WwivSocketModeTakesTheSocketOfLine2) {
    dir_.write("door32.sys", "0\r\n7\r\n38400\r\nWWIV 5.9.0.4000\r\n1\r\nJohn Doe\r\nJD\r\n100\r\n3540.00\r\n1\r\n2\r\n");
    DoorSpec s = spec(CallerLine::handedSocket);
    s.callerFd = 7;
    s.sysopTerminal = false;
    s.outputFile = dir_.file("wwivd.log");
    DoorProcess door(s);
    storeALine(door, "from the socket mode");
    std::string log = dir_.read("wwivd.log");
    EXPECT_NE(log.find("veltor: node 2: stored a oneliner"), std::string::npos) << log;
}

// A DOOR32.SYS that hands over no line a caller is on: the door says so on
// the local screen and in its end line, and leaves the descriptor alone.
TEST_F(Door32Call, ARegularFileHandedOverIsRefusedWithItsError) {
    dir_.write("bbs.log", "the BBS's log\n");
    dir_.write("door32.sys", "2\r\n2\r\n38400\r\nMystic\r\n12\r\nJames Coyle\r\ng00r00\r\n255\r\n58\r\n1\r\n3\r\n");
    DoorSpec s = spec(CallerLine::none);
    s.sysopTerminal = false;
    s.outputFile = dir_.file("bbs.log");
    DoorProcess door(s);
    ASSERT_TRUE(door.waitExit(15000));
    EXPECT_EQ(door.exitCode(), 0);
    std::string log = dir_.read("bbs.log");
    const std::string error = "ERROR: DOOR32.SYS line 2: descriptor 2 is a regular file (" + dir_.file("bbs.log") +
                              "), not a caller's line";
    EXPECT_EQ(log.find("the BBS's log\n"), 0u) << log;
    EXPECT_NE(log.find(error + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find("veltor: node 3: " + error), std::string::npos) << log;
    EXPECT_EQ(log.find("\x1b["), std::string::npos) << "none of the door's screen in the log";
    EXPECT_EQ(dir_.read("VELTOR.dat"), oldList);
}

}  // namespace
