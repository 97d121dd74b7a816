// The caller's line under a real BBS's habits: the end signals while the
// caller has stopped reading, a hang-up right after a paste or a typed line,
// telnet negotiation among the keys, and a caller whose terminal speaks
// UTF-8. The real program, through the FOSSIL and the internal UART driver.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>

#include "support/door_process.h"
#include "support/remote_door.h"

namespace {

using namespace std::string_literals;

const std::string listPrefix = " |08\xFE |07";
const std::string oldList = listPrefix + "first!\r\n";
const std::string oldBulletin = "old bulletin\r\n";

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A loopback listener that the door's tcp: line connects to; the accepted
// connection is the caller's end, read only when the test says so.
class TcpCaller {
public:
    explicit TcpCaller(int receiveBuffer = 0, int family = AF_INET) {
        listener_ = socket(family, SOCK_STREAM, 0);
        // Set before the connection exists, so the window stays small.
        if (receiveBuffer) setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_storage storage{};
        socklen_t length = 0;
        if (family == AF_INET6) {
            auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
            v6->sin6_family = AF_INET6;
            v6->sin6_addr = in6addr_loopback;
            length = sizeof *v6;
        } else {
            auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
            v4->sin_family = AF_INET;
            v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            length = sizeof *v4;
        }
        listening_ = bind(listener_, reinterpret_cast<sockaddr*>(&storage), length) == 0 && listen(listener_, 1) == 0;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&storage), &length);
        port_ = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
                                         : reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
        host_ = family == AF_INET6 ? "[::1]" : "127.0.0.1";
    }
    bool listening() const { return listening_; }
    ~TcpCaller() {
        if (peer_ >= 0) close(peer_);
        close(listener_);
    }
    std::string setting() const { return "tcp:" + host_ + ":" + std::to_string(port_); }
    // Accepts the door's connection, pumping the door meanwhile.
    bool accept(DoorProcess& door) {
        bool ok = door.waitFor([&] {
            pollfd p{listener_, POLLIN, 0};
            return poll(&p, 1, 0) > 0;
        }, 20000);
        if (ok) peer_ = ::accept(listener_, nullptr, nullptr);
        return peer_ >= 0;
    }
    void send(const std::string& bytes) const { ASSERT_EQ(write(peer_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
    // Reads what arrives until it holds `text` (true) or `timeoutMs` passes.
    bool receiveUntil(DoorProcess& door, const std::string& text, int timeoutMs = 20000) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        char buf[4096];
        while (received_.find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            door.pump(0);
            pollfd p{peer_, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            ssize_t n = read(peer_, buf, sizeof buf);
            if (n <= 0) return false;
            received_.append(buf, static_cast<std::size_t>(n));
        }
        return true;
    }

private:
    int listener_ = -1;
    int peer_ = -1;
    int port_ = 0;
    bool listening_ = false;
    std::string host_;
    std::string received_;
};

class RemoteLines : public testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        dir_.write("RENEGADE.DAT", std::string(9471, '\0'));
        std::string cfg = "BBSTYPE DOORSYS\r\nBBSNAME Far Hills BBS\r\n";
        if (GetParam() == Backend::internal) cfg += "INTERNAL\r\n";
        dir_.write("VELTOR.CFG", cfg);
        dir_.write("DOOR.SYS", remoteDoorSys());
        dir_.write("VELTOR.dat", oldList);
        dir_.write("VELTOR.ans", oldBulletin);
        dir_.write("VELTOR.1", "\x1b[1;33mTHE WALL OF LINES\x1b[0m\r\n");
    }

    DoorSpec spec(CallerLine caller) const {
        DoorSpec s;
        s.directory = dir_.path();
        s.caller = caller;
        return s;
    }

    static void waitForPrompt(DoorProcess& door) {
        ASSERT_TRUE(door.waitForCallerText("to abort and return to BBS.", 20000)) << door.callerScreen().text();
        door.pump(300);
    }

    void expectFilesUntouched() const {
        EXPECT_EQ(dir_.read("VELTOR.dat"), oldList);
        EXPECT_EQ(dir_.read("VELTOR.ans"), oldBulletin);
    }

    ScratchDir dir_;
};

// A caller who stopped reading while a 3 MB header was on its way: each end
// signal ends the door at once, with its exit code, the files whole.
TEST_P(RemoteLines, EndSignalEndsTheDoorAtOnceWhileTheCallerStoppedReading) {
    // Colour art that moves with CR alone: no line feed, so no page pause.
    std::string header;
    while (header.size() < 3 * 1024 * 1024) header += "\x1b[1;3" + std::to_string(header.size() % 7) + "m0123456789 stalled\r";
    dir_.write("VELTOR.1", header);
    const struct {
        int signal;
        int exitCode;
    } cases[] = {{SIGHUP, 0}, {SIGTERM, 143}, {SIGINT, 130}};
    for (const auto& c : cases) {
        TcpCaller caller(4096);
        DoorSpec s = spec(CallerLine::none);
        s.args = {"1"};
        s.env = {"DOOR_COM1=" + caller.setting(), "DOOR_COM2=none", "DOOR_COM3=none", "DOOR_COM4=none"};
        DoorProcess door(s);
        ASSERT_TRUE(caller.accept(door));
        door.pump(1500);
        ASSERT_TRUE(door.running()) << "the header does not fit the stalled line";
        auto start = std::chrono::steady_clock::now();
        door.sendSignal(c.signal);
        ASSERT_TRUE(door.waitExit(15000));
        double seconds = secondsSince(start);
        std::printf("[ figure ] signal %d with a stalled caller: ended %.3f s after it\n", c.signal, seconds);
        EXPECT_LT(seconds, 2.0) << "signal " << c.signal;
        EXPECT_EQ(door.exitCode(), c.exitCode) << "signal " << c.signal;
        expectFilesUntouched();
    }
}

// A caller who stopped reading while a large header was on its way is let
// go as a silent one is, and the caller's time limit holds there too: the
// message the caller would not read is dropped, the files stay whole.
TEST_P(RemoteLines, CallerWhoStoppedReadingIsLetGoByTheLimits) {
    std::string header;
    while (header.size() < 3 * 1024 * 1024) header += "\x1b[1;3" + std::to_string(header.size() % 7) + "m0123456789 stalled\r";
    dir_.write("VELTOR.1", header);
    const std::string cfg = dir_.read("VELTOR.CFG");
    const struct {
        const char* settings;
        const char* endLine;
        double atLeast, atMost;   // seconds after the door started
    } cases[] = {
        {"INACTIVITY 2\r\n", "veltor: node 1: inactivity", 1.9, 6.0},
        {"MAXTIME 0\r\n", "veltor: node 1: time out", 0.0, 4.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        dir_.write("VELTOR.CFG", cfg + c.settings);
        TcpCaller caller(4096);
        DoorSpec s = spec(CallerLine::none);
        s.args = {"1"};
        s.captureStderr = true;
        s.env = {"DOOR_COM1=" + caller.setting(), "DOOR_COM2=none", "DOOR_COM3=none", "DOOR_COM4=none"};
        auto start = std::chrono::steady_clock::now();
        DoorProcess door(s);
        ASSERT_TRUE(caller.accept(door));
        ASSERT_TRUE(door.waitExit(15000)) << "still waiting on the caller";
        double seconds = secondsSince(start);
        std::printf("[ figure ] %s with a stalled caller: ended %.3f s after the start\n", c.endLine, seconds);
        EXPECT_GE(seconds, c.atLeast);
        EXPECT_LE(seconds, c.atMost);
        EXPECT_EQ(door.exitCode(), 0);
        EXPECT_NE(door.standardError().find(c.endLine), std::string::npos) << door.standardError();
        expectFilesUntouched();
    }
}

// The caller pastes far more than a line and hangs up: the door ends within
// the second's grace, storing nothing.
TEST_P(RemoteLines, HangUpAfterAPasteEndsTheCallWithinASecond) {
    for (std::size_t keys : {400u, 100000u}) {
        DoorProcess door(spec(CallerLine::stdioSocket));
        waitForPrompt(door);
        std::string paste;
        for (std::size_t i = 0; i < keys; ++i) paste += static_cast<char>('a' + i % 26);
        door.sendCaller(paste);
        door.hangUpCaller();
        auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(door.waitExit(15000)) << keys;
        double seconds = secondsSince(start);
        std::printf("[ figure ] %zu-key paste, then a hang-up: ended %.3f s after it\n", keys, seconds);
        EXPECT_LT(seconds, 2.0) << keys;
        EXPECT_EQ(door.exitCode(), 0) << keys;
        expectFilesUntouched();
    }
}

// Telnet negotiation from the caller's client, among the keys and split
// anywhere, never reaches the line editor.
TEST_P(RemoteLines, TelnetNegotiationAmongTheKeysLeavesTheTypedLine) {
    const std::string typed =
        "\xFF\xFD\x01" "Hel\xFF\xFB\x1F\xFF\xFA\x1F\x00\x50\x00\x18\xFF\xF0" "lo \xFF\xFA\x18\x00xterm\xFF\xF0"
        "th\xFF\xFE\x22" "ere\r\0"s;
    // On a descriptor the BBS passes, and on a connection the door makes.
    for (bool overTcp : {false, true}) {
        dir_.write("VELTOR.dat", oldList);
        TcpCaller caller;
        DoorSpec s = spec(overTcp ? CallerLine::none : CallerLine::fdSocket);
        if (overTcp) {
            s.env = {"DOOR_COM1=" + caller.setting() + ",telnet", "DOOR_COM2=none", "DOOR_COM3=none",
                     "DOOR_COM4=none"};
        } else {
            s.callerOptions = ",telnet";
        }
        DoorProcess door(s);
        if (overTcp) {
            ASSERT_TRUE(caller.accept(door));
            ASSERT_TRUE(caller.receiveUntil(door, "to abort and return to BBS."));
            for (std::size_t at = 0; at < typed.size(); at += 5) caller.send(typed.substr(at, 5));
        } else {
            waitForPrompt(door);
            for (std::size_t at = 0; at < typed.size(); at += 5) door.sendCaller(typed.substr(at, 5));
        }
        ASSERT_TRUE(door.waitExit(15000));
        EXPECT_EQ(door.exitCode(), 0);
        EXPECT_EQ(dir_.read("VELTOR.dat"), oldList + listPrefix + "Hello there\r\n") << (overTcp ? "tcp" : "fd");
    }
}

// A caller whose terminal speaks UTF-8: the demo's block glyphs arrive as
// the characters they are, and what the caller types is stored as code
// page 437.
TEST_P(RemoteLines, Utf8CallerSeesTheGlyphsAndTypesCodePage437) {
    dir_.copyFrom(VELTOR_SOURCE_DIR "/demo");
    std::string cfg = "BBSTYPE DOORSYS\r\nBBSNAME Far Hills BBS\r\n";
    if (GetParam() == Backend::internal) cfg += "INTERNAL\r\n";
    dir_.write("VELTOR.CFG", cfg);
    DoorSpec s = spec(CallerLine::fdSocket);
    s.callerOptions = ",utf8";
    s.args = {"1"};
    DoorProcess door(s);
    ASSERT_TRUE(door.waitFor([&] { return door.callerOutput().find("to abort") != std::string::npos; }, 20000));
    door.pump(300);

    VtermScreen screen(25, 80, VtermEncoding::utf8);
    screen.feed(door.callerOutput());
    int top = screen.findRow("\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC");
    ASSERT_NE(top, 0) << screen.text();
    EXPECT_EQ(screen.codePointAt(1, top), 0x2584u);     // ▄
    int letters = screen.findRow("\xDB\xDB      \xDB\xDB  \xDB\xDB\xDB\xDB");
    ASSERT_NE(letters, 0) << screen.text();
    EXPECT_EQ(screen.codePointAt(screen.findColumn(letters, "\xDB"), letters), 0x2588u);     // █
    EXPECT_EQ(door.callerOutput().find("\xDB\xDB"), std::string::npos) << "no glyph went as its CP437 byte";

    door.sendCaller("caf\xC3\xA9 \xC2\xBD\xE2\x82\xAC\r");
    ASSERT_TRUE(door.waitExit(15000));
    EXPECT_EQ(door.exitCode(), 0);
    std::string list = dir_.read("DATA/VELTOR.dat");
    EXPECT_NE(list.find("caf\x82 \xAB?\r\n"), std::string::npos) << list;
}

// A line that DOOR32.SYS hands over: telnet commands in the caller's keys
// never reach the line editor, with no option set, and 0xFF goes out as it is.
TEST_P(RemoteLines, HandedOverLineDropsTelnetCommandsAndSendsFFAsItIs) {
    std::string cfg = "BBSTYPE DOOR32\r\nBBSNAME Far Hills BBS\r\n";
    if (GetParam() == Backend::internal) cfg += "INTERNAL\r\n";
    dir_.write("VELTOR.CFG", cfg);
    dir_.write("DOOR32.SYS", "2\r\n5\r\n38400\r\nMystic BBS v1.12 A48\r\n12\r\nFar Away\r\nfar\r\n100\r\n60\r\n1\r\n1\r\n");
    dir_.write("VELTOR.1", "a\xFF" "b\r\n");
    DoorSpec s = spec(CallerLine::handedSocket);
    s.callerFd = 5;
    DoorProcess door(s);
    waitForPrompt(door);
    EXPECT_NE(door.callerOutput().find("a\xFF" "b"), std::string::npos);
    const std::string typed = "\xFF\xFD\x01" "Hel\xFF\xFA\x18\x00xterm\xFF\xF0" "lo\xFF\xFB\x03\r"s;
    for (std::size_t at = 0; at < typed.size(); at += 3) door.sendCaller(typed.substr(at, 3));
    ASSERT_TRUE(door.waitExit(15000));
    EXPECT_EQ(door.exitCode(), 0);
    EXPECT_EQ(dir_.read("VELTOR.dat"), oldList + listPrefix + "Hello\r\n");
}

// The door connects to a numeric address, IPv4 and IPv6 alike, with no name
// service (the program is static): the caller there stores a line.
TEST_P(RemoteLines, TcpLinesToNumericAddressesCarryTheCall) {
    for (int family : {AF_INET, AF_INET6}) {
        SCOPED_TRACE(family == AF_INET ? "IPv4" : "IPv6");
        TcpCaller caller(0, family);
        if (!caller.listening() && family == AF_INET6) continue;    // no IPv6 loopback here
        ASSERT_TRUE(caller.listening());
        dir_.write("VELTOR.dat", oldList);
        DoorSpec s = spec(CallerLine::none);
        s.env = {"DOOR_COM1=" + caller.setting(), "DOOR_COM2=none", "DOOR_COM3=none", "DOOR_COM4=none"};
        DoorProcess door(s);
        ASSERT_TRUE(caller.accept(door)) << caller.setting();
        ASSERT_TRUE(caller.receiveUntil(door, "to abort and return to BBS."));
        caller.send("over tcp\r");
        ASSERT_TRUE(caller.receiveUntil(door, "ack to Far Hills BBS..."));
        ASSERT_TRUE(door.waitExit(15000));
        EXPECT_EQ(door.exitCode(), 0);
        EXPECT_EQ(dir_.read("VELTOR.dat"), oldList + listPrefix + "over tcp\r\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, RemoteLines, testing::Values(Backend::fossil, Backend::internal), backendName);

using RemoteLinesFossil = RemoteLines;

// A line typed and sent in the same packet as the hang-up is still the
// caller's, and stored through the FOSSIL, whose receive queue holds it.
// (The internal driver's ring takes the bytes off the line at once, and
// its UART shows the carrier of the line.)
TEST_P(RemoteLinesFossil, LineSentWithTheHangUpIsStillStored) {
    DoorProcess door(spec(CallerLine::stdioSocket));
    waitForPrompt(door);
    std::string line;
    for (int i = 0; i < 70; ++i) line += static_cast<char>('A' + i % 26);
    door.sendCaller(line + "\r");
    door.hangUpCaller();
    ASSERT_TRUE(door.waitExit(15000));
    EXPECT_EQ(door.exitCode(), 0);
    EXPECT_EQ(dir_.read("VELTOR.dat"), oldList + listPrefix + line + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(Backends, RemoteLinesFossil, testing::Values(Backend::fossil), backendName);

}  // namespace
