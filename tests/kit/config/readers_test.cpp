// The nine drop-file readers, on files as the BBS packages write them and on
// the odd lines each layout can hold.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "kit/comm/port.h"
#include "kit/config/dropfile.h"
#include "kit/config/dropfiles/callinfo.h"
#include "kit/config/dropfiles/chaintxt.h"
#include "kit/config/dropfiles/door32.h"
#include "kit/config/dropfiles/doorsys.h"
#include "kit/config/dropfiles/dorinfo.h"
#include "kit/config/dropfiles/infobbs.h"
#include "kit/config/dropfiles/jumper.h"
#include "kit/config/dropfiles/pcboard.h"
#include "kit/config/dropfiles/sfdoors.h"
#include "kit/core/endreason.h"
#include "kit/core/output.h"
#include "platform/host/hooks.h"
#include "platform/host/lines.h"
#include "support/caller_endpoint.h"
#include "support/line_settings.h"
#include "support/testhost.h"
#include "tests/kit/config/config_support.h"

namespace {

// Lines 1 to n of a text drop file, with the given changes, CR LF ended.
std::string textFile(int count, const std::map<int, std::string>& lines, const char* end = "\r\n") {
    std::string text;
    for (int n = 1; n <= count; ++n) {
        auto line = lines.find(n);
        text += (line == lines.end() ? "" : line->second) + end;
    }
    return text;
}

// Dropping the CR from each CR LF leaves bare LF line ends. A CR anywhere else would go as well.
std::string withLineFeeds(std::string text) {
    std::string result;
    for (char c : text) {
        if (c != '\r') result += c;
    }
    return result;
}

// Descriptors a test opens, closed at its end.
class ScratchDirectoryFiles {
public:
    // Runs also when an ASSERT leaves the test early, so the descriptors don't leak into later
    // tests.
    ~ScratchDirectoryFiles() {
        for (int fd : fds_) ::close(fd);
    }
    // Hands the descriptor back so that it can be opened and registered in one statement. A
    // descriptor kept here must not be closed by the test itself, or the destructor would close
    // that number a second time.
    int keep(int fd) {
        fds_.push_back(fd);
        return fd;
    }

private:
    std::vector<int> fds_;
};

// Runs one reader by itself, without the configuration step before it and the tidying up after it.
// What the drop-file step adds, such as a default port or names in capitals, is therefore not seen
// in these tests unless the reader does it too.
class Reader : public ConfigTest {
protected:
    void SetUp() override {
        ConfigTest::SetUp();
        // The readers cut the time to maxTime, so the limit has to stand in the record before one
        // runs. 999 is above the times in the sample files.
        doorInfo.maxTime = 999;
        // DOOR32.SYS looks at the port's line; this test's own standard
        // input and output are none.
        testSetEnv("DOOR_COM1", "none");
        // The new setting takes effect when the lines are set up from the environment again.
        restartLinesFromEnv();
    }
    // Runs a reader as the drop-file step does: from port and speed 0.
    static int read(void (*reader)()) {
        // Some layouts hold no port. Their readers leave the field alone, and a port from the read
        // before would pass for theirs.
        doorInfo.comPort = 0;
        doorInfo.baudRate = 0;
        // The lambda captures nothing, so the reader reaches it through a static variable,
        // assigned anew on each call. The result is -1 when the reader returns and the exit code
        // when it ends the program: 0 after an error message, 100 for a PCBOARD.SYS that is too
        // short.
        static void (*current)();
        current = reader;
        return testRunUntilHalt([] { current(); });
    }
};

// --- Every reader on its sample ---------------------------------------------

// The caller a drop file describes.
struct Caller {
    int comPort;
    bool local;
    int baudRate;
    const char* first;
    const char* last;
    int security;
    int timeLeft;
    int graphics;
};

// Compares the part of the record that the layouts have in common. Node, sysop names and ANSI mode
// are left to the calling test. The messages don't name the sample, so callers with several of
// them set a SCOPED_TRACE first.
void expectCaller(const Caller& c) {
    EXPECT_EQ(doorInfo.comPort, c.comPort);
    EXPECT_EQ(doorInfo.localMode, c.local);
    EXPECT_EQ(doorInfo.baudRate, c.baudRate);
    EXPECT_EQ(doorInfo.userFirstName, c.first);
    EXPECT_EQ(doorInfo.userLastName, c.last);
    EXPECT_EQ(doorInfo.securityLevel, c.security);
    EXPECT_EQ(doorInfo.timeLeft, c.timeLeft);
    EXPECT_EQ(doorInfo.graphicsMode, c.graphics);
}

// Shared by the CR LF and LF samples and by the test that finds the same file in the drop
// directory: all three must give the same caller.
const Caller doorSysCaller = {2, false, 19200, "JOHN", "PAULSMITH", 110, 59, 3};

// Each reader on a file as the packages write it (tests/data/dropfiles). The
// record starts with a security level of 9, so a file that gives none is
// seen to set 0; `before` changes the record first, `after` checks what the
// row adds.
TEST_F(Reader, SamplesAsThePackagesWriteThem) {
    struct Sample {
        const char* what;
        std::string file;
        const char* writtenAs;
        void (*reader)();
        Caller caller;
        void (*before)() = nullptr;
        void (*after)() = nullptr;
    };
    // PCBOARD.SYS 12 names no port and keeps the 0 set before the read; COM1 or COMPORT is filled
    // in later by the drop-file step. It gives no security level either, and JUMPER.DAT doesn't,
    // so both must replace the 9 with 0.
    const Sample samples[] = {
        {"DOOR.SYS", dataFile("DOOR.SYS"), "DOOR.SYS", readDoorSys, doorSysCaller},
        {"DOOR.SYS with LF line ends", withLineFeeds(dataFile("DOOR.SYS")), "DOOR.SYS", readDoorSys, doorSysCaller,
         [] { doorInfo.nodeNumber = 0; },
         [] { EXPECT_EQ(doorInfo.nodeNumber, 0) << "the node is not taken from DOOR.SYS"; }},
        {"DORINFO1.DEF", dataFile("DORINFO1.DEF"), "DORINFO1.DEF", readDorinfo,
         {1, false, 38400, "JOHN", "SMITH", 110, 59, 2}, nullptr,
         [] { EXPECT_EQ(doorInfo.bbsName, "") << "lines 1 to 3 are not taken"; }},
        // Node 2, written by a newer package: the bare speed and LF line ends.
        {"DORINFO2.DEF", dataFile("DORINFO2.DEF"), "DORINFO2.DEF", readDorinfo,
         {2, false, 57600, "MARY", "JONES", 20, 45, 4}, [] {
             // The node picks the file, DORINFO2.DEF here, and color1 raises the graphics level by
             // one, so both must be set before the reader runs.
             doorInfo.nodeNumber = 2;
             doorInfo.color1 = true;
         }},
        {"PCBOARD.SYS 12", dataFile("PCBOARD12.SYS"), "PCBOARD.SYS", readPcboard12,
         {0, false, 2400, "JOHN", "QPUBLIC", 0, 50, 3}},
        {"PCBOARD.SYS 14", dataFile("PCBOARD14.SYS"), "pcboard.sys", readPcboard14,
         {2, false, 38400, "JOHN", "PUBLIC", 50, 48, 3}},
        {"CHAIN.TXT", dataFile("CHAIN.TXT"), "CHAIN.TXT", readChainTxt, {2, false, 38400, "JOHN", "QPUBLIC", 110, 59, 3},
         [] { doorInfo.bbsName = "Configured"; },
         [] {
             // This reader sets ANSI mode itself, and the board name in the file replaces the
             // configured one.
             EXPECT_TRUE(doorInfo.ansiMode);
             EXPECT_EQ(doorInfo.bbsName, "The Crystal Cave BBS");
             EXPECT_EQ(doorInfo.sysopFirstName, "Sysop");
             EXPECT_EQ(doorInfo.sysopLastName, "Person");
         }},
        {"INFO.BBS", dataFile("INFO.BBS"), "INFO.BBS", readInfoBbs, {1, false, 2400, "JOHN", "SMITH", 110, 45, 3}},
        // Upper-casing the names is the drop-file step's, not the reader's.
        {"CALLINFO.BBS", dataFile("CALLINFO.BBS"), "CALLINFO.BBS", readCallinfoBbs,
         {2, false, 2400, "John", "Smith", 110, 59, 3}},
        {"SFDOORS.DAT", dataFile("SFDOORS.DAT"), "SFDOORS.DAT", readSfdoorsDat,
         {1, false, 19200, "JOHN", "SMITH", 110, 59, 3}},
        {"JUMPER.DAT", dataFile("JUMPER.DAT"), "JUMPER.DAT", readJumperDat,
         {2, false, 9600, "Mary Ann", "Smith", 0, 59, 3}},
    };
    for (const Sample& sample : samples) {
        SCOPED_TRACE(sample.what);
        // File names are matched without regard to case, so an earlier sample's PCBOARD.SYS could
        // be taken in place of the pcboard.sys of a later one. The directory is emptied for each
        // row.
        for (const auto& entry : std::filesystem::directory_iterator(dir())) std::filesystem::remove_all(entry.path());
        doorInfoClear();
        doorInfo.maxTime = 999;
        doorInfo.nodeNumber = 1;
        doorInfo.securityLevel = 9;
        // Comes after the defaults, which would otherwise undo the row's changes.
        if (sample.before) sample.before();
        writeFile(sample.writtenAs, sample.file);
        EXPECT_EQ(read(sample.reader), -1);
        expectCaller(sample.caller);
        if (sample.after) sample.after();
    }
}

// --- DOOR.SYS ---------------------------------------------------------------

TEST_F(Reader, DoorSysLines) {
    struct Case {
        std::map<int, std::string> lines;
        int comPort;
        bool local;
        int graphics;
        int timeLeft;
    };
    const Case cases[] = {
        {{{1, "COM2:"}}, 2, false, 1, 0},
        {{{1, "COM0:"}, {5, "2400"}}, 0, true, 1, 0},
        {{{1, "COM2"}}, 2, false, 1, 0},
        {{{1, "COM10:"}}, 0, true, 1, 0},
        {{{1, "COM"}}, 0, true, 1, 0},
        {{{1, "COM1:"}, {5, "0"}}, 1, false, 1, 0},
        {{{20, "GR"}}, 0, true, 3, 0},
        {{{20, "NG"}}, 0, true, 1, 0},
        {{{20, "7E"}}, 0, true, 1, 0},
        {{{20, "gr"}}, 0, true, 1, 0},
        {{{20, "GR "}}, 0, true, 1, 0},
        {{{19, "-5"}}, 0, true, 1, -5},
        {{{19, " 45"}}, 0, true, 1, 45},
        {{{19, "45 "}}, 0, true, 1, 0},
    };
    for (const Case& c : cases) {
        writeFile("DOOR.SYS", textFile(52, c.lines));
        EXPECT_EQ(read(readDoorSys), -1);
        // Just a label for failures: the text of the lowest-numbered line that the case sets.
        std::string what = c.lines.begin()->second;
        EXPECT_EQ(doorInfo.comPort, c.comPort) << what;
        EXPECT_EQ(doorInfo.localMode, c.local) << what;
        EXPECT_EQ(doorInfo.graphicsMode, c.graphics) << what;
        EXPECT_EQ(doorInfo.timeLeft, c.timeLeft) << what;
    }
}

// --- DOOR32.SYS -------------------------------------------------------------

// The file as each host writes it. Whatever the comm type, the call is
// remote and on COM1.
TEST_F(Reader, Door32AsHostsWriteIt) {
    struct Case {
        const char* host;
        std::string file;
        int baudRate;
        const char* first;
        const char* last;
        int security;
        int timeLeft;
        int graphics;
        int node;
    };
    const Case cases[] = {
        {"Mystic, telnet with its socket", dataFile("DOOR32.SYS"), 38400, "JAMES", "COYLE", 255, 58, 3, 3},
        {"Synchronet, Standard I/O", "0\n-1\n38400\nSynchronet 3.20a\n12\nMary Ann Smith\nmary\n60\n45\n1\n2\n",
         38400, "MARY", "ANNSMITH", 60, 45, 3, 2},
        {"WWIV 5, seconds on line 9", "0\n7\n38400\nWWIV 5.9.0.4000\n1\nJohn Doe\nJD\n100\n15300\n1\n1\n", 38400,
         "JOHN", "DOE", 100, 255, 3, 1},
        {"ENiGMA, no handle", "2\r\n-1\r\n57600\r\nXibalba\r\n5\r\nBob Jones\r\nbobj\r\n20\r\n546\r\n1\r\n4\r\n",
         57600, "BOB", "JONES", 20, 546, 3, 4},
        {"ASCII caller", "2\r\n-1\r\n38400\r\nBBS\r\n1\r\nann lee\r\nann\r\n10\r\n30\r\n0\r\n1\r\n", 38400, "ANN",
         "LEE", 10, 30, 1, 1},
        {"Avatar falls back to ANSI", "1\r\n-1\r\n19200\r\nBBS\r\n1\r\nA B\r\nab\r\n10\r\n30\r\n2\r\n1\r\n", 19200,
         "A", "B", 10, 30, 3, 1},
        {"three lines only", "2\r\n-1\r\n38400\r\n", 38400, "", "", 0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        doorInfoClear();
        doorInfo.maxTime = 999;
        // A forced port would replace the COM1 that the rows expect.
        configForceComGiven = false;
        // Written in small letters, so the rows also show that the name is found without regard to
        // case.
        writeFile("door32.sys", c.file);
        EXPECT_EQ(read(readDoor32Sys), -1);
        expectCaller({1, false, c.baudRate, c.first, c.last, c.security, c.timeLeft, c.graphics});
        EXPECT_EQ(doorInfo.nodeNumber, c.node);
    }
}

// The handle of line 2 becomes COM1's line when the comm type is serial or
// telnet; with comm type 0 (WWIV 5 writes its own telnet socket there) the
// port keeps the line of its setting, and the socket is left alone.
TEST_F(Reader, Door32HandsTheSocketToThePortOnlyForSerialAndTelnet) {
    struct Case {
        const char* what;
        const char* commType;
        bool handedOver;
    };
    const Case cases[] = {{"telnet", "2", true}, {"serial", "1", true}, {"standard I/O", "0", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testHostReset();
        CallerEndpoint handed, setting;
        ASSERT_TRUE(handed.made() && setting.made());
        setting.useAsCom1();
        writeFile("DOOR32.SYS", std::string(c.commType) + "\n" + std::to_string(handed.doorFd()) +
                                    "\n38400\nWWIV 5.9\n1\nJohn Doe\nJD\n100\n600\n1\n1\n");
        // The function runs after the start-up steps, when the reader has chosen the line. The
        // output is flushed before the port is closed, so that "hello" is on its way when the two
        // ends are read.
        EXPECT_EQ(startUp("BBSTYPE DOOR32\r\n", [] {
                      selectFossil();
                      openPort(doorInfo.comPort);
                      sendString("hello");
                      flushOutput();
                      closePort();
                  }),
                  -1);
        EXPECT_TRUE(portOpened);
        EXPECT_EQ(handed.read(), c.handedOver ? "hello" : "");
        EXPECT_EQ(setting.read(), c.handedOver ? "" : "hello");
        // F_GETFD fails with -1 on a closed descriptor, so any other value means it is still open
        // after closePort.
        EXPECT_NE(fcntl(handed.doorFd(), F_GETFD), -1) << "the door never closes a descriptor it was given";
    }
}

TEST_F(Reader, Door32NodeAndPortFromTheCommandLineAndConfiguration) {
    writeFile("DOOR32.SYS", dataFile("DOOR32.SYS"));
    testSetParams({"1", "/n2"});
    configForceComGiven = true;
    configForceCom = 3;
    // The record is given the node by hand, since the reader runs alone. The file itself says node
    // 3, as its sample row above shows; the reader must see the /n2 among the parameters and leave
    // the 2 in place.
    doorInfo.nodeNumber = 2;
    EXPECT_EQ(read(readDoor32Sys), -1);
    EXPECT_EQ(doorInfo.nodeNumber, 2) << "/N wins over line 11";
    EXPECT_EQ(doorInfo.userAlias, "g00r00") << "line 7, for the wall's log";
    EXPECT_EQ(doorInfo.comPort, 3);
    // Cleared again so that the forced port doesn't reach later reads.
    configForceComGiven = false;
}

// A DOOR32.SYS the door can make no call of ends it with an error that says
// what is wrong, never as a lost carrier.
TEST_F(Reader, Door32SetUpsWithNoUsableLineEndWithTheirError) {
    const std::string rest = "38400\r\nMystic\r\n1\r\nAnn Lee\r\nann\r\n10\r\n30\r\n1\r\n1\r\n";
    struct Case {
        std::string file;
        const char* error;
    };
    // A file of just "2" gives the same message with and without its line end: the line end does
    // not start a second line. A blank line has its own wording, apart from a wrong value. The "5"
    // followed by a NUL is built with its length, or the literal would end at the NUL; the message
    // shows that byte as \x00.
    const Case cases[] = {
        {"", "DOOR32.SYS is empty"},
        {"2\r\n", "DOOR32.SYS ends after line 1: line 2 (the caller's descriptor) and the rest are missing"},
        {"2", "DOOR32.SYS ends after line 1: line 2 (the caller's descriptor) and the rest are missing"},
        {"3\r\n5\r\n" + rest,
         "DOOR32.SYS line 1: comm type \"3\" is not 0 (standard input and output), 1 (serial) or 2 (telnet)"},
        {"-1\r\n5\r\n" + rest,
         "DOOR32.SYS line 1: comm type \"-1\" is not 0 (standard input and output), 1 (serial) or 2 (telnet)"},
        {" \r\n5\r\n" + rest,
         "DOOR32.SYS line 1 is blank: the comm type should be there, 0 (standard input and output), 1 (serial) or 2 "
         "(telnet)"},
        {"2\r\nabc\r\n" + rest, "DOOR32.SYS line 2: \"abc\" is not a descriptor number"},
        {"2\r\n" + std::string("5\0", 2) + "\r\n" + rest, "DOOR32.SYS line 2: \"5\\x00\" is not a descriptor number"},
        {"1\r\n\r\n" + rest, "DOOR32.SYS line 2 is blank: with comm type 1 it should be the caller's descriptor (-1 "
                             "for none)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.substr(0, 8));
        writeFile("DOOR32.SYS", c.file);
        // The exit code is 0, and the text given as the reason for the end must match to the
        // letter.
        EXPECT_EQ(read(readDoor32Sys), 0);
        EXPECT_EQ(doorEndReason(), std::string("ERROR: ") + c.error);
    }
}

// The descriptor a serial or telnet call names is taken only when it is a
// connected stream socket or a terminal. Anything else is never read or
// written: the door ends with an error naming line 2, the descriptor and
// what it is.
TEST_F(Reader, Door32DescriptorKinds) {
    ScratchDirectoryFiles files;
    // Holds four bytes and is opened for appending, so anything the door wrote to it would make it
    // longer, which the size check at the end would show.
    int file = files.keep(::open("log.txt", O_RDWR | O_CREAT | O_APPEND, 0600));
    ASSERT_EQ(::write(file, "log\n", 4), 4);
    int directory = files.keep(::open(".", O_RDONLY | O_DIRECTORY));
    // Both ends are kept open. The case hands over the writing end, and the reading end stays open
    // beside it.
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    files.keep(pipeEnds[0]);
    files.keep(pipeEnds[1]);
    int listener = files.keep(socket(AF_INET, SOCK_STREAM, 0));
    // The zeroed address has port 0, so the system picks a free one, and the test can't collide
    // with a server that is already running.
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    // A stream socket that never connects. It has the right type, so the missing connection alone
    // must rule it out.
    int unconnected = files.keep(socket(AF_INET, SOCK_STREAM, 0));
    int datagrams = files.keep(socket(AF_INET, SOCK_DGRAM, 0));
    // Both can be opened for reading and writing like a terminal, and both are character devices;
    // they must still be told apart from one.
    int null = files.keep(::open("/dev/null", O_RDWR));
    int zero = files.keep(::open("/dev/zero", O_RDWR));
    int pair[2];
    // The two ends are connected from the start, which is enough: the socket doesn't have to be a
    // TCP one.
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    files.keep(pair[0]);
    files.keep(pair[1]);
    // The slave side can be opened once the master has granted and unlocked it, so this order
    // matters. O_NOCTTY keeps the pair from becoming the test's controlling terminal.
    int ptyMaster = files.keep(posix_openpt(O_RDWR | O_NOCTTY));
    ASSERT_GE(ptyMaster, 0);
    ASSERT_EQ(grantpt(ptyMaster), 0);
    ASSERT_EQ(unlockpt(ptyMaster), 0);
    int ptySlave = files.keep(::open(ptsname(ptyMaster), O_RDWR | O_NOCTTY));
    // A TCP connection the caller reset before the door started.
    sockaddr_in address{};
    socklen_t addressLength = sizeof address;
    // The port was picked by the system, so it has to be asked for before anything can connect to
    // it.
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &addressLength), 0);
    // Not handed to files, because it is closed by hand below.
    int caller = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(connect(caller, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    int reset = files.keep(accept(listener, nullptr, nullptr));
    // Lingering for 0 seconds makes close drop the connection with a reset in place of the orderly
    // end.
    linger abort{1, 0};
    setsockopt(caller, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    close(caller);
    pollfd resetSeen{reset, POLLIN, 0};
    // Waits up to a second for the reset to arrive. Without it the reader might still find the
    // socket connected, and the case would not test what it says.
    poll(&resetSeen, 1, 1000);
    // The error texts name files and directories by their full path, which differs from run to
    // run.
    std::string here = std::filesystem::current_path().string();

    struct Case {
        const char* what;
        int fd;
        std::string error;   // "" when it is taken
    };
    const Case cases[] = {
        {"a regular file", file, "a regular file (" + here + "/log.txt)"},
        {"a directory", directory, "a directory (" + here + ")"},
        {"a pipe", pipeEnds[1], "a pipe, which carries bytes one way only"},
        {"a listening socket", listener, "a listening socket"},
        {"a socket not connected", unconnected, "a socket that is not connected"},
        {"a datagram socket", datagrams, "a socket that is no stream (a datagram socket)"},
        {"/dev/null", null, "a device that is no terminal (/dev/null)"},
        {"/dev/zero", zero, "a device that is no terminal (/dev/zero)"},
        {"a socket pair", pair[0], ""},
        {"a pty", ptySlave, ""},
        {"a connection reset by the caller", reset, ""},   // a hang-up, for the carrier watch
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A descriptor taken in an earlier row would still be COM1's line, so the line is put back
        // to none before each read.
        testSetEnv("DOOR_COM1", "none");
        restartLinesFromEnv();
        writeFile("DOOR32.SYS", "2\r\n" + std::to_string(c.fd) + "\r\n38400\r\nBBS\r\n1\r\nAnn Lee\r\nann\r\n10\r\n30\r\n1\r\n1\r\n");
        int code = read(readDoor32Sys);
        if (c.error.empty()) {
            EXPECT_EQ(code, -1);
            // Index 0 is COM1's line: the accepted descriptor must now be open there.
            EXPECT_TRUE(lineOpen(0)) << lineError(0);
        } else {
            EXPECT_EQ(code, 0);
            EXPECT_EQ(doorEndReason(), "ERROR: DOOR32.SYS line 2: descriptor " + std::to_string(c.fd) + " is " +
                                           c.error + ", not a caller's line");
            // The refusal must hold below the reader too: the host layer may not have noted the
            // descriptor as a caller's line.
            EXPECT_FALSE(hostFdIsCallerLine(c.fd));
        }
    }
    EXPECT_EQ(std::filesystem::file_size("log.txt"), 4u) << "nothing written into the file";
    EXPECT_EQ(::lseek(file, 0, SEEK_CUR), 4) << "nor read from it";
}

// --- DORINFOx.DEF -----------------------------------------------------------

TEST_F(Reader, DorinfoPortAndSpeed) {
    struct Case {
        const char* port;
        const char* speed;
        int comPort;
        int baudRate;
        bool local;
    };
    const Case cases[] = {
        {"COM2", "19200 BAUD,N,8,1", 2, 19200, false},
        {"COM0", "19200 BAUD,N,8,1", 0, 19200, true},
        {"COM1", "0 BAUD,N,8,1", 1, 0, true},
        {"COM1", "2400  BAUD,N,8,1", 1, 0, true},
        {"COM1", "2400 baud,n,8,1", 1, 2400, false},
        {"COM1", " 2400 BAUD", 1, 2400, false},
        {"COM1", "LOCAL BAUD", 1, 0, true},
        {"COM1", "LOCAL", 1, 0, true},
        {"COM1", "57600", 1, 57600, false},
        {"COM1", "  9600,N,8,1", 1, 9600, false},
        {"COM1", "BAUD", 1, 0, true},
        {"COM1", "", 1, 0, true},
        {"COM10", "2400 BAUD", 1, 2400, false},
        {"COMX", "2400 BAUD", 0, 2400, true},
        {"CO", "2400 BAUD", 0, 2400, true},
        {"", "2400 BAUD", 0, 2400, true},
    };
    for (const Case& c : cases) {
        writeFile("DORINFO1.DEF", textFile(13, {{4, c.port}, {5, c.speed}}));
        EXPECT_EQ(read(readDorinfo), -1);
        EXPECT_EQ(doorInfo.comPort, c.comPort) << c.port << " " << c.speed;
        EXPECT_EQ(doorInfo.baudRate, c.baudRate) << c.port << " " << c.speed;
        EXPECT_EQ(doorInfo.localMode, c.local) << c.port << " " << c.speed;
    }
}

// The level is the code plus 1, and one more with color1: code "2" gives 3, or 4. Unlike DOOR.SYS,
// this layout allows spaces on both sides of a number, so " 20 " is 20. "x" counts as 0 and gives
// level 1.
TEST_F(Reader, DorinfoGraphicsAndNumbers) {
    const std::tuple<const char*, bool, int> graphics[] = {
        {"0", false, 1}, {"1", false, 2}, {"1", true, 3}, {"2", false, 3}, {"2", true, 4}, {" 1 ", false, 2}, {"x", false, 1},
    };
    for (const auto& [code, color1, level] : graphics) {
        doorInfo.color1 = color1;
        writeFile("DORINFO1.DEF", textFile(13, {{10, code}, {11, " 20 "}, {12, " -3"}}));
        EXPECT_EQ(read(readDorinfo), -1);
        EXPECT_EQ(doorInfo.graphicsMode, level) << code << color1;
        EXPECT_EQ(doorInfo.securityLevel, 20);
        EXPECT_EQ(doorInfo.timeLeft, -3);
    }
    // Fewer than 12 lines: the missing ones read as empty.
    writeFile("DORINFO1.DEF", textFile(9, {{4, "COM1"}, {5, "2400 BAUD"}, {7, "Ann"}}));
    doorInfo.timeLeft = 77;
    EXPECT_EQ(read(readDorinfo), -1);
    EXPECT_EQ(doorInfo.userFirstName, "ANN");
    EXPECT_EQ(doorInfo.timeLeft, 0);
    EXPECT_EQ(doorInfo.graphicsMode, 1);
}

// The number goes into the name as it is, without leading zeros. The reader doesn't correct node 0
// to 1; that is left to the drop-file step, so DORINFO0.DEF is read here.
TEST_F(Reader, DorinfoNameFollowsTheNode) {
    writeFile("DORINFO0.DEF", textFile(13, {{7, "zero"}}));
    writeFile("dorinfo12.def", textFile(13, {{7, "twelve"}}));
    const std::pair<std::uint8_t, const char*> cases[] = {{0, "ZERO"}, {12, "TWELVE"}};
    for (const auto& [node, first] : cases) {
        doorInfo.nodeNumber = node;
        EXPECT_EQ(read(readDorinfo), -1);
        EXPECT_EQ(doorInfo.userFirstName, first);
    }
}

// --- PCBOARD.SYS ------------------------------------------------------------

std::string mbf(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
    // The braces make a string of exactly four characters, zero bytes included. The casts are
    // needed because braces refuse the narrowing from std::uint8_t to char.
    return std::string{char(b0), char(b1), char(b2), char(b3)};
}

// 600, 1200, 3600 and 4800 in MBF.
const std::string mbf600 = mbf(0, 0, 0x16, 0x8A);
// The last byte is the exponent, 129 (0x81) standing for 2^0. The byte before it holds the sign in
// its top bit and the upper part of the fraction. 0x16 is 22/128, so this is 1.171875 * 2^10 =
// 1200. One more in the last byte doubles the value, which is why 600 and 4800 share the 0x16.
const std::string mbf1200 = mbf(0, 0, 0x16, 0x8B);
const std::string mbf3600 = mbf(0, 0, 0x61, 0x8C);
const std::string mbf4800 = mbf(0, 0, 0x16, 0x8D);

// An exponent byte of 0 means 0, whatever the other bytes hold. 0x61 with the sign bit added is
// 0xE1, the -3600 of the table. Fractions are cut towards zero: 1.75 gives 1 and -2.5 gives -2.
// The 50520 needs the lower bytes as well: 32768 + 0x45 * 256 + 0x58.
TEST(MbfWholePart, DecodesAndDropsTheFraction) {
    struct Case {
        std::string bytes;
        double value;
    };
    const Case cases[] = {
        {mbf(0, 0, 0, 0), 0},          {mbf(0xFF, 0xFF, 0xFF, 0), 0}, {mbf(0, 0, 0, 0x81), 1},
        {mbf(0, 0, 0x80, 0x81), -1},   {mbf600, 600},                 {mbf3600, 3600},
        {mbf(0, 0, 0xE1, 0x8C), -3600}, {mbf(0, 0, 0, 0x80), 0},       {mbf(0, 0, 0x60, 0x81), 1},
        {mbf(0, 0, 0xA0, 0x82), -2},   {mbf(0, 0x58, 0x45, 0x90), 50520},
    };
    for (const Case& c : cases) {
        std::uint8_t bytes[4];
        std::memcpy(bytes, c.bytes.data(), 4);
        EXPECT_EQ(mbfWholePart(bytes), c.value) << c.value;
    }
    // The largest number the format holds, just under 2^127 or about 1.7e38. The result is
    // therefore a double, and a caller has to limit it before turning it into an integer.
    std::uint8_t largest[4] = {0xFF, 0xFF, 0x7F, 0xFF};
    EXPECT_GT(mbfWholePart(largest), 1e38);
}

// Builds a record of 128 bytes with offsets counted from 0. The three number fields must be four
// bytes long, or the replacements would shift everything behind them.
std::string pcboard12(const std::string& speed, const std::string& name, char graphics,
                      const std::string& at72, const std::string& at76, const std::string& at80) {
    std::string record(128, ' ');
    record.replace(10, speed.size(), speed);
    // Clears the name field after the speed has been written. The speed field has four characters,
    // so the fifth of "19200" or "Local" falls on offset 14 and is wiped here, leaving "1920" and
    // "Loca".
    record.replace(14, 25, std::string(25, ' '));
    record.replace(14, name.size(), name);
    record[57] = graphics;
    record.replace(72, 4, at72);
    record.replace(76, 4, at76);
    record.replace(80, 4, at80);
    return record;
}

// The speed is recognised by its four characters: "1920" stands for 19200, while "3840" is unknown
// and gives 300, as a local call does. The graphics character '0' gives level 1 and '1' level 3.
TEST_F(Reader, Pcboard12Fields) {
    const std::tuple<const char*, int, bool> speeds[] = {
        {"2400", 2400, false}, {"1200", 1200, false}, {"19200", 19200, false}, {"9600", 9600, false},
        {"4800", 4800, false}, {"Local", 300, true}, {"38400", 300, false}, {"300 ", 300, false},
    };
    for (const auto& [speed, baud, local] : speeds) {
        writeFile("PCBOARD.SYS", pcboard12(speed, "JOHN Q PUBLIC", '0', mbf600, mbf3600, mbf1200));
        EXPECT_EQ(read(readPcboard12), -1);
        EXPECT_EQ(doorInfo.baudRate, baud) << speed;
        EXPECT_EQ(doorInfo.localMode, local) << speed;
        EXPECT_EQ(doorInfo.graphicsMode, 1);
        EXPECT_EQ(doorInfo.timeLeft, 50);
    }
    // The seconds at 72 and 76 are added, those at 80 taken off, and the rest is rounded to
    // minutes: (600 + 3600 - 1200) / 60 = 50. The second row comes to -10 and is raised to 0; the
    // third comes to 470 and is cut to 255.
    const std::tuple<std::string, std::string, std::string, int> times[] = {
        {mbf600, mbf3600, mbf1200, 50},
        {mbf600, mbf3600, mbf4800, 0},
        {mbf600, mbf(0, 0, 0x61, 0x8F), mbf1200, 255},   // 28800 s allowed
        {mbf(0, 0, 0, 0), mbf(0, 0, 0x00, 0x87), mbf(0, 0, 0, 0), 1},   // 64 s: 1.07 minutes
        {mbf(0, 0, 0, 0), mbf(0, 0, 0x70, 0x85), mbf(0, 0, 0, 0), 1},   // 30 s: a half, away from zero
    };
    for (const auto& [at72, at76, at80, minutes] : times) {
        writeFile("PCBOARD.SYS", pcboard12("2400", "ANN", '1', at72, at76, at80));
        EXPECT_EQ(read(readPcboard12), -1);
        EXPECT_EQ(doorInfo.timeLeft, minutes);
        EXPECT_EQ(doorInfo.graphicsMode, 3);
    }
    // Padded with NULs in place of spaces. The NUL between the words must separate the names like
    // a space, and the padding must not end up in the last name.
    std::string name(25, '\0');
    name.replace(0, 8, std::string("mary\0ann", 8));
    writeFile("PCBOARD.SYS", pcboard12("2400", name, '0', mbf600, mbf3600, mbf1200));
    EXPECT_EQ(read(readPcboard12), -1);
    EXPECT_EQ(doorInfo.userFirstName, "MARY");
    EXPECT_EQ(doorInfo.userLastName, "ANN");
}

// Builds the version 14 record, also 128 bytes. The minutes are a 16-bit number with the low byte
// first, and the port is a digit, not a binary number.
std::string pcboard14(char graphics, const std::string& speed, const std::string& first,
                      const std::string& full, int minutes, char port) {
    std::string record(128, ' ');
    record[11] = graphics;
    record.replace(13, speed.size(), speed);
    record.replace(25, first.size(), first);
    record.replace(84, full.size(), full);
    record[109] = char(minutes & 0xFF);
    record[110] = char((minutes >> 8) & 0xFF);
    record[125] = port;
    return record;
}

// A speed that is no number, or 0, makes the call local and clears the port, whatever digit is
// there. A port that is no digit makes it local too, but the speed stays. The last name is what
// follows the first name in the full name, spaces kept: "ANN SMITH", not joined as in the text
// layouts. A missing name becomes one space. NULs and spaces around the first name are removed.
// The security level is 50 in all rows, though the builder writes none.
TEST_F(Reader, Pcboard14Fields) {
    struct Case {
        std::string record;
        int baudRate, comPort;
        bool local;
        const char *first, *last;
        int graphics;
    };
    const Case cases[] = {
        {pcboard14('Y', "2400 ", "john", "JOHN PUBLIC", 30, '1'), 2400, 1, false, "JOHN", "PUBLIC", 3},
        {pcboard14('N', "0    ", "JOHN", "JOHN PUBLIC", 30, '1'), 0, 0, true, "JOHN", "PUBLIC", 1},
        {pcboard14('7', "     ", "JOHN", "JOHN PUBLIC", 30, '1'), 0, 0, true, "JOHN", "PUBLIC", 1},
        {pcboard14('X', std::string("2400\0", 5), "JOHN", "JOHN PUBLIC", 30, '3'), 2400, 3, false, "JOHN", "PUBLIC", 1},
        {pcboard14('Y', "9600 ", "MARY", "MARY ANN SMITH", 30, '2'), 9600, 2, false, "MARY", "ANN SMITH", 3},
        {pcboard14('Y', "9600 ", "CHER", "CHER", 30, '2'), 9600, 2, false, "CHER", " ", 3},
        {pcboard14('Y', "9600 ", "", "", 30, '2'), 9600, 2, false, " ", " ", 3},
        {pcboard14('Y', "9600 ", std::string("\0 ann\0", 6), "ANN", 30, '2'), 9600, 2, false, "ANN", " ", 3},
        {pcboard14('Y', "9600 ", "ANN", "ANN", 30, 'A'), 9600, 0, true, "ANN", " ", 3},
        {pcboard14('Y', "96 00", "ANN", "ANN", 30, '1'), 0, 0, true, "ANN", " ", 3},
    };
    for (const Case& c : cases) {
        writeFile("PCBOARD.SYS", c.record);
        EXPECT_EQ(read(readPcboard14), -1);
        std::string what = c.record.substr(13, 5) + "/" + c.record.substr(84, 14);
        EXPECT_EQ(doorInfo.baudRate, c.baudRate) << what;
        EXPECT_EQ(doorInfo.comPort, c.comPort) << what;
        EXPECT_EQ(doorInfo.localMode, c.local) << what;
        EXPECT_EQ(doorInfo.userFirstName, c.first) << what;
        EXPECT_EQ(doorInfo.userLastName, c.last) << what;
        EXPECT_EQ(doorInfo.graphicsMode, c.graphics) << what;
        EXPECT_EQ(doorInfo.timeLeft, 30);
        EXPECT_EQ(doorInfo.securityLevel, 50);
    }
    // Taken as a signed word, 0xFFFF would be -1, a time that has already run out.
    writeFile("PCBOARD.SYS", pcboard14('Y', "2400 ", "A", "A B", 0xFFFF, '1'));
    EXPECT_EQ(read(readPcboard14), -1);
    EXPECT_EQ(doorInfo.timeLeft, 999) << "an unsigned word, cut to MAXTIME before it is narrowed";
}

// The layout needs its full 128 bytes, so the program ends with code 100. An empty file counts as
// too short as well, while most text layouts take it as empty lines.
TEST_F(Reader, AShortPcboardSysIsAReadError) {
    const std::tuple<std::string, void (*)(), const char*> cases[] = {
        {std::string(100, ' '), readPcboard12, "version 12, 100 bytes"},
        {std::string(100, ' '), readPcboard14, "version 14, 100 bytes"},
        {"", readPcboard14, "version 14, empty"},
    };
    for (const auto& [record, reader, what] : cases) {
        writeFile("PCBOARD.SYS", record);
        EXPECT_EQ(read(reader), 100) << what;
    }
}

// --- CHAIN.TXT --------------------------------------------------------------

TEST_F(Reader, ChainTxtLines) {
    // Everything from the point on is dropped, and the seconds are divided without rounding up:
    // "3599.50" gives 59. A trailing space turns the number into 0, as in numberValue.
    const std::pair<const char*, int> seconds[] = {
        {"3600.00", 60}, {"3599.50", 59}, {"59.00", 0}, {"3540", 59}, {"  3540.00", 59},
        {"3540.5", 59}, {".50", 0}, {"", 0}, {"abc", 0}, {"3540 ", 0},
    };
    for (const auto& [text, minutes] : seconds) {
        writeFile("chain.txt", textFile(32, {{16, text}}, "\n"));
        EXPECT_EQ(read(readChainTxt), -1);
        EXPECT_EQ(doorInfo.timeLeft, minutes) << text;
    }
    const std::tuple<const char*, const char*, int, bool, bool> modes[] = {
        {"0", "0", 1, false, true}, {"1", "1", 3, true, false}, {"", "", 3, true, false}, {"0 ", "00", 3, true, false},
    };
    for (const auto& [ansi, remote, graphics, ansiMode, local] : modes) {
        writeFile("chain.txt", textFile(32, {{14, ansi}, {15, remote}, {21, "258"}}, "\n"));
        EXPECT_EQ(read(readChainTxt), -1);
        EXPECT_EQ(doorInfo.graphicsMode, graphics) << ansi;
        EXPECT_EQ(doorInfo.ansiMode, ansiMode) << ansi;
        EXPECT_EQ(doorInfo.localMode, local) << remote;
        EXPECT_EQ(doorInfo.comPort, 2);
    }
    doorInfo.sysopFirstName = "Jean";
    doorInfo.sysopLastName = "Luc";
    writeFile("chain.txt", textFile(22, {{2, "john"}}));
    EXPECT_EQ(read(readChainTxt), -1);
    EXPECT_EQ(doorInfo.sysopFirstName, "") << "an empty line 23 replaces the configured names";
    EXPECT_EQ(doorInfo.sysopLastName, "");
    EXPECT_EQ(doorInfo.userLastName, "");
}

// --- INFO.BBS ---------------------------------------------------------------

TEST_F(Reader, InfoBbs) {
    const std::tuple<const char*, const char*, bool, int> modes[] = {
        {"true", "TRUE", true, 3}, {"True", "true", true, 1}, {"TRUE", "True", true, 1},
        {"FALSE", "TRUE", false, 3}, {"", "", false, 1},
    };
    for (const auto& [local, graphics, localMode, level] : modes) {
        writeFile("INFO.BBS", textFile(9, {{1, "JOHN Q SMITH"}, {3, "258"}, {5, local}, {8, graphics}}));
        EXPECT_EQ(read(readInfoBbs), -1);
        EXPECT_EQ(doorInfo.localMode, localMode) << local;
        EXPECT_EQ(doorInfo.graphicsMode, level) << graphics;
        EXPECT_EQ(doorInfo.userLastName, "QSMITH");
        EXPECT_EQ(doorInfo.comPort, 2);
    }
}

// --- CALLINFO.BBS -----------------------------------------------------------

TEST_F(Reader, CallinfoBbs) {
    const std::tuple<const char*, const char*, const char*, int, bool, int> cases[] = {
        {"color", "remote", "COM2", 3, false, 2}, {"Color", "LOCAL", "COM1", 3, true, 1},
        {"MONO", "Remote", "COMX", 1, false, 0},  {"", "", "CO", 1, true, 0},
        {"COLOR ", "REMOTE ", "", 1, true, 0},
    };
    for (const auto& [graphics, remote, port, level, local, comPort] : cases) {
        writeFile("CALLINFO.BBS", textFile(36, {{6, graphics}, {28, remote}, {29, port}}));
        EXPECT_EQ(read(readCallinfoBbs), -1);
        EXPECT_EQ(doorInfo.graphicsMode, level) << graphics;
        EXPECT_EQ(doorInfo.localMode, local) << remote;
        EXPECT_EQ(doorInfo.comPort, comPort) << port;
    }
}

// --- SFDOORS.DAT ------------------------------------------------------------

TEST_F(Reader, SfdoorsDat) {
    const std::tuple<const char*, const char*, const char*, bool, int> cases[] = {
        {"2400", "1", "true", false, 3}, {"0", "1", "TRUE", true, 3}, {"2400", "0", "FALSE", true, 1},
        {"2400", "257", "", false, 1},
    };
    for (const auto& [speed, port, graphics, local, level] : cases) {
        writeFile("SFDOORS.DAT", textFile(22, {{5, speed}, {6, port}, {10, graphics}}));
        EXPECT_EQ(read(readSfdoorsDat), -1);
        EXPECT_EQ(doorInfo.localMode, local) << speed << "/" << port;
        EXPECT_EQ(doorInfo.graphicsMode, level) << graphics;
    }
}

// --- JUMPER.DAT -------------------------------------------------------------

TEST_F(Reader, JumperDat) {
    const std::tuple<const char*, const char*, const char*, const char*, bool, int> cases[] = {
        {"2", "9600", "TRUE", "FALSE", false, 2}, {"2", "9600", "FALSE", "TRUE", false, 3},
        {"2", "9600", "FALSE", "FALSE", false, 1}, {"2", "9600", "true", "false", false, 1},
        {"0", "9600", "", "", true, 1},           {"2", "0", "", "", true, 1},
    };
    for (const auto& [port, speed, line15, line16, local, level] : cases) {
        writeFile("JUMPER.DAT", textFile(18, {{9, port}, {10, speed}, {15, line15}, {16, line16}}));
        EXPECT_EQ(read(readJumperDat), -1);
        EXPECT_EQ(doorInfo.localMode, local) << port << "/" << speed;
        EXPECT_EQ(doorInfo.graphicsMode, level) << line15 << "/" << line16;
    }
}

// Large times are cut to MAXTIME before they are narrowed to timeLeft, in
// every reader: none wraps into a time out. WWIV's DOOR32.SYS and CHAIN.TXT
// give seconds, "3540.00" as WWIV writes them.
TEST_F(Reader, LargeTimesAreCutToMaxTimeBeforeTheyAreNarrowed) {
    struct Kind {
        const char* name;
        void (*reader)();
        const char* fileName;
        std::string (*file)(const std::string& time);
    };
    const Kind kinds[] = {
        {"DORINFO", readDorinfo, "DORINFO1.DEF", [](const std::string& t) { return textFile(12, {{12, t}}); }},
        {"DOOR.SYS", readDoorSys, "DOOR.SYS", [](const std::string& t) { return textFile(20, {{19, t}}); }},
        {"INFO.BBS", readInfoBbs, "INFO.BBS", [](const std::string& t) { return textFile(9, {{7, t}}); }},
        {"CALLINFO", readCallinfoBbs, "CALLINFO.BBS", [](const std::string& t) { return textFile(31, {{5, t}}); }},
        {"SFDOORS", readSfdoorsDat, "SFDOORS.DAT", [](const std::string& t) { return textFile(11, {{7, t}}); }},
        {"JUMPER", readJumperDat, "JUMPER.DAT", [](const std::string& t) { return textFile(16, {{8, t}}); }},
        {"DOOR32", readDoor32Sys, "DOOR32.SYS",
         [](const std::string& t) { return textFile(11, {{1, "2"}, {2, "-1"}, {4, "Mystic"}, {9, t}}); }},
    };
    // Plain narrowing to 16 bits would turn 40000 into -25536 and 65536 into 0, both a time out.
    // The 30-digit number doesn't fit 64 bits either and must still end at the upper limit.
    // Negative times pass unchanged.
    const std::pair<const char*, int> minutes[] = {
        {"40000", 32767}, {"65536", 32767}, {"99999999999", 32767}, {"123456789012345678901234567890", 32767},
        {"32767", 32767}, {"45", 45}, {"-5", -5},
    };
    // Above 32767, the most timeLeft can hold, so that in these rows its own range is the limit
    // and not MAXTIME.
    doorInfo.maxTime = 40000;
    for (const Kind& kind : kinds) {
        for (const auto& [text, expected] : minutes) {
            writeFile(kind.fileName, kind.file(text));
            EXPECT_EQ(read(kind.reader), -1) << kind.name << " " << text;
            EXPECT_EQ(doorInfo.timeLeft, expected) << kind.name << " " << text;
        }
        // Now MAXTIME is the lower limit: 65536 must be compared with it in full width. Narrowed
        // first, it would be 0 and pass under the 999.
        doorInfo.maxTime = 999;
        writeFile(kind.fileName, kind.file("65536"));
        EXPECT_EQ(read(kind.reader), -1);
        EXPECT_EQ(doorInfo.timeLeft, 999) << kind.name;
        // Put back for the next layout, and for the PCBOARD.SYS, WWIV and CHAIN.TXT checks after
        // the loop.
        doorInfo.maxTime = 40000;
    }
    writeFile("PCBOARD.SYS", pcboard14('Y', "2400 ", "A", "A B", 40000, '1'));
    EXPECT_EQ(read(readPcboard14), -1);
    EXPECT_EQ(doorInfo.timeLeft, 32767) << "PCBOARD.SYS";

    // 3932160 seconds are exactly 65536 minutes, which would wrap to 0. The host counts as WWIV
    // when its name begins so, in any case of letters and after leading spaces. Fractions are
    // dropped, so "3599.99" is 59 minutes.
    const std::tuple<const char*, const char*, int> seconds[] = {
        {"WWIV 5.9", "3932160", 32767}, {"WWIV 5.9", "3540.00", 59}, {"wwiv 5.9", "3540", 59},
        {"  Wwiv", "3599.99", 59},      {"WWIV", "999999999999999999999.00", 32767},
    };
    for (const auto& [host, text, expected] : seconds) {
        writeFile("DOOR32.SYS", textFile(11, {{1, "2"}, {2, "-1"}, {4, host}, {9, text}}));
        EXPECT_EQ(read(readDoor32Sys), -1);
        EXPECT_EQ(doorInfo.timeLeft, expected) << host << " " << text;
    }
    writeFile("CHAIN.TXT", textFile(23, {{16, "3932160.00"}}));
    EXPECT_EQ(read(readChainTxt), -1);
    EXPECT_EQ(doorInfo.timeLeft, 32767) << "CHAIN.TXT";
}

// --- All readers ------------------------------------------------------------

struct ReaderKind {
    const char* name;
    void (*reader)();
    const char* fileName;
};

// The file names are those looked for with node 1. PCBOARD.SYS is there twice, since its two
// layouts share a name and have a reader each.
const ReaderKind readers[] = {
    {"DORINFO", readDorinfo, "DORINFO1.DEF"}, {"DOOR.SYS", readDoorSys, "DOOR.SYS"},
    {"CHAIN.TXT", readChainTxt, "CHAIN.TXT"}, {"INFO.BBS", readInfoBbs, "INFO.BBS"},
    {"CALLINFO", readCallinfoBbs, "CALLINFO.BBS"}, {"SFDOORS", readSfdoorsDat, "SFDOORS.DAT"},
    {"JUMPER", readJumperDat, "JUMPER.DAT"}, {"PCB12", readPcboard12, "PCBOARD.SYS"},
    {"PCB14", readPcboard14, "PCBOARD.SYS"}, {"DOOR32", readDoor32Sys, "DOOR32.SYS"},
};

// PCBOARD.SYS and DOOR32.SYS are left out, because an empty file ends the program there.
TEST_F(Reader, EmptyFilesReadAsEmptyLines) {
    // Each layout's empty lines: a port or speed of 0, or a missing "REMOTE",
    // is a local call; CHAIN.TXT and INFO.BBS take the call as remote unless
    // a line says local, and CHAIN.TXT gives ANSI unless line 14 is "0".
    const std::tuple<void (*)(), const char*, bool, int> cases[] = {
        {readDorinfo, "DORINFO1.DEF", true, 1}, {readDoorSys, "DOOR.SYS", true, 1},
        {readChainTxt, "CHAIN.TXT", false, 3},  {readInfoBbs, "INFO.BBS", false, 1},
        {readCallinfoBbs, "CALLINFO.BBS", true, 1}, {readSfdoorsDat, "SFDOORS.DAT", true, 1},
        {readJumperDat, "JUMPER.DAT", true, 1},
    };
    for (const auto& [reader, fileName, local, graphics] : cases) {
        writeFile(fileName, "");
        // Starts from the opposite of the expected value, so a reader that leaves the field alone
        // fails.
        doorInfo.localMode = !local;
        EXPECT_EQ(read(reader), -1) << fileName;
        EXPECT_EQ(doorInfo.localMode, local) << fileName;
        EXPECT_EQ(doorInfo.graphicsMode, graphics) << fileName;
        EXPECT_EQ(doorInfo.baudRate, 0) << fileName;
        EXPECT_EQ(doorInfo.userFirstName, "") << fileName;
        EXPECT_EQ(doorInfo.timeLeft, 0) << fileName;
    }
}

// Takes the way of a real start: the configuration file is read first, since its BBSTYPE decides
// which reader runs. It lies in the current directory, while /P names the drop directory, and both
// "node1" and the file name differ in case from what is on disk.
TEST_F(Reader, FilesFoundInTheDropDirectoryWithoutRegardToCase) {
    std::filesystem::create_directory("Node1");
    writeFile("Node1/Door.Sys", dataFile("DOOR.SYS"));
    testSetParams({"/Pnode1"});
    writeFile("VELTOR.CFG", "BBSTYPE DOORSYS\r\n");
    EXPECT_EQ(testRunUntilHalt([] {
                  readConfigFile("VELTOR.CFG");
                  readDropFile();
              }),
              -1);
    expectCaller(doorSysCaller);
}

TEST_F(Reader, AnyBytesAtAll) {
    // Binary data with NUL bytes, and lines megabytes long without a line end.
    std::string binary;
    // A fixed pattern and not random bytes, so a failure comes back on each run. The largest
    // product, about 554 million, still fits an int.
    for (int i = 0; i < 70000; ++i) binary += char((i * 7919) >> 3);
    // Besides the binary data, there are three million letters in one line, a million NULs, and a
    // million CRs or LFs alone. The LF file is over a million empty lines.
    const std::string contents[] = {binary, std::string(3 << 20, 'x'), std::string(1 << 20, '\0'),
                                    std::string(1 << 20, '\r'), std::string(1 << 20, '\n')};
    for (const std::string& bytes : contents) {
        for (const ReaderKind& kind : readers) {
            doorInfo.nodeNumber = 1;   // DOOR32.SYS sets it from its line 11
            writeFile(kind.fileName, bytes);
            int code = read(kind.reader);
            // DOOR32.SYS names the caller's line: one it can't is an error.
            bool door32Error = kind.reader == readDoor32Sys && code == 0;
            // A reader may return, or end the program with a read error. Code 0 is allowed for
            // DOOR32.SYS alone, as its first two lines must make sense.
            EXPECT_TRUE(code == -1 || code == 100 || door32Error) << kind.name << " " << code;
            // The name field holds 30 characters, however long the line was that it came from.
            EXPECT_LE(doorInfo.userFirstName.size(), 30u);
        }
        // The same bytes as a configuration: lines that make no sense there must not end the
        // program.
        EXPECT_EQ(readConfig(bytes), -1);
    }
}

}  // namespace
