// The lines on descriptors the door was given: standard input and output
// (stdio), an inherited descriptor (fd:N); and the attaching of a
// descriptor that every kind of line goes through.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "platform/host/line_backend.h"

namespace {

bool stdioTaken(const HostLine& except) {
    for (int port = 0; port < lineCount; ++port) {
        const HostLine& other = hostLine(port);
        if (&other != &except && other.open && other.setting.kind == LineKind::stdio) return true;
    }
    return false;
}

bool openStdio(HostLine& line) {
    if (stdioTaken(line)) {
        line.error = "stdio is another port's line already";
        return false;
    }
    return lineAttach(line, 0, 1, false);
}

bool openFd(HostLine& line) {
    long fd = 0;
    if (!lineParseNumber(line.setting.target, 0, 1 << 20, fd)) {
        line.error = "fd: wants a descriptor number";
        return false;
    }
    return lineAttach(line, static_cast<int>(fd), static_cast<int>(fd), false);
}

void saveAndPrepare(HostLine& line, int index, int fd) {
    SavedFd& s = line.saved[index];
    s.fd = fd;
    s.flags = fcntl(fd, F_GETFL);
    s.hasTermios = false;
    if (line.ops->rawTerminal && isatty(fd) && tcgetattr(fd, &s.mode) == 0) {
        s.hasTermios = true;
        termios t = s.mode;
        t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
        t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
        t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
        t.c_cflag |= CS8;
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        tcsetattr(fd, TCSANOW, &t);
    }
    if (s.flags >= 0) fcntl(fd, F_SETFL, s.flags | O_NONBLOCK);
}

// Both flags first, then the changes: fd 0 and 1 are often one open file.
void saveBoth(HostLine& line) {
    int readFlags = fcntl(line.readFd, F_GETFL);
    int writeFlags = fcntl(line.writeFd, F_GETFL);
    saveAndPrepare(line, 0, line.readFd);
    line.saved[0].flags = readFlags;
    if (line.writeFd != line.readFd) {
        saveAndPrepare(line, 1, line.writeFd);
        line.saved[1].flags = writeFlags;
    }
}

bool isSocket(int fd) {
    struct stat st{};
    return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

// " (/srv/bbs/log)": the name the descriptor was opened by, for the sysop,
// when it has one that prints; "" otherwise.
std::string openedName(int fd) {
    char name[256];
    std::string link = "/proc/self/fd/" + std::to_string(fd);
    ssize_t n = ::readlink(link.c_str(), name, sizeof name);
    if (n <= 0 || n >= static_cast<ssize_t>(sizeof name) || name[0] != '/') return "";
    for (ssize_t i = 0; i < n; ++i) {
        if (name[i] < ' ' || name[i] > '~') return "";
    }
    return " (" + std::string(name, static_cast<std::size_t>(n)) + ")";
}

std::string socketProblem(int fd) {
    int type = 0, listening = 0;
    socklen_t length = sizeof type;
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type != SOCK_STREAM) {
        return "a socket that is no stream (a datagram socket)";
    }
    length = sizeof listening;
    if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) == 0 && listening) return "a listening socket";
    sockaddr_storage peer{};
    length = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0) return "";
    // A connection the caller reset before the door started is a line whose
    // caller has gone, which the carrier watch tells: no set-up error.
    int pending = 0;
    length = sizeof pending;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &length) == 0 && pending != 0) return "";
    return "a socket that is not connected";
}

}  // namespace

std::string lineStreamProblem(int fd, bool pipes) {
    struct stat st{};
    if (fd < 0 || fstat(fd, &st) != 0) return "not open";
    if (S_ISSOCK(st.st_mode)) return socketProblem(fd);
    if (S_ISCHR(st.st_mode)) return isatty(fd) ? "" : "a device that is no terminal" + openedName(fd);
    if (S_ISFIFO(st.st_mode)) return pipes ? "" : "a pipe, which carries bytes one way only";
    if (S_ISREG(st.st_mode)) return "a regular file" + openedName(fd);
    if (S_ISDIR(st.st_mode)) return "a directory" + openedName(fd);
    return "no stream" + openedName(fd);
}

// Whatever a program inherits across exec has close-on-exec clear (exec
// closes the rest), and every descriptor the door opens has it set.
bool lineFdIsOwn(int fd) {
    int flags = fcntl(fd, F_GETFD);
    return flags >= 0 && (flags & FD_CLOEXEC);
}

const LineOps lineStdioOps = {.open = openStdio};
const LineOps lineFdOps = {.open = openFd};

// Standard input and output, or an inherited descriptor, may be a socket, a
// pipe or a terminal.
ssize_t lineReadDescriptor(HostLine& line, std::uint8_t* to, std::size_t max) {
    return line.readIsSocket ? ::recv(line.readFd, to, max, MSG_DONTWAIT) : ::read(line.readFd, to, max);
}

ssize_t lineWriteDescriptor(HostLine& line, const std::uint8_t* data, std::size_t n) {
    return line.writeIsSocket ? ::send(line.writeFd, data, n, MSG_NOSIGNAL | MSG_DONTWAIT)
                              : ::write(line.writeFd, data, n);
}

bool lineAttach(HostLine& line, int readFd, int writeFd, bool owns) {
    if (fcntl(readFd, F_GETFL) < 0 || fcntl(writeFd, F_GETFL) < 0) {
        line.error = "descriptor " + std::to_string(fcntl(readFd, F_GETFL) < 0 ? readFd : writeFd) + " is not open";
        return false;
    }
    line.readFd = readFd;
    line.writeFd = writeFd;
    line.ownsFds = owns;
    line.writeIsSocket = isSocket(writeFd);
    line.readIsSocket = isSocket(readFd);
    saveBoth(line);
    return true;
}

void lineRestoreSaved(HostLine& line) {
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

void lineSaveAgain(HostLine& line) { saveBoth(line); }
