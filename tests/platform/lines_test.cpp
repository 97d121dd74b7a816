#include "platform/host/lines.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <string>
#include <thread>

#include "platform/host/hooks.h"
#include "platform/host/line_backend.h"
#include "platform/host/signals.h"
#include "platform/ports.h"
#include "support/caller_endpoint.h"
#include "support/host_fixture.h"
#include "support/line_settings.h"
#include "support/splits.h"
#include "support/testhost.h"

namespace {

// What reaches the test's end of a line that is no socket pair (a pipe, a
// pty's master, a TCP peer) until nothing more comes for 50 ms, and what
// the test sends into it.
std::string readAll(int fd) { return callerRead(fd, 50); }
void writeAll(int fd, const std::string& bytes) { ASSERT_TRUE(callerSend(fd, bytes)); }

// Everything the line has received, after reading what the descriptor has.
std::string received(int port) {
    linesPoll();
    std::string got;
    std::uint8_t buf[512];
    while (std::size_t n = lineReceive(port, buf, sizeof buf)) got.append(reinterpret_cast<char*>(buf), n);
    return got;
}

void send(int port, const std::string& bytes) {
    lineSend(port, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), LineWait::wait);
}

int freeLoopbackPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

class HostLinesTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        for (const char* name : {"DOOR_COM2", "DOOR_COM3", "DOOR_COM4"}) testSetEnv(name, "none");
    }
    void TearDown() override {
        HostTest::TearDown();      // closes the lines before the test's descriptors go
        callers_.clear();
        for (int fd : fds_) close(fd);
    }
    int keep(int fd) {
        fds_.push_back(fd);
        return fd;
    }
    // A caller on a socket pair, kept until the end of the test; its reads
    // wait 50 ms for more.
    CallerEndpoint& newCaller() {
        CallerEndpoint& caller = callers_.emplace_back(50);
        EXPECT_TRUE(caller.made());
        return caller;
    }
    // A caller whose socket pair's line end is COM1, with `options`.
    CallerEndpoint& socketLine(const std::string& options = "") {
        CallerEndpoint& caller = newCaller();
        caller.useAsCom1(options);
        EXPECT_TRUE(lineOpen(0));
        return caller;
    }
    std::deque<CallerEndpoint> callers_;
    std::vector<int> fds_;
};

TEST_F(HostLinesTest, SettingsThatNameNoLine) {
    struct Case {
        const char* setting;
        const char* error;
    };
    const Case cases[] = {{"none", ""},
                          {"modem", "unknown line \"modem\""},
                          {"fd:x", "fd: wants a descriptor number"},
                          {"fd:999", "descriptor 999 is not open"},
                          {"stdio,fast", "unknown option \"fast\""},
                          {"listen:0", "listen: wants a port number"},
                          {"tcp:nowhere", "tcp: wants HOST:PORT"},
                          {"/nonexistent/tty", "/nonexistent/tty: No such file or directory"}};
    for (const Case& c : cases) {
        portsInit();
        testSetEnv("DOOR_COM1", c.setting);
        restartLinesFromEnv();
        EXPECT_FALSE(lineOpen(0)) << c.setting;
        EXPECT_EQ(lineError(0), c.error) << c.setting;
        EXPECT_FALSE(lineCarrier(0));
    }
}

TEST_F(HostLinesTest, SocketCarriesBothWaysAndCarrierEndsAfterTheData) {
    CallerEndpoint& peer = socketLine();
    send(0, std::string("\0\xFF\r\n", 4));
    EXPECT_EQ(peer.read(), std::string("\0\xFF\r\n", 4));
    ASSERT_TRUE(peer.send("bye"));
    peer.hangUp();
    linesPoll();
    EXPECT_TRUE(lineCarrier(0)) << "the bytes before the hang-up come first";
    EXPECT_EQ(received(0), "bye");
    EXPECT_FALSE(lineCarrier(0));
    send(0, "nobody there");    // no signal, no error: the peer has gone
    EXPECT_FALSE(lineCarrier(0));
}

TEST_F(HostLinesTest, PipeEndsAtEndOfFile) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    keep(p[0]);
    testSetEnv("DOOR_COM1", "fd:" + std::to_string(p[0]));
    restartLinesFromEnv();
    ASSERT_TRUE(lineOpen(0));
    writeAll(p[1], "line\r");
    close(p[1]);
    EXPECT_EQ(received(0), "line\r");
    EXPECT_FALSE(lineCarrier(0));
}

TEST_F(HostLinesTest, TelnetDoublesIacOutAndStripsNegotiationIn) {
    CallerEndpoint& peer = socketLine(",telnet");
    send(0, "a\xFF" "b");
    EXPECT_EQ(peer.read(), "\xFF\xFB\x01\xFF\xFB\x03" "a\xFF\xFF" "b") << "after the opening offer";

    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"\xFF\xFF", "\xFF"},
        {"x\xFF\xFB\x01y", "xy"},                           // WILL ECHO
        {"\xFF\xFD\x03\xFF\xFE\x22z", "z"},                 // DO SGA, DONT LINEMODE
        {"\xFF\xFA\x18\x01\xFF\xF0ok", "ok"},               // subnegotiation
        {std::string("\r\0\r\n", 4), "\r\r\n"},             // CR NUL is a bare CR
        {"\xFF\xF1n", "n"},                                 // NOP
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(peer.send(c.in));
        EXPECT_EQ(received(0), c.out) << c.in;
    }
    // A command split across reads is still taken out whole.
    ASSERT_TRUE(peer.send("1\xFF"));
    EXPECT_EQ(received(0), "1");
    ASSERT_TRUE(peer.send("\xFB"));
    EXPECT_EQ(received(0), "");
    ASSERT_TRUE(peer.send("\x01" "2"));
    EXPECT_EQ(received(0), "2");
}

// On a telnet line of its own the door opens the negotiation and answers
// each request once; on a line a drop file handed over the host has done
// the negotiating, and the door answers nothing.
TEST_F(HostLinesTest, OwnTelnetLineAnswersEachRequestOnceAndAHandedOverLineNothing) {
    using namespace std::string_literals;
    struct Exchange {
        std::string request;
        std::string answer;   // on the door's own line
    };
    const Exchange talk[] = {
        {"\xFF\xFB\x00"s, "\xFF\xFD\x00"s},                     // WILL BINARY: DO BINARY
        {"\xFF\xFD\x00"s, "\xFF\xFB\x00"s},                     // DO BINARY: WILL BINARY
        {"\xFF\xFB\x03"s, "\xFF\xFD\x03"s},                     // WILL SGA: DO SGA
        {"\xFF\xFD\x03"s, ""},                                 // DO SGA: the offer taken
        {"\xFF\xFD\x01"s, ""},                                 // DO ECHO: the offer taken
        {"\xFF\xFB\x18"s, "\xFF\xFD\x18"s},                     // WILL TTYPE: DO TTYPE
        {"\xFF\xFB\x1F"s, "\xFF\xFD\x1F"s},                     // WILL NAWS: DO NAWS
        {"\xFF\xFA\x1F\x00\x50\x00\x18\xFF\xF0"s, ""},        // the window size, taken out
        {"\xFF\xFB\x01"s, "\xFF\xFE\x01"s},                     // WILL ECHO: DONT ECHO
        {"\xFF\xFB\x22"s, "\xFF\xFE\x22"s},                     // WILL LINEMODE: DONT LINEMODE
        {"\xFF\xFD\x27"s, "\xFF\xFC\x27"s},                     // DO NEW-ENVIRON: WONT NEW-ENVIRON
        {"\xFF\xFB\x00"s, ""},                                 // WILL BINARY again: nothing
        {"\xFF\xFC\x00"s, "\xFF\xFE\x00"s},                     // WONT BINARY: DONT BINARY
        {"\xFF\xFC\x00"s, ""},                                 // and again: nothing
    };
    for (bool handedOver : {false, true}) {
        SCOPED_TRACE(handedOver ? "handed over by the drop file" : "the door's own line");
        CallerEndpoint* peer = nullptr;
        if (handedOver) {
            peer = &newCaller();
            testSetEnv("DOOR_COM1", "none,telnet");
            portsInit();
            ASSERT_TRUE(portsHandOverLine(0, {.handle = peer->doorFd()}));
            ASSERT_TRUE(lineOpen(0)) << lineError(0);
        } else {
            peer = &socketLine(",telnet");
        }
        EXPECT_EQ(peer->read(), handedOver ? "" : "\xFF\xFB\x01\xFF\xFB\x03") << "the opening";
        for (const Exchange& e : talk) {
            ASSERT_TRUE(peer->send(e.request + "k"));
            EXPECT_EQ(received(0), "k") << testing::PrintToString(e.request);
            EXPECT_EQ(peer->read(10), handedOver ? "" : e.answer) << testing::PrintToString(e.request);
        }
        // The door's own output still goes out as it should around the answers.
        send(0, "x\xFFy");
        EXPECT_EQ(peer->read(), "x\xFF\xFF" "y");
    }
}

// An answer due while the door's output is held goes out after that batch,
// never inside it.
TEST_F(HostLinesTest, TelnetAnswersWaitForTheBatchHeld) {
    using namespace std::string_literals;
    CallerEndpoint& peer = socketLine(",telnet");
    peer.read();
    int small = 4096;
    setsockopt(peer.fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    setsockopt(hostLine(0).writeFd, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    std::string batch(200000, '\xFF');
    std::size_t taken = lineSend(0, reinterpret_cast<const std::uint8_t*>(batch.data()), batch.size(), LineWait::noWait);
    ASSERT_GT(taken, 0u);
    ASSERT_TRUE(lineOutputHeld(0));
    ASSERT_TRUE(peer.send("\xFF\xFB\x00"s));     // WILL BINARY, while the batch is held
    linesPoll();
    std::string got;
    for (int round = 0; round < 1000 && (lineOutputHeld(0) || got.size() < 2 * taken); ++round) {
        got += peer.read(10);
        lineDrain(0, LineWait::noWait);
        linesPoll();
    }
    got += peer.read(10);
    EXPECT_EQ(got, std::string(2 * taken, '\xFF') + "\xFF\xFD\x00"s);
}

TEST_F(HostLinesTest, StalledPeerMakesTransmitWaitAndNothingIsLost) {
    CallerEndpoint& peer = socketLine();
    std::string big;
    for (int i = 0; i < 600000; ++i) big += char('a' + i % 26);
    std::string got;
    // The peer reads nothing until the line holds output it would not take.
    std::size_t at = 0;
    while (at < big.size() && !lineOutputHeld(0)) {
        std::size_t n = std::min(lineBatchSize, big.size() - at);
        at += lineSend(0, reinterpret_cast<const std::uint8_t*>(big.data() + at), n, LineWait::noWait);
    }
    ASSERT_TRUE(lineOutputHeld(0));
    std::thread reader([&] {
        while (got.size() < big.size()) {
            std::string part = peer.read(1000);
            if (part.empty()) break;
            got += part;
        }
    });
    for (; at < big.size(); at += lineBatchSize) {
        std::size_t n = std::min(lineBatchSize, big.size() - at);
        lineSend(0, reinterpret_cast<const std::uint8_t*>(big.data() + at), n, LineWait::wait);
    }
    reader.join();
    EXPECT_EQ(got.size(), big.size());
    EXPECT_TRUE(got == big);
}

TEST_F(HostLinesTest, PtyLineIsRawWhileOpenAndCarrierDropsAtHangUp) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    keep(slave);
    testSetEnv("DOOR_COM1", "fd:" + std::to_string(slave));
    restartLinesFromEnv();
    ASSERT_TRUE(lineOpen(0));
    termios t{};
    tcgetattr(slave, &t);
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG));
    EXPECT_FALSE(t.c_oflag & OPOST);
    send(0, "\n");
    EXPECT_EQ(readAll(master), "\n") << "no CR added";
    writeAll(master, "typed\x03");
    EXPECT_EQ(received(0), "typed\x03");

    portsInit();    // the terminal goes back to how it was
    tcgetattr(slave, &t);
    EXPECT_TRUE(t.c_lflag & ICANON);

    ASSERT_TRUE(lineOpen(0));
    writeAll(master, "last");
    linesPoll();
    close(master);
    linesPoll();        // EIO: the caller has gone
    EXPECT_FALSE(linesHangup()) << "not our controlling terminal";
    EXPECT_TRUE(lineCarrier(0)) << "until what came before is read";
    EXPECT_EQ(received(0), "last");
    EXPECT_FALSE(lineCarrier(0));
}

TEST_F(HostLinesTest, SerialDeviceIsRawFromScratchWithTheSpeedOfTheFossilCall) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    keep(master);
    keep(slave);
    testSetEnv("DOOR_COM1", ttyname(slave));
    restartLinesFromEnv();
    Registers r;
    r.setAh(0x04);
    intr(0x14, r);
    ASSERT_EQ(r.ax, 0x1954) << lineError(0);
    r.ax = 0x00E3;      // 9600 bit/s, 8N1
    intr(0x14, r);
    termios t{};
    tcgetattr(slave, &t);
    EXPECT_EQ(cfgetospeed(&t), B9600);
    EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | CSTOPB | HUPCL), static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_iflag & (ICRNL | IXON), 0u);

    // The UART's divisor sets the speed of its device too.
    portsInit();
    testSetEnv("DOOR_COM1", ttyname(slave));
    restartLinesFromEnv();
    portOut(0x3FB, 0x83);
    portOut(0x3F8, 48);
    portOut(0x3F9, 0);
    portOut(0x3FB, 0x03);
    tcgetattr(slave, &t);
    EXPECT_EQ(cfgetospeed(&t), B2400);
}

TEST_F(HostLinesTest, ListenAcceptsOneCallerOnLoopbackAndOffersTelnetModes) {
    int port = freeLoopbackPort();
    testSetEnv("DOOR_COM1", "listen:" + std::to_string(port) + ",telnet");
    restartLinesFromEnv();
    // The caller dials once the line waits for one (in the host's poll): it
    // listens by then, and the kernel completes the connection for it to
    // accept. A wait before the listen would only make it dial at the next.
    int caller = -1;
    testBeforePoll([&] {
        if (caller >= 0) return;
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<std::uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) caller = fd;
        else close(fd);
    });
    bool opened = lineOpen(0);
    testBeforePoll(nullptr);
    ASSERT_TRUE(opened) << lineError(0);
    ASSERT_GE(caller, 0);
    keep(caller);
    send(0, "hi");
    EXPECT_EQ(readAll(caller), "\xFF\xFB\x01\xFF\xFB\x03hi");
    writeAll(caller, "\xFF\xFD\x01yo");
    EXPECT_EQ(received(0), "yo");
}

TEST_F(HostLinesTest, TcpConnectsToTheNamedHost) {
    int port = freeLoopbackPort();
    int server = keep(socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(server, 1), 0);
    testSetEnv("DOOR_COM1", "tcp:127.0.0.1:" + std::to_string(port));
    restartLinesFromEnv();
    ASSERT_TRUE(lineOpen(0)) << lineError(0);
    int peer = keep(accept(server, nullptr, nullptr));
    send(0, "out");
    EXPECT_EQ(readAll(peer), "out");
    writeAll(peer, "in");
    EXPECT_EQ(received(0), "in");
}

}  // namespace

TEST_F(HostLinesTest, StandardDescriptorsCountAsTheCallersLineOnlyWhenAPortMeansThem) {
    struct Case {
        const char* com1;
        const char* com2;
        bool callerLine;
    };
    // "" is a port without a setting, which defaults to stdio.
    const Case cases[] = {{"", "", true},           // a BBS running a native door
                          {"none", "", false},      // the sysop's terminal stays the local screen
                          {"listen:2323", "", false},
                          {"none", "stdio", true}};
    for (const Case& c : cases) {
        testSetEnv("DOOR_COM1", c.com1);
        testSetEnv("DOOR_COM2", c.com2);
        testSetEnv("DOOR_COM3", "");
        testSetEnv("DOOR_COM4", "");
        portsInit();
        EXPECT_EQ(hostFdIsCallerLine(0), c.callerLine) << c.com1 << " / " << c.com2;
    }
}

TEST_F(HostLinesTest, LineHandedOverByTheDropFileStripsTelnetInAndSendsFFAsItIs) {
    const std::string negotiation = "a\xFF\xFB\x01" "b\xFF\xFA\x18\x01\xFF\xF0" "c\xFF\xFF";
    struct Case {
        const char* options;
        std::string kept;
        std::string sentFF;
    };
    const Case cases[] = {{"", "abc\xFF", "x\xFFy"},
                          {",telnet", "abc\xFF", "x\xFF\xFFy"},
                          {",raw", negotiation, "x\xFFy"},
                          {",clocal", "abc\xFF", "x\xFFy"}};
    for (const Case& c : cases) {
        CallerEndpoint& peer = newCaller();
        // The setting's line gives way to the descriptor; its options stand.
        testSetEnv("DOOR_COM1", std::string("none") + c.options);
        portsInit();
        EXPECT_TRUE(portsHandOverLine(0, {.handle = peer.doorFd()})) << c.options;
        EXPECT_TRUE(hostFdIsCallerLine(peer.doorFd()));
        ASSERT_TRUE(lineOpen(0)) << lineError(0);
        ASSERT_TRUE(peer.send(negotiation));
        EXPECT_EQ(received(0), c.kept) << c.options;
        send(0, "x\xFFy");
        EXPECT_EQ(peer.read(), c.sentFF) << c.options;
    }
}

// A 0xFF with no telnet command byte (240 to 255) after it, on each kind of
// line: on a handed-over line it is data, with the byte after it; a line
// whose host took telnet out (Synchronet) keeps every byte; a telnet line
// takes it for a command. Each sent whole, in two reads split anywhere and
// a byte at a time.
TEST_F(HostLinesTest, AByteFFThatStartsNoCommandOnEachKindOfLine) {
    struct Kind {
        const char* name;
        const char* setting;   // DOOR_COM1; "" hands over the peer's socket with the setting none
        const char* options;
        bool telnetRemoved;
    };
    const Kind kinds[] = {
        {"handed over", "", "", false},          {"handed over, Synchronet", "", "", true},
        {"handed over, telnet", "", ",telnet", false}, {"handed over, raw", "", ",raw", false},
        {"handed over, utf8", "", ",utf8", false}, {"own telnet line", "fd", ",telnet", false},
        {"plain descriptor", "fd", "", false},
    };
    struct Case {
        std::string sent;
        std::string kept[7];    // in the order of the kinds
    };
    const std::string typed = "Hi\xFF\x82\xC3\xA9!";
    const Case cases[] = {
        {typed, {typed, typed, "Hi\xC3\xA9!", typed, "Hi??\x82!", "Hi\xC3\xA9!", typed}},
        {"a\xFF\xFF" "b", {"a\xFF" "b", "a\xFF\xFF" "b", "a\xFF" "b", "a\xFF\xFF" "b", "a?b", "a\xFF" "b", "a\xFF\xFF" "b"}},
        {"c\xFF\xF1" "d", {"cd", "c\xFF\xF1" "d", "cd", "c\xFF\xF1" "d", "cd", "cd", "c\xFF\xF1" "d"}},
        {"e\xFF\xFB\x01" "f", {"ef", "e\xFF\xFB\x01" "f", "ef", "e\xFF\xFB\x01" "f", "ef", "ef", "e\xFF\xFB\x01" "f"}},
        {"\xFF\r\n", {"\xFF\r\n", "\xFF\r\n", "\n", "\xFF\r\n", "?\r\n", "\n", "\xFF\r\n"}},
    };
    for (std::size_t k = 0; k < std::size(kinds); ++k) {
        const Kind& kind = kinds[k];
        SCOPED_TRACE(kind.name);
        CallerEndpoint& peer = newCaller();
        if (std::string(kind.setting) == "fd") {
            testSetEnv("DOOR_COM1", peer.setting(kind.options));
            portsInit();
        } else {
            testSetEnv("DOOR_COM1", std::string("none") + kind.options);
            portsInit();
            ASSERT_TRUE(portsHandOverLine(0, {.handle = peer.doorFd(), .telnetRemoved = kind.telnetRemoved}));
        }
        ASSERT_TRUE(lineOpen(0)) << lineError(0);
        peer.read(10);    // a telnet line's opening offer
        for (const Case& c : cases) {
            expectEveryCutGives(c.sent, c.kept[k], [&peer](const Reads& reads) {
                std::string got;
                for (std::string_view read : reads) {
                    EXPECT_TRUE(peer.send(read));
                    got += received(0);
                }
                return got;
            });
        }
    }
}

// The door's own descriptors (its signal pipe, its local terminal: opened
// close-on-exec, which nothing inherited is) are never a handed-over line:
// the setting's line stands, as for a descriptor that is not open.
TEST_F(HostLinesTest, TheDoorsOwnDescriptorsAreNeverHandedOver) {
    int own[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, own), 0);
    keep(own[0]);
    keep(own[1]);
    for (int handle : {own[0], hostSignalWakeFd(), 999}) {
        if (handle < 0) continue;
        CallerEndpoint& peer = newCaller();
        testSetEnv("DOOR_COM1", peer.setting());
        portsInit();
        EXPECT_FALSE(portsHandOverLine(0, {.handle = handle})) << handle;
        EXPECT_EQ(portsHandOverRefusal(0), "") << handle;
        EXPECT_FALSE(hostFdIsCallerLine(handle)) << handle;
        ASSERT_TRUE(lineOpen(0)) << lineError(0);
        ASSERT_TRUE(peer.send("key"));
        EXPECT_EQ(received(0), "key") << handle;
    }
}

// With comm type 0 the caller is on standard input and output. Where those
// are no caller's line (/dev/null, a file: WWIV's socket mode), a connected
// socket named on line 2 is taken instead; where they are a line, it is
// left alone. A file on standard output and error is never the caller's
// line, so the end line goes there.
TEST_F(HostLinesTest, StandardInputAndOutputShapesUnderCommTypeZero) {
    int named = newCaller().doorFd();
    int stdioSocket = newCaller().doorFd();
    int null = keep(::open("/dev/null", O_RDWR));
    std::string logName = testing::TempDir() + "veltor-wwivd.log";
    int log = keep(::open(logName.c_str(), O_RDWR | O_CREAT | O_APPEND, 0600));
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    keep(pipeEnds[0]);
    keep(pipeEnds[1]);
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    keep(master);
    keep(slave);
    struct Case {
        const char* what;
        int in, out, handle;
        const char* setting;
        bool taken;
        const char* refusal;
    };
    const Case cases[] = {
        {"WWIV's socket mode", null, log, named, "", true, ""},
        {"a file on standard input", log, log, named, "", true, ""},
        {"socket mode, no socket", null, log, -1, "", false,
         "standard input is a device that is no terminal (/dev/null)"},
        {"socket mode, a file on line 2", null, log, log, "", false,
         "standard input is a device that is no terminal (/dev/null)"},
        {"a socket on stdio (WWIV's stray socket)", stdioSocket, stdioSocket, named, "", false, ""},
        {"a pty on stdio", slave, slave, named, "", false, ""},
        {"pipes on stdio", pipeEnds[0], pipeEnds[1], named, "", false, ""},
        {"a setting names the line", null, log, named, "none", false, ""},
    };
    struct Outcome {
        bool taken;
        std::string refusal;
        bool stderrIsCallerLine;
    };
    std::vector<Outcome> outcomes;
    int savedIn = dup(0), savedOut = dup(1), savedErr = dup(2);
    for (const Case& c : cases) {
        dup2(c.in, 0);
        dup2(c.out, 1);
        dup2(c.out, 2);
        testSetEnv("DOOR_COM1", c.setting);
        portsInit();
        bool taken = portsHandOverLine(0, {.handle = c.handle, .inPlaceOfStdio = true});
        outcomes.push_back({taken, portsHandOverRefusal(0), hostFdIsCallerLine(2)});
    }
    dup2(savedIn, 0);
    dup2(savedOut, 1);
    dup2(savedErr, 2);
    for (int fd : {savedIn, savedOut, savedErr}) close(fd);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(outcomes[i].taken, c.taken) << c.what;
        EXPECT_EQ(outcomes[i].refusal, c.refusal) << c.what;
        if (c.out == log) {
            EXPECT_FALSE(outcomes[i].stderrIsCallerLine) << c.what << ": a file is no line";
        }
    }
    std::remove(logName.c_str());
}

// A flood that leaves nothing behind (telnet commands without end) is read
// a budget at a time: one look at the line comes back to the door, and the
// rest waits in the kernel for the next looks.
TEST_F(HostLinesTest, AFloodIsReadABudgetAtATime) {
    CallerEndpoint& peer = newCaller();
    testSetEnv("DOOR_COM1", "none");
    portsInit();
    ASSERT_TRUE(portsHandOverLine(0, {.handle = peer.doorFd()}));
    ASSERT_TRUE(lineOpen(0)) << lineError(0);
    std::string nops;
    for (int i = 0; i < 32768; ++i) nops += "\xFF\xF1";
    ASSERT_TRUE(peer.send(nops));
    auto unread = [&] {
        int n = 0;
        return ioctl(peer.doorFd(), FIONREAD, &n) == 0 ? n : -1;
    };
    int looks = 0;
    while (unread() > 0 && looks < 100) {
        int before = unread();
        linesPoll();
        EXPECT_GT(unread(), before - 20000) << "one look reads no more than its budget";
        ++looks;
    }
    EXPECT_GT(looks, 1);
    EXPECT_EQ(unread(), 0);
    ASSERT_TRUE(peer.send("key"));
    EXPECT_EQ(received(0), "key");
}

TEST_F(HostLinesTest, HandleThatIsNoOpenDescriptorLeavesTheSettingsLineStillHandedOver) {
    for (int handle : {-1, 999}) {
        CallerEndpoint& peer = newCaller();
        testSetEnv("DOOR_COM1", peer.setting());
        portsInit();
        EXPECT_FALSE(portsHandOverLine(0, {.handle = handle})) << handle;
        ASSERT_TRUE(lineOpen(0)) << lineError(0);
        ASSERT_TRUE(peer.send("k\xFF\xFD\x03" "ey"));
        EXPECT_EQ(received(0), "key") << handle;
        send(0, "\xFF");
        EXPECT_EQ(peer.read(), "\xFF") << handle;
    }
    // Too late once the port has been opened.
    EXPECT_FALSE(portsHandOverLine(0, {.handle = 0}));
}

TEST_F(HostLinesTest, HandedOverLineLeavesStandardDescriptorsToTheLocalScreen) {
    CallerEndpoint& caller = newCaller();
    for (const char* name : {"DOOR_COM1", "DOOR_COM2", "DOOR_COM3", "DOOR_COM4"}) testSetEnv(name, "");
    portsInit();
    EXPECT_TRUE(hostFdIsCallerLine(0));
    portsHandOverLine(0, {.handle = caller.doorFd()});
    EXPECT_FALSE(hostFdIsCallerLine(0));
    EXPECT_TRUE(hostFdIsCallerLine(caller.doorFd()));
}

TEST_F(HostLinesTest, CarrierOutlivesAHangUpBySecondAtMostWhateverIsUnread) {
    // A short paste fits the line's buffer; a long one waits in the kernel
    // behind it, and the hang-up is seen all the same.
    for (std::size_t pasted : {100u, 20000u}) {
        portsInit();
        CallerEndpoint& peer = socketLine();
        ASSERT_TRUE(peer.send(std::string(pasted, 'k')));
        peer.hangUp();
        linesPoll();
        std::uint8_t some[10];
        EXPECT_EQ(lineReceive(0, some, sizeof some), sizeof some);
        linesPoll();
        EXPECT_TRUE(lineCarrier(0)) << pasted << ": what came before the hang-up comes first";
        EXPECT_TRUE(lineHangupGrace(0)) << pasted;
        testClockAdvance(999);
        linesPoll();
        EXPECT_TRUE(lineCarrier(0)) << pasted << ": the grace is a second";
        testClockAdvance(1);
        std::uint32_t before = lineChangeCount;
        linesPoll();
        EXPECT_NE(lineChangeCount, before) << "the models learn that the grace is over";
        EXPECT_FALSE(lineCarrier(0)) << pasted;
        EXPECT_FALSE(lineHangupGrace(0)) << pasted;
        EXPECT_EQ(lineAvailable(0), 0u) << pasted;
    }
}

TEST_F(HostLinesTest, FossilQueueKeepsTheCarrierOnlyForTheGrace) {
    CallerEndpoint& peer = socketLine();
    Registers r;
    r.setAh(0x04);
    intr(0x14, r);
    ASSERT_EQ(r.ax, 0x1954);
    ASSERT_TRUE(peer.send("typed ahead\r"));
    peer.hangUp();
    linesPoll();
    auto status = [] {
        Registers s;
        s.setAh(0x03);
        intr(0x14, s);
        return s.ax;
    };
    EXPECT_EQ(status() & 0x0180, 0x0180) << "data ready, carrier";
    EXPECT_EQ(lineAvailable(0), 0u) << "the FOSSIL holds the bytes now";
    testClockAdvance(999);
    linesPoll();
    EXPECT_EQ(status() & 0x0180, 0x0180) << "the grace is a second";
    testClockAdvance(1);
    linesPoll();
    EXPECT_EQ(status() & 0x0180, 0x0100) << "data ready, no carrier";
}

TEST_F(HostLinesTest, AbandonedOutputIsDroppedInsteadOfWaitedFor) {
    socketLine();     // a caller who stopped reading
    std::string big(600000, 'x');
    const auto* data = reinterpret_cast<const std::uint8_t*>(big.data());
    std::size_t queued = 0;
    while (std::size_t n = lineSend(0, data, lineBatchSize, LineWait::noWait)) queued += n;
    EXPECT_TRUE(lineOutputHeld(0));
    linesAbandonOutput();
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(lineSend(0, data, big.size(), LineWait::wait), big.size());
    lineDrain(0, LineWait::atExit);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_FALSE(lineOutputHeld(0));
    EXPECT_TRUE(lineCarrier(0)) << "the caller is still there";
}

TEST(LineSettingText, OptionsCombineInAnyOrderOnAnyLine) {
    struct Case {
        const char* text;
        LineKind kind;
        const char* target;
        bool telnet, raw, clocal, utf8;
        const char* error;
    };
    const Case cases[] = {
        {"stdio,utf8,telnet", LineKind::stdio, "", true, false, false, true, ""},
        {"fd:3,RAW,Utf8,clocal", LineKind::fd, "3", false, true, true, true, ""},
        {"/dev/ttyS0,clocal,utf8", LineKind::device, "/dev/ttyS0", false, false, true, true, ""},
        {"tcp:bbs.example:23,,telnet,", LineKind::tcp, "bbs.example:23", true, false, false, false, ""},
        {",utf8", LineKind::stdio, "", false, false, false, true, ""},
        {"listen:2323,telnet,raw", LineKind::listen, "2323", true, true, false, false,
         "options telnet and raw exclude each other"},
        {"none,utf8,fast", LineKind::none, "", false, false, false, true, "unknown option \"fast\""},
    };
    for (const Case& c : cases) {
        LineSetting s = lineParseSetting(c.text);
        EXPECT_EQ(s.kind, c.kind) << c.text;
        EXPECT_EQ(s.target, c.target) << c.text;
        EXPECT_EQ(s.telnet, c.telnet) << c.text;
        EXPECT_EQ(s.raw, c.raw) << c.text;
        EXPECT_EQ(s.clocal, c.clocal) << c.text;
        EXPECT_EQ(s.utf8, c.utf8) << c.text;
        EXPECT_EQ(s.error, c.error) << c.text;
    }
}

TEST_F(HostLinesTest, Utf8LineConvertsBothWaysWithTelnet) {
    CallerEndpoint& peer = socketLine(",utf8,telnet");
    EXPECT_EQ(peer.read(), "\xFF\xFB\x01\xFF\xFB\x03") << "the opening offer";
    send(0, "\xDB\xFF" "a");
    EXPECT_EQ(peer.read(), "\xE2\x96\x88\xC2\xA0" "a") << "UTF-8 has no 0xFF to double";
    ASSERT_TRUE(peer.send("caf\xC3\xFF\xFB\x01\xA9 \xE2\x82"));     // negotiation inside a character
    EXPECT_EQ(received(0), "caf\x82 ");
    ASSERT_TRUE(peer.send("\xAC!"));
    EXPECT_EQ(received(0), "?!");
}
