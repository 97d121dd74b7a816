// The caller's end of the door's line. A socket pair: the door takes one end
// as a port's line (named by DOOR_COMn=fd:N, a drop file's handle or a
// handover), the test holds the other where the caller's terminal would be,
// and sends, reads and hangs up there. Both ends are closed with it.
//
// No test framework here: the fuzz targets use it too, so failures come
// back as results for the caller to assert or abort on.
#pragma once

#include <string>
#include <string_view>
#include <thread>

// Everything that reaches `fd` until nothing more comes for `quietMs` (0:
// what is there now), or the other side has gone. For any caller's
// descriptor: a socket pair's, a TCP peer's, a pty's master.
std::string callerRead(int fd, int quietMs);
// All of `bytes` into `fd`; false when the other side has gone or a write
// failed. A socket whose far end is closed gives no SIGPIPE.
bool callerSend(int fd, std::string_view bytes);

class CallerEndpoint {
public:
    // Makes the pair; read() waits `quietMs` for more (see callerRead).
    explicit CallerEndpoint(int quietMs = 0);
    ~CallerEndpoint();
    CallerEndpoint(const CallerEndpoint&) = delete;
    CallerEndpoint& operator=(const CallerEndpoint&) = delete;

    // False when the pair could not be made.
    bool made() const { return doorFd_ >= 0; }
    // The door's end, for a drop file or a handover; the caller's end (-1
    // once hung up), for what the test does to the socket itself.
    int doorFd() const { return doorFd_; }
    int fd() const { return fd_; }
    // The line setting that names the door's end: "fd:N" and the options
    // (",telnet").
    std::string setting(std::string_view options = "") const;
    // The door's end as COM1's line: DOOR_COM1 set on the test host and the
    // lines started again with it.
    void useAsCom1(std::string_view options = "") const;

    bool send(std::string_view bytes) const { return fd_ >= 0 && callerSend(fd_, bytes); }
    std::string read() const { return read(quietMs_); }
    std::string read(int quietMs) const { return fd_ >= 0 ? callerRead(fd_, quietMs) : std::string(); }

    // Reads and drops everything the door sends from now on, on a thread of
    // its own, as a terminal takes in its screen: the door's output never
    // waits on a full socket. It stops when either end is closed.
    void readInBackground();
    // The caller hangs up: its end is closed (after a background reader has
    // stopped). The door sees the end once it has read what came before.
    void hangUp();

private:
    int doorFd_ = -1;
    int fd_ = -1;
    int quietMs_ = 0;
    std::thread reader_;
};
