// The lines on sockets the door opens itself: tcp:HOST:PORT connects,
// listen:PORT waits on loopback for one caller.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host/line_backend.h"

namespace {

// One attempt; the descriptor, or -1 with the reason in the line's error.
int connectOne(HostLine& line, int family, const sockaddr* address, socklen_t length) {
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
        line.error = lineErrnoText("tcp:" + line.setting.target);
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
    if (lineParseNumber(service, 1, 65535, port)) {
        sockaddr_in v4{};
        v4.sin_family = AF_INET;
        v4.sin_port = htons(static_cast<std::uint16_t>(port));
        sockaddr_in6 v6{};
        v6.sin6_family = AF_INET6;
        v6.sin6_port = v4.sin_port;
        bool tryV4 = false, tryV6 = false;
        if (lineLowerCase(host) == "localhost") {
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
    for (;;) {
        if (lineWaitFd(listener.fd, POLLIN, 500)) {
            int fd = ::accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                return fd;
            }
            if (errno != EINTR && errno != ECONNABORTED && errno != EAGAIN) {
                line.error = lineErrnoText("listen:" + line.setting.target);
                return -1;
            }
        }
    }
}

bool openTcp(HostLine& line) {
    int fd = connectTcp(line);
    return fd >= 0 && lineAttach(line, fd, fd, true);
}

bool openListen(HostLine& line) {
    int fd = acceptOne(line);
    if (fd < 0) return false;
    if (!lineAttach(line, fd, fd, true)) {
        ::close(fd);
        return false;
    }
    return true;
}

}  // namespace

const LineOps lineTcpOps = {.open = openTcp};
const LineOps lineListenOps = {.open = openListen};
