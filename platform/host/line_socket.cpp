// The lines on sockets the door opens itself: tcp:HOST:PORT connects,
// listen:PORT waits on loopback for one caller.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/line_backend.h"

namespace {

// One attempt; the descriptor, or -1 with the reason in the line's error.
int connectOne(HostLine& line, int family, const sockaddr* address, socklen_t length) {
    // Close-on-exec is also the mark by which lineFdIsOwn tells the door's own descriptors from
    // inherited ones.
    int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        line.error = lineErrnoText("tcp:" + line.setting.target);
        return -1;
    }
    int r;
    do {
        r = ::connect(fd, address, length);
    } while (r < 0 && errno == EINTR);
    if (r < 0) {
        // The text is made before the close, which may change errno.
        line.error = lineErrnoText("tcp:" + line.setting.target);
        ::close(fd);
        return -1;
    }
    int one = 1;
    // Keystrokes and short replies go out at once instead of being gathered into larger segments.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // An earlier address of the same host may have failed and left its reason here.
    line.error.clear();
    return fd;
}

// The text of the hosts file, by lines; none when it can't be read.
std::vector<std::string> hostsFileLines(const std::string& path) {
    std::vector<std::string> lines;
    // O_NONBLOCK keeps the open from hanging should the path be a FIFO without a writer.
    LineFdGuard file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.fd < 0) return lines;
    std::string text;
    char buffer[4096];
    constexpr std::size_t most = 1 << 20;
    ssize_t n;
    // The size is tested before each read, so the text can pass the limit by up to 4095 bytes. An
    // interrupted read is tried again; any other error ends the loop and keeps what was read so
    // far.
    while (text.size() < most && ((n = ::read(file.fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))) {
        if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
    }
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // The last line may lack its newline.
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> blankSeparated(const std::string& text) {
    std::vector<std::string> fields;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r')) ++at;
        std::size_t end = at;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\r') ++end;
        // Blanks at the end of the text leave end equal to at, and no empty field is added.
        if (end > at) fields.push_back(text.substr(at, end - at));
        at = end;
    }
    return fields;
}

// Splits at the last colon, so an IPv6 host may hold colons itself: "[::1]:23" gives host "[::1]",
// then "::1", and port 23. The addresses are then tried in order.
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
    // The range also makes the cast to 16 bits below lossless.
    if (!lineParseNumber(service, 1, 65535, port)) {
        line.error = "tcp:" + target + ": the port is not a number from 1 to 65535";
        return -1;
    }
    std::vector<LineTcpAddress> addresses = lineTcpAddresses(host, static_cast<std::uint16_t>(port), "/etc/hosts");
    if (addresses.empty()) {
        line.error = "tcp:" + target + ": the name is not a numeric address, localhost or a name in /etc/hosts";
        return -1;
    }
    int fd = -1;
    // The first address that connects wins. When none does, the error is that of the last one
    // tried.
    for (const LineTcpAddress& a : addresses) {
        if (fd >= 0) break;
        fd = connectOne(line, a.storage.ss_family, reinterpret_cast<const sockaddr*>(&a.storage), a.length);
    }
    return fd;
}

}  // namespace

// A statically linked program has no resolver libraries to ask, so names
// are looked up here, without a name server.
std::vector<LineTcpAddress> lineTcpAddresses(const std::string& host, std::uint16_t port, const std::string& hostsFile) {
    std::vector<LineTcpAddress> found;
    // Adds text as an IPv4 or else an IPv6 address. Text that is neither adds nothing and gives
    // false, so a hosts line with a malformed address is passed over.
    auto add = [&](const std::string& text) {
        LineTcpAddress address;
        sockaddr_in v4{};
        v4.sin_family = AF_INET;
        v4.sin_port = htons(port);
        sockaddr_in6 v6{};
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(port);
        if (inet_pton(AF_INET, text.c_str(), &v4.sin_addr) == 1) {
            std::memcpy(&address.storage, &v4, sizeof v4);
            address.length = sizeof v4;
        } else if (inet_pton(AF_INET6, text.c_str(), &v6.sin6_addr) == 1) {
            std::memcpy(&address.storage, &v6, sizeof v6);
            address.length = sizeof v6;
        } else {
            return false;
        }
        found.push_back(address);
        return true;
    };
    // A numeric host needs no lookup, and the hosts file is not read.
    if (add(host)) return found;
    std::string name = lineLowerCase(host);
    if (name == "localhost") {
        // Both loopback addresses, IPv4 first, so a server listening on just one of them is still
        // reached.
        add("127.0.0.1");
        add("::1");
        return found;
    }
    for (const std::string& line : hostsFileLines(hostsFile)) {
        std::vector<std::string> fields = blankSeparated(line.substr(0, line.find('#')));
        for (std::size_t i = 1; i < fields.size(); ++i) {
            if (lineLowerCase(fields[i]) == name) {
                add(fields[0]);
                // A name repeated on one line adds its address once; later lines may still add
                // others.
                break;
            }
        }
    }
    return found;
}

namespace {

// Waits on loopback for one caller; signals are acted on meanwhile.
int acceptOne(HostLine& line) {
    long port = 0;
    if (!lineParseNumber(line.setting.target, 1, 65535, port)) {
        line.error = "listen: wants a port number";
        return -1;
    }
    LineFdGuard listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (listener.fd < 0) {
        line.error = lineErrnoText("listen");
        return -1;
    }
    int one = 1;
    // Lets the port be bound again while connections of an earlier run linger in TIME_WAIT.
    setsockopt(listener.fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener.fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0 ||
        ::listen(listener.fd, 1) < 0) {
        line.error = lineErrnoText("listen:" + line.setting.target);
        return -1;
    }
    // There is no time limit: the wait ends with a caller, a lasting error, or a signal whose
    // handling inside lineWaitFd ends the program. A timeout of 500 ms merely starts another turn.
    for (;;) {
        if (lineWaitFd(listener.fd, POLLIN, 500)) {
            int fd = ::accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                return fd;
            }
            // An interrupted accept, or a caller who gave up before being accepted, is no reason
            // to stop waiting.
            if (errno != EINTR && errno != ECONNABORTED && errno != EAGAIN) {
                line.error = lineErrnoText("listen:" + line.setting.target);
                return -1;
            }
        }
    }
}

// The final true makes the line own the descriptor, so closeLine closes it. Both directions share
// it, and it is closed once.
bool openTcp(HostLine& line) {
    int fd = connectTcp(line);
    return fd >= 0 && lineAttach(line, fd, fd, true);
}

bool openListen(HostLine& line) {
    int fd = acceptOne(line);
    if (fd < 0) return false;
    // lineAttach fails before it stores the descriptor in the line, so lineOpen's own clean-up
    // would not find it and it is closed here.
    if (!lineAttach(line, fd, fd, true)) {
        ::close(fd);
        return false;
    }
    return true;
}

}  // namespace

const LineOps lineTcpOps = {.open = openTcp};
const LineOps lineListenOps = {.open = openListen};
