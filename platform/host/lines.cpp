#include "platform/host/lines.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/host/hooks.h"
#include "platform/host/ops.h"

namespace {

enum class LineKind { none, stdio, fd, tcp, listen, device };

struct LineSetting {
    LineKind kind = LineKind::stdio;
    std::string target;
    bool telnet = false;     // full telnet: commands out of the input, 0xFF doubled going out
    bool raw = false;        // no telnet handling at all, not even on a handed-over line
    bool clocal = false;
    bool handedOver = false; // the drop file named this port's line
    std::string error;
};

// What a drop file said of a port before it was opened.
struct HandOver {
    bool marked = false;
    int fd = -1;
};

enum class TelnetState : std::uint8_t { data, afterCr, iac, option, sub, subIac };

constexpr std::uint8_t telnetIac = 255, telnetSb = 250, telnetSe = 240;
constexpr std::uint8_t telnetWill = 251, telnetDont = 254;
constexpr std::uint8_t telnetEcho = 1, telnetSga = 3;

constexpr std::size_t inputCapacity = 4096;
constexpr std::size_t heldCapacity = 2 * lineBatchSize;   // a batch with every 0xFF doubled
constexpr int exitWaitMs = 3000;
// Once the program is ending, signals no longer end it: a peer that takes
// nothing for this long is given up rather than holding the node forever.
constexpr int endingWaitMs = 10000;

// What a line changed on a descriptor it did not open, to give it back.
struct SavedFd {
    int fd = -1;
    int flags = 0;
    bool hasTermios = false;
    termios mode{};
};

struct HostLine {
    bool tried = false;
    bool open = false;
    LineSetting setting;
    int readFd = -1;
    int writeFd = -1;
    bool ownsFds = false;
    bool isSocket = false;        // the write side
    bool readIsSocket = false;
    bool isDevice = false;
    bool ended = false;
    bool watched = false;
    LineModemStatus deviceModem;
    TelnetState telnetState = TelnetState::data;
    SavedFd saved[2];
    std::string error;
    std::uint8_t in[inputCapacity];
    std::size_t inStart = 0, inEnd = 0;
    std::uint8_t held[heldCapacity];
    std::size_t heldStart = 0, heldEnd = 0;
};

HostLine lines[lineCount];
HandOver handOvers[lineCount];
int openCount = 0;
int busyDepth = 0;
bool hangupHookAdded = false;
int registeredFds[2 * lineCount];
int registeredCount = 0;

struct BusyGuard {
    BusyGuard() { ++busyDepth; }
    ~BusyGuard() { --busyDepth; }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;
};

// Closes a descriptor on every way out of the opening code, halts included.
struct FdGuard {
    int fd;
    explicit FdGuard(int f) : fd(f) {}
    ~FdGuard() {
        if (fd >= 0) ::close(fd);
    }
    int release() { int f = fd; fd = -1; return f; }
    FdGuard(const FdGuard&) = delete;
    FdGuard& operator=(const FdGuard&) = delete;
};

std::int64_t nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

std::string lowerCase(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

bool parseNumber(const std::string& s, long lo, long hi, long& value) {
    if (s.empty() || s.size() > 9) return false;
    long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v < lo || v > hi) return false;
    value = v;
    return true;
}

// ",telnet,clocal" of "fd:3,telnet,clocal"; "" without options.
std::string optionsOf(const std::string& text) {
    std::size_t comma = text.find(',');
    return comma == std::string::npos ? "" : text.substr(comma);
}

LineSetting parseSetting(const std::string& text) {
    LineSetting s;
    std::string main = text;
    std::size_t comma = text.find(',');
    if (comma != std::string::npos) {
        main = text.substr(0, comma);
        std::string rest = text.substr(comma + 1);
        while (!rest.empty()) {
            std::size_t next = rest.find(',');
            std::string option = lowerCase(rest.substr(0, next));
            rest = next == std::string::npos ? "" : rest.substr(next + 1);
            if (option == "telnet") {
                s.telnet = true;
            } else if (option == "raw") {
                s.raw = true;
            } else if (option == "clocal") {
                s.clocal = true;
            } else if (!option.empty()) {
                s.error = "unknown option \"" + option + "\"";
            }
        }
    }
    std::string lower = lowerCase(main);
    auto after = [&](std::size_t n) { return main.substr(n); };
    if (lower.empty() || lower == "stdio") {
        s.kind = LineKind::stdio;
    } else if (lower == "none") {
        s.kind = LineKind::none;
    } else if (lower.rfind("fd:", 0) == 0) {
        s.kind = LineKind::fd;
        s.target = after(3);
    } else if (lower.rfind("tcp:", 0) == 0) {
        s.kind = LineKind::tcp;
        s.target = after(4);
    } else if (lower.rfind("listen:", 0) == 0) {
        s.kind = LineKind::listen;
        s.target = after(7);
    } else if (main[0] == '/') {
        s.kind = LineKind::device;
        s.target = main;
    } else {
        s.kind = LineKind::none;
        s.error = "unknown line \"" + main + "\"";
    }
    return s;
}

std::string settingText(int port) { return hostEnv("DOOR_COM" + std::to_string(port + 1)); }

// The setting, with what a drop file handed over in place of its line.
LineSetting settingOf(int port) {
    const HandOver& handOver = handOvers[port];
    LineSetting s = parseSetting(settingText(port));
    if (handOver.marked) {
        s.handedOver = true;
        if (handOver.fd >= 0) {
            LineSetting options = parseSetting("stdio" + optionsOf(settingText(port)));
            options.handedOver = true;
            options.kind = LineKind::fd;
            options.target = std::to_string(handOver.fd);
            s = options;
        }
    }
    return s;
}

// Telnet commands are taken out of a line that speaks telnet, and out of a
// line a drop file handed over (often the caller's own telnet connection,
// and dropping them costs nothing on a clean stream), unless it is raw.
bool stripsTelnet(const LineSetting& s) { return s.telnet || (s.handedOver && !s.raw); }

void watch(HostLine& line, bool on) {
    if (line.watched == on || line.readFd < 0) return;
    line.watched = on;
    if (on) {
        hostWatchFd(line.readFd);
    } else {
        hostUnwatchFd(line.readFd);
    }
}

void markEnded(HostLine& line) {
    ++lineChangeCount;
    line.ended = true;
    line.heldStart = line.heldEnd = 0;
    watch(line, false);
}

// Bytes from the peer into the line's buffer, telnet commands taken out.
std::size_t filterInput(HostLine& line, const std::uint8_t* from, std::size_t n) {
    std::uint8_t* to = line.in + line.inEnd;
    std::size_t out = 0;
    if (!stripsTelnet(line.setting)) {
        std::memcpy(to, from, n);
        return n;
    }
    for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t b = from[i];
        switch (line.telnetState) {
        case TelnetState::afterCr:
            line.telnetState = TelnetState::data;
            if (b == 0) break;      // CR NUL is a bare carriage return
            [[fallthrough]];
        case TelnetState::data:
            if (b == telnetIac) {
                line.telnetState = TelnetState::iac;
            } else {
                to[out++] = b;
                if (b == '\r') line.telnetState = TelnetState::afterCr;
            }
            break;
        case TelnetState::iac:
            if (b == telnetIac) {
                to[out++] = b;
                line.telnetState = TelnetState::data;
            } else if (b >= telnetWill && b <= telnetDont) {
                line.telnetState = TelnetState::option;
            } else if (b == telnetSb) {
                line.telnetState = TelnetState::sub;
            } else {
                line.telnetState = TelnetState::data;
            }
            break;
        case TelnetState::option:
            line.telnetState = TelnetState::data;
            break;
        case TelnetState::sub:
            if (b == telnetIac) line.telnetState = TelnetState::subIac;
            break;
        case TelnetState::subIac:
            line.telnetState = b == telnetSe ? TelnetState::data : TelnetState::sub;
            break;
        }
    }
    return out;
}

void refreshDeviceModem(HostLine& line) {
    int bits = 0;
    if (ioctl(line.readFd, TIOCMGET, &bits) != 0) {
        // No modem lines (a pty, say): the line counts as always connected.
        line.deviceModem.cts = line.deviceModem.dsr = line.deviceModem.dcd = true;
        return;
    }
    line.deviceModem.cts = bits & TIOCM_CTS;
    line.deviceModem.dsr = bits & TIOCM_DSR;
    line.deviceModem.ri = bits & TIOCM_RI;
    line.deviceModem.dcd = bits & TIOCM_CD;
}

// Reads what the descriptor has now. True when some byte arrived or the
// line ended: either is news for a program about to wait.
bool readInput(HostLine& line) {
    if (!line.open || line.ended) return false;
    ++lineChangeCount;
    if (line.isDevice) refreshDeviceModem(line);
    bool arrived = false;
    for (;;) {
        if (line.inStart == line.inEnd) line.inStart = line.inEnd = 0;
        if (line.inEnd == inputCapacity && line.inStart > 0) {
            std::memmove(line.in, line.in + line.inStart, line.inEnd - line.inStart);
            line.inEnd -= line.inStart;
            line.inStart = 0;
        }
        std::size_t room = inputCapacity - line.inEnd;
        if (room == 0) {
            // Full: leave the rest in the kernel until the models take some.
            watch(line, false);
            return arrived;
        }
        std::uint8_t chunk[inputCapacity];
        ssize_t n = line.readIsSocket ? ::recv(line.readFd, chunk, room, MSG_DONTWAIT)
                                  : ::read(line.readFd, chunk, room);
        if (n > 0) {
            std::size_t kept = filterInput(line, chunk, static_cast<std::size_t>(n));
            line.inEnd += kept;
            arrived = arrived || kept > 0;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return arrived;
        // End of file, EIO of a hung-up terminal, a reset connection.
        markEnded(line);
        return true;
    }
}

// Waits for the descriptor; a signal meanwhile is acted on (it may halt).
// Returns false when the time ran out.
bool waitFd(int fd, short events, int timeoutMs, bool actOnSignals) {
    pollfd p{fd, events, 0};
    int n = ::poll(&p, 1, timeoutMs);
    if (n < 0 && errno == EINTR && actOnSignals) {
        BusyGuard busy;
        hostBoundary();
    }
    return n > 0;
}

// Hands the held bytes to the peer. With noWait, false while some are held.
bool flushHeld(HostLine& line, LineWait wait) {
    std::int64_t deadline = 0;
    if (wait == LineWait::atExit) {
        deadline = nowMs() + exitWaitMs;
    } else if (wait == LineWait::wait && hostProgramEnding()) {
        deadline = nowMs() + endingWaitMs;
    }
    while (line.heldStart < line.heldEnd) {
        if (!line.open || line.ended) return true;
        const std::uint8_t* data = line.held + line.heldStart;
        std::size_t n = line.heldEnd - line.heldStart;
        ssize_t w = line.isSocket ? ::send(line.writeFd, data, n, MSG_NOSIGNAL | MSG_DONTWAIT)
                                  : ::write(line.writeFd, data, n);
        if (w > 0) {
            line.heldStart += static_cast<std::size_t>(w);
            continue;
        }
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (wait == LineWait::noWait) return false;
            int timeout = 250;
            if (deadline) {
                std::int64_t left = deadline - nowMs();
                if (left <= 0) {
                    if (wait == LineWait::atExit) return false;
                    markEnded(line);    // given up: the caller counts as gone
                    return true;
                }
                timeout = static_cast<int>(std::min<std::int64_t>(left, 250));
            }
            // Keep reading meanwhile, so a peer that writes while we write
            // does not wait for us while we wait for it.
            pollfd p[2] = {{line.writeFd, POLLOUT, 0}, {line.readFd, POLLIN, 0}};
            int count = line.readFd == line.writeFd || line.inEnd == inputCapacity ? 1 : 2;
            if (line.readFd == line.writeFd && line.inEnd < inputCapacity) p[0].events |= POLLIN;
            int r = ::poll(p, count, timeout);
            if (r < 0 && errno == EINTR && wait == LineWait::wait) {
                BusyGuard busy;
                hostBoundary();
            }
            if (r > 0 && ((p[0].revents & POLLIN) || (count == 2 && (p[1].revents & (POLLIN | POLLHUP))))) {
                readInput(line);
            }
            continue;
        }
        // EPIPE, ECONNRESET, EIO: the peer has gone, and so has the carrier.
        markEnded(line);
        return true;
    }
    line.heldStart = line.heldEnd = 0;
    return true;
}

void saveAndPrepare(HostLine& line, int index, int fd, bool raw) {
    SavedFd& s = line.saved[index];
    s.fd = fd;
    s.flags = fcntl(fd, F_GETFL);
    s.hasTermios = false;
    if (raw && isatty(fd) && tcgetattr(fd, &s.mode) == 0) {
        s.hasTermios = true;
        termios t = s.mode;
        t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
        t.c_oflag &= ~OPOST;
        t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
        t.c_cflag &= ~(CSIZE | PARENB);
        t.c_cflag |= CS8;
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        tcsetattr(fd, TCSANOW, &t);
    }
    if (s.flags >= 0) fcntl(fd, F_SETFL, s.flags | O_NONBLOCK);
}

void restoreSaved(HostLine& line) {
    // The write side first: it may share the open file with the read side,
    // whose flags were saved before either was changed.
    for (int i = 1; i >= 0; --i) {
        SavedFd& s = line.saved[i];
        if (s.fd < 0) continue;
        if (s.hasTermios) tcsetattr(s.fd, TCSANOW, &s.mode);
        if (s.flags >= 0) fcntl(s.fd, F_SETFL, s.flags);
        s.fd = -1;
        s.hasTermios = false;
    }
}

bool attach(HostLine& line, int readFd, int writeFd, bool owns) {
    if (fcntl(readFd, F_GETFL) < 0 || fcntl(writeFd, F_GETFL) < 0) {
        line.error = "descriptor " + std::to_string(fcntl(readFd, F_GETFL) < 0 ? readFd : writeFd) +
                     " is not open";
        return false;
    }
    line.readFd = readFd;
    line.writeFd = writeFd;
    line.ownsFds = owns;
    struct stat st{};
    line.isSocket = fstat(writeFd, &st) == 0 && S_ISSOCK(st.st_mode);
    line.readIsSocket = fstat(readFd, &st) == 0 && S_ISSOCK(st.st_mode);
    // Both flags first, then the changes: fd 0 and 1 are often one open file.
    int readFlags = fcntl(readFd, F_GETFL);
    int writeFlags = fcntl(writeFd, F_GETFL);
    saveAndPrepare(line, 0, readFd, !line.isDevice);
    line.saved[0].flags = readFlags;
    if (writeFd != readFd) {
        saveAndPrepare(line, 1, writeFd, !line.isDevice);
        line.saved[1].flags = writeFlags;
    }
    return true;
}

std::string errnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

// One attempt; the descriptor, or -1 with the reason in the line's error.
int connectOne(HostLine& line, int family, const sockaddr* address, socklen_t length) {
    int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        line.error = errnoText("tcp:" + line.setting.target);
        return -1;
    }
    int r;
    do {
        r = ::connect(fd, address, length);
    } while (r < 0 && errno == EINTR);
    if (r < 0) {
        line.error = errnoText("tcp:" + line.setting.target);
        ::close(fd);
        return -1;
    }
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    line.error.clear();
    return fd;
}

// A numeric address or "localhost" with a numeric port is connected without
// the name service, so a statically linked program needs no resolver
// libraries for it; other names go through getaddrinfo.
int connectTcp(HostLine& line) {
    std::string target = line.setting.target;
    std::size_t colon = target.rfind(':');
    if (colon == std::string::npos || colon == 0) {
        line.error = "tcp: wants HOST:PORT";
        return -1;
    }
    std::string host = target.substr(0, colon), service = target.substr(colon + 1);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    long port = 0;
    if (parseNumber(service, 1, 65535, port)) {
        sockaddr_in v4{};
        v4.sin_family = AF_INET;
        v4.sin_port = htons(static_cast<std::uint16_t>(port));
        sockaddr_in6 v6{};
        v6.sin6_family = AF_INET6;
        v6.sin6_port = v4.sin_port;
        bool tryV4 = false, tryV6 = false;
        if (lowerCase(host) == "localhost") {
            v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            v6.sin6_addr = in6addr_loopback;
            tryV4 = tryV6 = true;
        } else {
            tryV4 = inet_pton(AF_INET, host.c_str(), &v4.sin_addr) == 1;
            tryV6 = !tryV4 && inet_pton(AF_INET6, host.c_str(), &v6.sin6_addr) == 1;
        }
        int fd = -1;
        if (tryV4) fd = connectOne(line, AF_INET, reinterpret_cast<sockaddr*>(&v4), sizeof v4);
        if (fd < 0 && tryV6) fd = connectOne(line, AF_INET6, reinterpret_cast<sockaddr*>(&v6), sizeof v6);
        if (tryV4 || tryV6) return fd;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (rc != 0) {
        line.error = "tcp:" + target + ": " + gai_strerror(rc);
        return -1;
    }
    int fd = -1;
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) fd = connectOne(line, a->ai_family, a->ai_addr, a->ai_addrlen);
    freeaddrinfo(found);
    return fd;
}

// Waits on loopback for one caller; signals are acted on meanwhile.
int acceptOne(HostLine& line) {
    long port = 0;
    if (!parseNumber(line.setting.target, 1, 65535, port)) {
        line.error = "listen: wants a port number";
        return -1;
    }
    FdGuard listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (listener.fd < 0) {
        line.error = errnoText("listen");
        return -1;
    }
    int one = 1;
    setsockopt(listener.fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener.fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0 ||
        ::listen(listener.fd, 1) < 0) {
        line.error = errnoText("listen:" + line.setting.target);
        return -1;
    }
    for (;;) {
        if (waitFd(listener.fd, POLLIN, 500, true)) {
            int fd = ::accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                return fd;
            }
            if (errno != EINTR && errno != ECONNABORTED && errno != EAGAIN) {
                line.error = errnoText("listen:" + line.setting.target);
                return -1;
            }
        }
    }
}

speed_t speedCode(long bps) {
    static const struct {
        long bps;
        speed_t code;
    } speeds[] = {{50, B50},       {75, B75},       {110, B110},     {134, B134},
                  {150, B150},     {200, B200},     {300, B300},     {600, B600},
                  {1200, B1200},   {1800, B1800},   {2400, B2400},   {4800, B4800},
                  {9600, B9600},   {19200, B19200}, {38400, B38400}, {57600, B57600},
                  {115200, B115200}};
    // The nearest standard speed.
    speed_t best = B9600;
    long bestGap = -1;
    for (const auto& s : speeds) {
        long gap = s.bps > bps ? s.bps - bps : bps - s.bps;
        if (bestGap < 0 || gap < bestGap) {
            bestGap = gap;
            best = s.code;
        }
    }
    return best;
}

int openDevice(HostLine& line) {
    int fd = ::open(line.setting.target.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        line.error = errnoText(line.setting.target);
        return -1;
    }
    termios before{};
    if (!isatty(fd) || tcgetattr(fd, &before) != 0) {
        line.error = line.setting.target + ": not a serial device";
        ::close(fd);
        return -1;
    }
    // Raw from scratch: 8 data bits, no parity, one stop bit, no flow
    // control, no translation. No HUPCL: closing at the end keeps DTR up,
    // so the modem holds the call for the BBS.
    termios t{};
    t.c_cflag = CS8 | CREAD | (line.setting.clocal ? CLOCAL : 0);
    t.c_iflag = IGNBRK;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, cfgetospeed(&before));
    cfsetospeed(&t, cfgetospeed(&before));
    tcsetattr(fd, TCSANOW, &t);
    int bits = TIOCM_DTR | TIOCM_RTS;
    ioctl(fd, TIOCMBIS, &bits);
    return fd;
}

void registerFd(int fd) {
    for (int i = 0; i < registeredCount; ++i) {
        if (registeredFds[i] == fd) return;
    }
    if (registeredCount == 2 * lineCount) return;
    registeredFds[registeredCount++] = fd;
    hostRegisterLineFd(fd);
}

bool stdioTaken(int except) {
    for (int i = 0; i < lineCount; ++i) {
        if (i != except && lines[i].open && lines[i].setting.kind == LineKind::stdio) return true;
    }
    return false;
}

bool openLine(int port) {
    HostLine& line = lines[port];
    line.setting = settingOf(port);
    if (!line.setting.error.empty()) {
        line.error = line.setting.error;
        return false;
    }
    switch (line.setting.kind) {
    case LineKind::none:
        return false;
    case LineKind::stdio:
        if (stdioTaken(port)) {
            line.error = "stdio is another port's line already";
            return false;
        }
        return attach(line, 0, 1, false);
    case LineKind::fd: {
        long fd = 0;
        if (!parseNumber(line.setting.target, 0, 1 << 20, fd)) {
            line.error = "fd: wants a descriptor number";
            return false;
        }
        return attach(line, static_cast<int>(fd), static_cast<int>(fd), false);
    }
    case LineKind::tcp: {
        int fd = connectTcp(line);
        return fd >= 0 && attach(line, fd, fd, true);
    }
    case LineKind::listen: {
        int fd = acceptOne(line);
        if (fd < 0 || !attach(line, fd, fd, true)) return false;
        if (line.setting.telnet) {
            // No BBS stands in front: ask the client to leave echo to us and
            // to send characters as they are typed.
            const std::uint8_t offer[] = {telnetIac, telnetWill, telnetEcho, telnetIac, telnetWill, telnetSga};
            std::memcpy(line.held, offer, sizeof offer);
            line.heldEnd = sizeof offer;
        }
        return true;
    }
    case LineKind::device: {
        line.isDevice = true;
        int fd = openDevice(line);
        if (fd < 0) return false;
        refreshDeviceModem(line);
        return attach(line, fd, fd, true);
    }
    }
    return false;
}

void resetLine(HostLine& line) {
    ++lineChangeCount;
    line.tried = line.open = false;
    line.setting = LineSetting{};
    line.readFd = line.writeFd = -1;
    line.ownsFds = line.isSocket = line.readIsSocket = line.isDevice = line.ended = line.watched = false;
    line.deviceModem = LineModemStatus{};
    line.telnetState = TelnetState::data;
    line.saved[0] = line.saved[1] = SavedFd{};
    line.error.clear();
    line.inStart = line.inEnd = 0;
    line.heldStart = line.heldEnd = 0;
}

void closeLine(HostLine& line) {
    if (line.open) {
        --openCount;
        watch(line, false);
        restoreSaved(line);
        if (line.ownsFds) {
            ::close(line.readFd);
            if (line.writeFd != line.readFd) ::close(line.writeFd);
        }
    }
    resetLine(line);
}

// Registers the descriptors the settings name as the caller's lines, so the
// console never draws on them. Standard input and output count from the
// start when a port names them, or when no port is set at all (a BBS running
// a native door hands it the caller there). A sysop who points one port
// elsewhere (listen:2323, say), or a drop file that hands a port its line,
// keeps the terminal for the local screen: the other ports' default does not
// claim it.
void registerSettingFds() {
    for (int i = 0; i < registeredCount; ++i) hostUnregisterLineFd(registeredFds[i]);
    registeredCount = 0;
    auto isSet = [](int port) { return !settingText(port).empty() || handOvers[port].fd >= 0; };
    bool anySet = false;
    for (int port = 0; port < lineCount; ++port) anySet = anySet || isSet(port);
    for (int port = 0; port < lineCount; ++port) {
        if (anySet && !isSet(port)) continue;
        LineSetting s = settingOf(port);
        if (!s.error.empty()) continue;
        if (s.kind == LineKind::stdio) {
            registerFd(0);
            registerFd(1);
        } else if (s.kind == LineKind::fd) {
            long fd = 0;
            if (parseNumber(s.target, 0, 1 << 20, fd)) registerFd(static_cast<int>(fd));
        }
    }
    for (const HostLine& line : lines) {
        if (!line.open) continue;
        registerFd(line.readFd);
        registerFd(line.writeFd);
    }
}

}  // namespace

std::uint32_t lineChangeCount = 0;

void linesInit() {
    for (HostLine& line : lines) closeLine(line);
    for (HandOver& handOver : handOvers) handOver = HandOver{};
    registerSettingFds();
}

bool lineHandOver(int port, int handle) {
    if (port < 0 || port >= lineCount || lines[port].tried) return false;
    bool open = handle >= 0 && fcntl(handle, F_GETFD) >= 0;
    handOvers[port].marked = true;
    handOvers[port].fd = open ? handle : -1;
    registerSettingFds();
    return open;
}

bool lineOpen(int port) {
    if (port < 0 || port >= lineCount) return false;
    HostLine& line = lines[port];
    if (line.tried) return line.open;
    line.tried = true;
    if (!openLine(port)) {
        if (line.readFd >= 0 && line.ownsFds) ::close(line.readFd);
        line.readFd = line.writeFd = -1;
        if (!line.error.empty()) {
            // The door only learns that the port has no line; the sysop's
            // log learns why.
            std::string note = "veltor: COM" + std::to_string(port + 1) + ": " + line.error + "\n";
            ssize_t ignored = ::write(2, note.data(), note.size());
            (void)ignored;
        }
        return false;
    }
    line.open = true;
    ++openCount;
    ++lineChangeCount;
    // A peer that has gone shows as EPIPE on write, never as a signal.
    signal(SIGPIPE, SIG_IGN);
    registerFd(line.readFd);
    registerFd(line.writeFd);
    watch(line, true);
    if (!hangupHookAdded) {
        hangupHookAdded = true;
        hostAddHangupHook(linesHangup);
    }
    return true;
}

bool lineIsOpen(int port) { return port >= 0 && port < lineCount && lines[port].open; }

bool linesAnyOpen() { return openCount > 0; }

std::string lineError(int port) { return port >= 0 && port < lineCount ? lines[port].error : ""; }

bool lineCarrier(int port) {
    if (!lineIsOpen(port)) return false;
    const HostLine& line = lines[port];
    if (line.inEnd > line.inStart || line.setting.clocal) return true;
    if (line.ended) return false;
    return line.isDevice ? line.deviceModem.dcd : true;
}

LineModemStatus lineModemStatus(int port) {
    LineModemStatus status;
    if (!lineIsOpen(port)) return status;
    const HostLine& line = lines[port];
    if (line.isDevice) {
        status = line.deviceModem;
    } else {
        status.cts = status.dsr = !line.ended;
    }
    status.dcd = lineCarrier(port);
    return status;
}

std::size_t lineAvailable(int port) {
    return lineIsOpen(port) ? lines[port].inEnd - lines[port].inStart : 0;
}

std::size_t lineReceive(int port, std::uint8_t* to, std::size_t max) {
    if (!lineIsOpen(port)) return 0;
    HostLine& line = lines[port];
    std::size_t n = std::min(max, line.inEnd - line.inStart);
    std::memcpy(to, line.in + line.inStart, n);
    line.inStart += n;
    if (n > 0) ++lineChangeCount;
    if (line.inStart == line.inEnd) line.inStart = line.inEnd = 0;
    if (n > 0 && !line.ended) watch(line, true);
    return n;
}

bool linesPoll() {
    bool arrived = false;
    for (HostLine& line : lines) arrived = readInput(line) || arrived;
    return arrived;
}

bool lineWaitInput(int port, int maxMs) {
    if (!lineIsOpen(port)) return false;
    HostLine& line = lines[port];
    if (line.inEnd > line.inStart) return true;
    if (line.ended) return false;
    if (waitFd(line.readFd, POLLIN, maxMs, true)) readInput(line);
    return line.inEnd > line.inStart;
}

std::size_t lineSend(int port, const std::uint8_t* data, std::size_t n, LineWait wait) {
    if (!lineIsOpen(port)) return n;
    HostLine& line = lines[port];
    std::size_t taken = 0;
    while (taken < n) {
        if (line.ended) return n;       // nobody to send to
        if (!flushHeld(line, wait)) return taken;
        std::size_t chunk = std::min(n - taken, lineBatchSize);
        std::uint8_t* to = line.held;
        std::size_t out = 0;
        for (std::size_t i = 0; i < chunk; ++i) {
            std::uint8_t b = data[taken + i];
            to[out++] = b;
            if (b == telnetIac && line.setting.telnet) to[out++] = b;
        }
        line.heldStart = 0;
        line.heldEnd = out;
        taken += chunk;
        flushHeld(line, wait);
        if (wait == LineWait::noWait) break;
    }
    return taken;
}

bool lineOutputHeld(int port) {
    return lineIsOpen(port) && lines[port].heldEnd > lines[port].heldStart;
}

void lineDrain(int port, LineWait wait) {
    if (lineIsOpen(port)) flushHeld(lines[port], wait);
}

void lineSetSpeed(int port, long bps) {
    if (!lineIsOpen(port) || !lines[port].isDevice || bps <= 0) return;
    int fd = lines[port].readFd;
    termios t{};
    if (tcgetattr(fd, &t) != 0) return;
    cfsetispeed(&t, speedCode(bps));
    cfsetospeed(&t, speedCode(bps));
    tcsetattr(fd, TCSANOW, &t);
}

void lineSetFrame(int port, int dataBits, char parity, int stopBits) {
    if (!lineIsOpen(port) || !lines[port].isDevice) return;
    int fd = lines[port].readFd;
    termios t{};
    if (tcgetattr(fd, &t) != 0) return;
    static const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB);
    t.c_cflag |= sizes[std::clamp(dataBits, 5, 8) - 5];
    if (parity == 'E' || parity == 'O') t.c_cflag |= PARENB | (parity == 'O' ? PARODD : 0);
    if (stopBits == 2) t.c_cflag |= CSTOPB;
    tcsetattr(fd, TCSANOW, &t);
}

void lineSetModemControl(int port, bool dtr, bool rts) {
    if (!lineIsOpen(port) || !lines[port].isDevice) return;
    int up = (dtr ? TIOCM_DTR : 0) | (rts ? TIOCM_RTS : 0);
    int down = (dtr ? 0 : TIOCM_DTR) | (rts ? 0 : TIOCM_RTS);
    if (up) ioctl(lines[port].readFd, TIOCMBIS, &up);
    if (down) ioctl(lines[port].readFd, TIOCMBIC, &down);
}

bool linesBusy() { return busyDepth > 0; }

void linesRestore() {
    for (HostLine& line : lines) {
        if (line.open) restoreSaved(line);
    }
}

void linesResume() {
    for (HostLine& line : lines) {
        if (!line.open) continue;
        int readFlags = fcntl(line.readFd, F_GETFL);
        int writeFlags = fcntl(line.writeFd, F_GETFL);
        saveAndPrepare(line, 0, line.readFd, !line.isDevice);
        line.saved[0].flags = readFlags;
        if (line.writeFd != line.readFd) {
            saveAndPrepare(line, 1, line.writeFd, !line.isDevice);
            line.saved[1].flags = writeFlags;
        }
    }
}

bool linesHangup() {
    bool claimed = false;
    pid_t session = getsid(0);
    for (HostLine& line : lines) {
        if (!line.open || line.ended || !isatty(line.readFd)) continue;
        if (tcgetsid(line.readFd) != session) continue;
        readInput(line);    // what came before the hang-up is still the caller's
        markEnded(line);
        claimed = true;
    }
    return claimed;
}
