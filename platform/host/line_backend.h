// What the kinds of host line share: the per-port state, the table of
// operations each kind fills in, and the descriptor handling they have in
// common. Only the host lines' own files include this header.
#pragma once

#include <sys/socket.h>
#include <sys/types.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/line_types.h"
#include "platform/host/telnet.h"
#include "platform/host/telnet_options.h"
#include "platform/host/utf8.h"

enum class LineKind { none, stdio, fd, tcp, listen, device };

struct LineSetting {
    LineKind kind = LineKind::stdio;
    std::string target;
    bool telnet = false;      // full telnet: commands out of the input, 0xFF doubled going out
    bool raw = false;         // no telnet handling at all, not even on a handed-over line
    bool clocal = false;      // carrier always present
    bool utf8 = false;        // the caller's terminal speaks UTF-8
    bool handedOver = false;  // a drop file named this port's line
    bool telnetRemoved = false;  // ... and its host took telnet out already
    std::string error;
};

constexpr std::size_t lineInputCapacity = 4096;
// A batch grown to UTF-8 (three bytes at most for each), or with every 0xFF
// doubled, behind the telnet answers that were due before it.
constexpr std::size_t lineHeldCapacity = 3 * lineBatchSize + telnetAnswerCapacity;

// What a line changed on a descriptor it did not open, to give it back.
struct SavedFd {
    int fd = -1;
    int flags = 0;
    bool hasTermios = false;
    termios mode{};
};

struct HostLine;

// Reading and writing a descriptor of any kind: a socket without a signal
// for a peer that has gone.
ssize_t lineReadDescriptor(HostLine& line, std::uint8_t* to, std::size_t max);
ssize_t lineWriteDescriptor(HostLine& line, const std::uint8_t* data, std::size_t n);

// The operations of a kind that needs none of its own.
void lineNoModem(HostLine& line);
// A stream (socket, pipe, terminal): connected until it ends, with no DCD of its own.
LineModemStatus lineStreamModem(const HostLine& line);
void lineNoSpeed(HostLine& line, long bps);
void lineNoFrame(HostLine& line, int dataBits, char parity, int stopBits);
void lineNoModemControl(HostLine& line, bool dtr, bool rts);

// What differs between the kinds of line. A table names only what its kind
// does in its own way; the rest is a stream's: read and written as any
// descriptor, made raw when it is a terminal, no modem lines, no speed.
struct LineOps {
    // Opens the line, through lineAttach; false with the reason in the line's
    // error when it cannot.
    bool (*open)(HostLine& line);
    // A terminal on the line is put in raw mode while the door has it.
    bool rawTerminal = true;
    // What the peer has sent, and handing it bytes, without waiting: as
    // read(2) and write(2) answer (-1 with EAGAIN when nothing goes now).
    ssize_t (*read)(HostLine& line, std::uint8_t* to, std::size_t max) = lineReadDescriptor;
    ssize_t (*write)(HostLine& line, const std::uint8_t* data, std::size_t n) = lineWriteDescriptor;
    // Reads the modem lines, before the line is read.
    void (*refreshModem)(HostLine& line) = lineNoModem;
    // The modem lines while the peer has not hung up.
    LineModemStatus (*modemLines)(const HostLine& line) = lineStreamModem;
    void (*setSpeed)(HostLine& line, long bps) = lineNoSpeed;
    void (*setFrame)(HostLine& line, int dataBits, char parity, int stopBits) = lineNoFrame;
    void (*setModemControl)(HostLine& line, bool dtr, bool rts) = lineNoModemControl;
};

extern const LineOps lineNoneOps, lineStdioOps, lineFdOps, lineTcpOps, lineListenOps, lineSerialOps;

struct HostLine {
    const LineOps* ops = &lineNoneOps;
    bool tried = false;
    bool open = false;
    LineSetting setting;
    int readFd = -1;
    int writeFd = -1;
    bool ownsFds = false;
    bool writeIsSocket = false;
    bool readIsSocket = false;
    bool watched = false;
    // The hang-up: whether and when (the host's clock) it was first seen,
    // and whether the line is done with (nothing more is read from it or
    // sent to it).
    bool hungUp = false;
    std::int64_t hangupMs = 0;
    bool ended = false;
    bool dcdLow = false;      // the hang-up is DCD gone low, which may come back
    bool graceEnded = false;  // the second after the hang-up is over, and the models told
    LineModemStatus deviceModem;
    TelnetInput telnet;
    // Negotiated on a telnet line the door serves itself: kilobytes that
    // only such a line writes, kept apart (lines.cpp) and left untouched,
    // so not resident, on the others.
    TelnetOptions* telnetOptions = nullptr;
    bool telnetOptionsUsed = false;
    Utf8Input utf8;
    SavedFd saved[2];
    std::string error;
    // The buffers live apart from the state (lines.cpp), so that the state
    // of all four lines shares a page and an empty buffer can be given back.
    std::uint8_t* in = nullptr;     // lineInputCapacity bytes
    std::size_t inStart = 0, inEnd = 0;
    std::uint8_t* held = nullptr;   // lineHeldCapacity bytes
    std::size_t heldStart = 0, heldEnd = 0;
    // Since when the peer has taken none of the held bytes and sent nothing
    // (0: it is taking them).
    std::int64_t stalledSinceMs = 0;
    bool buffersUsed = false;       // touched since they were last given back
};

// "fd:3,telnet" is fd 3 with telnet; the reason in `error` when it names
// no line or an unknown option.
LineSetting lineParseSetting(const std::string& text);
// ",telnet,clocal" of "fd:3,telnet,clocal"; "" without options.
std::string lineSettingOptions(const std::string& text);

// The line of a port, 0 (COM1) to lineCount - 1.
HostLine& hostLine(int port);

// Takes the descriptors as the line's, non-blocking (and raw, for a terminal
// when the kind wants it) until the line closes. False with the error set
// when one is not open. The line closes them at the end when it `owns` them.
bool lineAttach(HostLine& line, int readFd, int writeFd, bool owns);
// Why the descriptor can't be a caller's line, "" when it can: a connected
// stream socket or a terminal can, and a pipe where `pipes` (standard input
// and output as a pair of pipes); otherwise what it is, "a regular file
// (/srv/bbs/log)", "a listening socket", "not open".
std::string lineStreamProblem(int fd, bool pipes);
// A descriptor the door opened itself (its signal pipe, its local
// terminal), which no host can have handed over.
bool lineFdIsOwn(int fd);

// Gives the descriptors back as they were, and takes them again.
void lineRestoreSaved(HostLine& line);
void lineSaveAgain(HostLine& line);

// Waits for the descriptor; a signal meanwhile is acted on (which may halt).
// False when the time ran out.
bool lineWaitFd(int fd, short events, int timeoutMs);

// One address a tcp: line may connect to.
struct LineTcpAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;
};
// The addresses of `host` with `port`, found without a name server: a
// numeric IPv4 or IPv6 address, "localhost" (loopback in both families), or
// the lines of the hosts file that name it, in their order; none otherwise.
std::vector<LineTcpAddress> lineTcpAddresses(const std::string& host, std::uint16_t port, const std::string& hostsFile);

std::string lineErrnoText(const std::string& what);
bool lineParseNumber(const std::string& s, long lo, long hi, long& value);
std::string lineLowerCase(std::string s);

// Closes a descriptor on every way out of the opening code, halts included.
struct LineFdGuard {
    int fd;
    explicit LineFdGuard(int f) : fd(f) {}
    ~LineFdGuard() {
        if (fd >= 0) ::close(fd);
    }
    int release() {
        int f = fd;
        fd = -1;
        return f;
    }
    LineFdGuard(const LineFdGuard&) = delete;
    LineFdGuard& operator=(const LineFdGuard&) = delete;
};
