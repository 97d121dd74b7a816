/*
 * Implements the caller's end of a line as one half of a local socket pair, plus read and write
 * loops that also serve other descriptors. Reading can be left to a background thread, which
 * hangUp() must stop before the descriptor is closed.
 */
#include "support/caller_endpoint.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "support/line_settings.h"
#include "support/testhost.h"

std::string callerRead(int fd, int quietMs) {
    std::string got;
    char buf[4096];
    pollfd p{fd, POLLIN, 0};
    // The quiet time starts afresh after each chunk: with 50 ms, bytes arriving every 40 ms keep
    // the loop going.
    while (poll(&p, 1, quietMs) > 0) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
}

bool callerSend(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        // A pty master is no socket, so send() fails there and write() takes over.
        if (n < 0 && errno == ENOTSOCK) n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

CallerEndpoint::CallerEndpoint(int quietMs) : quietMs_(quietMs) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return;
    doorFd_ = sv[0];
    fd_ = sv[1];
}

CallerEndpoint::~CallerEndpoint() {
    hangUp();
    if (doorFd_ >= 0) ::close(doorFd_);
}

std::string CallerEndpoint::setting(std::string_view options) const {
    return "fd:" + std::to_string(doorFd_) + std::string(options);
}

void CallerEndpoint::useAsCom1(std::string_view options) const {
    testSetEnv("DOOR_COM1", setting(options));
    restartLinesFromEnv();
}

void CallerEndpoint::readInBackground() {
    if (fd_ < 0 || reader_.joinable()) return;
    // The thread keeps its own copy of the number, so it never reads fd_ while hangUp() changes
    // it.
    reader_ = std::thread([fd = fd_] {
        char buf[4096];
        while (::recv(fd, buf, sizeof buf, 0) > 0) {
        }
    });
}

void CallerEndpoint::hangUp() {
    if (fd_ < 0) return;
    if (reader_.joinable()) {
        // Wakes the reader; the descriptor is closed only once it has stopped.
        ::shutdown(fd_, SHUT_RDWR);
        reader_.join();
    }
    ::close(fd_);
    fd_ = -1;
}
