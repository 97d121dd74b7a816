/*
 * Runs a door as a child process and plays the sysop and the caller at the other ends of its
 * terminal, pipes and sockets. The constructor calls start(), which prepares descriptors,
 * environment and arguments, forks and executes. No thread works in the background: output,
 * emulated screens and exit status move on when pump() runs, directly or through the wait
 * functions, though running() reaps and hangUpCaller() drains by themselves. The end of the file
 * holds a temporary directory for test files and helpers that compare drawn text without its
 * escapes and blanks.
 */
#include "support/door_process.h"
#include "support/unprivileged.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace {

void setCloexec(int fd) {
    if (fd >= 0) fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// drain() reads until EAGAIN, so each descriptor it is given must have been through here or it
// would block the test.
void setNonblock(int fd) {
    if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Takes the variable by reference and sets it to -1, so closing it again does nothing. The
// destructor relies on this after a hangup or a redirection has closed some descriptors early.
void closeFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// Short writes are normal on a full socket or pty, so the loop goes on with the rest. When there
// is no room it waits for some, up to 100 ms at a time. A socket is written with MSG_NOSIGNAL, and
// a pty needs plain write() because send() works on sockets alone.
void writeAll(int fd, std::string_view bytes, bool socket) {
    while (!bytes.empty()) {
        ssize_t n = socket ? send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL)
                           : write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                pollfd p{fd, POLLOUT, 0};
                poll(&p, 1, 100);
                continue;
            }
            return;   // the other side has gone
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

// Both ends of a TCP connection over loopback: [0] ours, [1] the accepted one.
bool loopbackConnection(int ends[2]) {
    // The port is left at zero, so the kernel picks a free one and getsockname() reports which.
    // One thread can make both ends because connect() completes against the listen queue, before
    // accept4() is called. The listener is not needed after that.
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    bool ok = bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && listen(listener, 1) == 0 &&
              getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) == 0;
    ends[0] = ok ? socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0) : -1;
    ok = ok && ends[0] >= 0 && connect(ends[0], reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ends[1] = ok ? accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
    close(listener);
    return ok && ends[1] >= 0;
}

// Whatever is waiting on fd now, without blocking.
std::string readWaiting(int fd) {
    std::string got;
    char buf[4096];
    pollfd p{fd, POLLIN, 0};
    while (fd >= 0 && poll(&p, 1, 0) > 0) {
        ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n <= 0) break;
        got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
}

// A steady clock, so setting the system time can't stretch or cut a timeout.
std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

#ifndef VELTOR_BINARY
// The program start() uses when the spec names none; a definition from the build takes precedence.
#define VELTOR_BINARY ""
#endif

}  // namespace

// The sysop's screen is sized from spec_, since the parameter has already been moved from. The
// caller's screen is 25 by 80 whatever the spec says, the same size start() gives a caller's pty.
DoorProcess::DoorProcess(DoorSpec spec)
    : spec_(std::move(spec)),
      sysopScreen_(spec_.rows, spec_.columns, VtermEncoding::utf8),
      callerScreen_(25, 80, VtermEncoding::cp437) {
    // A caller who has hung up must not kill the test with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    start();
}

DoorProcess::~DoorProcess() {
    // SIGKILL can't be caught or ignored, so the blocking wait that follows ends, and no zombie is
    // left behind. A child that was already reaped is not signalled, because its process number
    // may belong to another process by then.
    if (!ended_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        reap(true);
    }
    closeFd(sysopMaster_);
    closeFd(sysopSlave_);
    closeFd(callerLocal_);
    closeFd(callerSlave_);
    closeFd(stdoutRead_);
    closeFd(stderrRead_);
    closeFd(strayNear_);
    closeFd(strayFar_);
}

// Descriptors are chosen in layers: the sysop's terminal or pipes first, then a pipe for errors,
// then output files, then the caller's line. A later layer replaces what an earlier one put in
// childIn, childOut or childErr and closes any pipe it makes useless, so the order of these blocks
// decides which setting wins.
void DoorProcess::start() {
    std::string program = spec_.program.empty() ? std::string(VELTOR_BINARY) : spec_.program;
    if (program.empty()) throw std::runtime_error("DoorProcess: no program to run");

    // Descriptors the child gets as 0, 1, 2 and the caller's fd.
    int childIn = -1, childOut = -1, childErr = -1, childCaller = -1;
    int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);

    if (spec_.sysopTerminal) {
        winsize ws{};
        // Set while the terminal is made, so the child finds the right size from its first look.
        ws.ws_row = static_cast<unsigned short>(spec_.rows);
        ws.ws_col = static_cast<unsigned short>(spec_.columns);
        if (openpty(&sysopMaster_, &sysopSlave_, nullptr, nullptr, &ws) != 0)
            throw std::runtime_error("DoorProcess: openpty failed");
        // openpty() can't ask for close-on-exec itself, unlike pipe2() and the socket calls here.
        setCloexec(sysopMaster_);
        setCloexec(sysopSlave_);
        setNonblock(sysopMaster_);
        sysopOpen_ = true;
        childIn = childOut = childErr = sysopSlave_;
    } else {
        childIn = devNull;
        int p[2];
        if (pipe2(p, O_CLOEXEC) != 0) throw std::runtime_error("DoorProcess: pipe failed");
        stdoutRead_ = p[0];
        childOut = p[1];
        setNonblock(stdoutRead_);
        stdoutOpen_ = true;
    }
    int stderrWrite = -1;
    // Without a terminal, standard error always gets its own pipe. With one it stays on the
    // terminal unless the test wants it apart.
    if (!spec_.sysopTerminal || spec_.captureStderr) {
        int p[2];
        if (pipe2(p, O_CLOEXEC) != 0) throw std::runtime_error("DoorProcess: pipe failed");
        stderrRead_ = p[0];
        stderrWrite = p[1];
        childErr = stderrWrite;
        setNonblock(stderrRead_);
        stderrOpen_ = true;
    }

    if (!spec_.outputFile.empty()) {
        // Both outputs share one descriptor opened for appending, so their text lands in the file
        // in the order it was written.
        int output = open(spec_.outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (output < 0) throw std::runtime_error("DoorProcess: can't open " + spec_.outputFile);
        if (stdoutRead_ >= 0) {
            closeFd(stdoutRead_);
            close(childOut);
            // pump() polls whatever is marked open, so the flag has to go down together with the
            // descriptor.
            stdoutOpen_ = false;
        }
        if (stderrRead_ >= 0) {
            closeFd(stderrRead_);
            closeFd(stderrWrite);
            stderrOpen_ = false;
        }
        childIn = devNull;
        childOut = childErr = output;
    }

    if (!spec_.standardOutputFile.empty()) {
        // No O_CREAT here: the file must exist already, and a missing one is an error. Standard
        // input and standard error are left as they were.
        int output = open(spec_.standardOutputFile.c_str(), O_WRONLY | O_CLOEXEC);
        if (output < 0) throw std::runtime_error("DoorProcess: can't open " + spec_.standardOutputFile);
        if (stdoutRead_ >= 0) {
            closeFd(stdoutRead_);
            close(childOut);
            stdoutOpen_ = false;
        }
        childOut = output;
    }

    int callerRemote = -1;
    switch (spec_.caller) {
    case CallerLine::none:
        break;
    case CallerLine::handedTcp: {
        int ends[2];
        if (!loopbackConnection(ends)) throw std::runtime_error("DoorProcess: loopback connection failed");
        callerLocal_ = ends[0];
        callerRemote = ends[1];
        callerIsSocket_ = true;
        break;
    }
    case CallerLine::stdioSocket:
    case CallerLine::fdSocket:
    case CallerLine::handedSocket: {
        int sv[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
            throw std::runtime_error("DoorProcess: socketpair failed");
        callerLocal_ = sv[0];
        callerRemote = sv[1];
        callerIsSocket_ = true;
        break;
    }
    case CallerLine::stdioPty: {
        winsize ws{};
        // Matches callerScreen_, so lines wrap at the same column on both sides.
        ws.ws_row = 25;
        ws.ws_col = 80;
        if (openpty(&callerLocal_, &callerSlave_, nullptr, nullptr, &ws) != 0)
            throw std::runtime_error("DoorProcess: openpty failed");
        setCloexec(callerLocal_);
        setCloexec(callerSlave_);
        callerRemote = callerSlave_;
        break;
    }
    }
    if (callerLocal_ >= 0) {
        setNonblock(callerLocal_);
        callerOpen_ = true;
    }
    if (spec_.caller == CallerLine::stdioSocket || spec_.caller == CallerLine::stdioPty) {
        if (stdoutRead_ >= 0) {
            // Standard output is the caller's line now.
            closeFd(stdoutRead_);
            close(childOut);
            stdoutOpen_ = false;
        }
        childIn = childOut = callerRemote;
        if (spec_.stderrOnCallerLine) childErr = callerRemote;
    } else if (spec_.caller == CallerLine::fdSocket || spec_.caller == CallerLine::handedSocket ||
               spec_.caller == CallerLine::handedTcp) {
        // The line arrives at the number callerFd. Only fdSocket also gets a DOOR_COMn setting
        // below; the handed kinds get nothing in the environment from this function.
        childCaller = callerRemote;
    }
    // An extra socket placed at the number strayFd. Both ends stay open in the parent, so the test
    // can look at what the child wrote to it and at what it left unread.
    if (spec_.strayFd >= 0) {
        int sv[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
            throw std::runtime_error("DoorProcess: socketpair failed");
        strayNear_ = sv[0];
        strayFar_ = sv[1];
    }

    // The environment: ours without DOOR_* settings, then the test's.
    std::vector<std::string> envStrings;
    // Settings from the developer's shell must not reach the door, and a fixed TERM keeps its
    // output the same everywhere.
    for (char** e = environ; *e; ++e) {
        std::string_view entry(*e);
        if (entry.starts_with("DOOR_") || entry.starts_with("TERM=")) continue;
        envStrings.emplace_back(entry);
    }
    envStrings.emplace_back("TERM=xterm-256color");
    if (spec_.caller == CallerLine::fdSocket) {
        // Port 1, descriptor 5 and the options ",telnet" give "DOOR_COM1=fd:5,telnet".
        envStrings.push_back("DOOR_COM" + std::to_string(spec_.callerPort) + "=fd:" +
                             std::to_string(spec_.callerFd) + spec_.callerOptions);
    }
    for (const auto& setting : spec_.env) {
        auto eq = setting.find('=');
        std::string name = setting.substr(0, eq);
        // The test's setting replaces one of the same name, including those added just above.
        // Comparing the name with its equals sign keeps longer names apart: "TERM=vt100" removes
        // "TERM=xterm-256color" but leaves "TERMINFO=..." alone.
        std::erase_if(envStrings, [&](const std::string& s) { return s.compare(0, name.size() + 1, name + "=") == 0; });
        envStrings.push_back(setting);
    }
    // The pointers are collected only once envStrings is complete, because adding or erasing
    // strings could move the characters they point to. Arguments are done the same way, and both
    // before the fork, since the child must not allocate.
    std::vector<char*> envp;
    for (auto& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);

    std::vector<std::string> argStrings{program};
    argStrings.insert(argStrings.end(), spec_.args.begin(), spec_.args.end());
    std::vector<char*> argv;
    for (auto& s : argStrings) argv.push_back(s.data());
    argv.push_back(nullptr);

    const char* dir = spec_.directory.empty() ? "." : spec_.directory.c_str();
    bool controlling = spec_.sysopTerminal;
    int callerTarget = spec_.callerFd;
    int strayTarget = spec_.strayFd;
    bool unprivileged = spec_.unprivileged;

    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("DoorProcess: fork failed");
    if (pid_ == 0) {
        // Child: only async-signal-safe calls from here to exec.
        setsid();
        // The sysop's terminal becomes the controlling one, which needs the new session from
        // setsid() first.
        if (controlling) ioctl(sysopSlave_, TIOCSCTTY, 0);
        // An ignored signal stays ignored across exec, and the constructor has set SIGPIPE to be
        // ignored. The signal mask is inherited as well, so both go back to their defaults for the
        // door.
        signal(SIGPIPE, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // Move the sources out of the way before placing them.
        int in = fcntl(childIn, F_DUPFD, 100);
        int out = fcntl(childOut, F_DUPFD, 100);
        int err = fcntl(childErr, F_DUPFD, 100);
        int cal = childCaller >= 0 ? fcntl(childCaller, F_DUPFD, 100) : -1;
        int stray = strayNear_ >= 0 ? fcntl(strayNear_, F_DUPFD, 100) : -1;
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (cal >= 0) dup2(cal, callerTarget);
        if (stray >= 0) dup2(stray, strayTarget);
        // Drops the originals, the copies above 100 and anything else the test process had open. A
        // leftover copy of a line's end could keep that line from ever reporting its end.
        for (int fd = 3; fd < 1024; ++fd)
            if (!(cal >= 0 && fd == callerTarget) && !(stray >= 0 && fd == strayTarget)) close(fd);
        // A relative program path is looked up from this new directory, and execve() does not
        // search PATH. The exit codes tell the failures apart: 126 for the directory, 125 for the
        // privileges, 127 for the program itself.
        if (chdir(dir) != 0) _exit(126);
        if (unprivileged && !dropPrivileges()) _exit(125);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }

    // Parent: keep the pty slaves (their modes can be read after the end),
    // close the child's ends of pipes and sockets.
    if (childOut >= 0 && childOut != sysopSlave_ && childOut != callerRemote) close(childOut);
    if (stderrWrite >= 0) close(stderrWrite);
    if (callerRemote >= 0 && callerRemote != callerSlave_) close(callerRemote);
    closeFd(devNull);
}

bool DoorProcess::running() {
    reap(false);
    return !ended_;
}

// Collects the exit status and processor time once; later calls return at the top. Without
// blocking, wait4() gives 0 for a child that still runs and nothing changes.
void DoorProcess::reap(bool block) {
    if (ended_ || pid_ <= 0) return;
    int status = 0;
    rusage usage{};
    pid_t r;
    do {
        r = wait4(pid_, &status, block ? 0 : WNOHANG, &usage);
    } while (r < 0 && errno == EINTR);
    if (r == pid_) {
        ended_ = true;
        status_ = status;
        // User and system time together, in seconds: 1 s and 250000 µs of user time plus 0 s and
        // 500000 µs of system time make 1.75.
        cpuSeconds_ = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 +
                      usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
    }
}

// Reads everything available now, keeps the raw bytes in `into` and feeds them to the screen if
// there is one. The screen's replies go back on replyFd, as a real terminal would answer; -1 drops
// them. `open` turns false at the end, which stops pump() from polling this descriptor.
void DoorProcess::drain(int fd, std::string& into, VtermScreen* screen, int replyFd, bool& open) {
    char buf[4096];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) {
            into.append(buf, static_cast<size_t>(n));
            if (screen) {
                screen->feed(std::string_view(buf, static_cast<size_t>(n)));
                std::string replies = screen->takeReplies();
                if (!replies.empty() && replyFd >= 0)
                    writeAll(replyFd, replies, replyFd == callerLocal_ && callerIsSocket_);
            }
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return;
        // End of file, or EIO from a pty whose other side is gone.
        open = false;
        return;
    }
}

// Moves output and exit status forward for about `ms` milliseconds. It makes at least one full
// pass, so pump(0) takes in what is waiting without a delay.
void DoorProcess::pump(int ms) {
    std::int64_t deadline = nowMs() + ms;
    for (;;) {
        pollfd fds[4];
        int n = 0;
        if (sysopOpen_) fds[n++] = {sysopMaster_, POLLIN, 0};
        if (callerOpen_) fds[n++] = {callerLocal_, POLLIN, 0};
        if (stdoutOpen_) fds[n++] = {stdoutRead_, POLLIN, 0};
        if (stderrOpen_) fds[n++] = {stderrRead_, POLLIN, 0};
        // Held at zero or above, because a negative timeout would make poll() wait without limit.
        int wait = static_cast<int>(std::max<std::int64_t>(0, deadline - nowMs()));
        // A pty whose slave we keep open never reports the end: look at the
        // child now and then.
        if (wait > 20) wait = 20;
        // With nothing left open to poll, it sleeps for the same time so that the loop does not
        // spin.
        int r = n > 0 ? poll(fds, n, wait) : (usleep(wait * 1000), 0);
        if (r < 0 && errno != EINTR) break;
        // Every open stream is drained whatever poll() reported; the descriptors don't block, so
        // an idle one costs a single read.
        if (sysopOpen_) drain(sysopMaster_, sysopOutput_, &sysopScreen_, sysopMaster_, sysopOpen_);
        if (callerOpen_) drain(callerLocal_, callerOutput_, &callerScreen_, callerLocal_, callerOpen_);
        if (stdoutOpen_) drain(stdoutRead_, stdout_, nullptr, -1, stdoutOpen_);
        if (stderrOpen_) drain(stderrRead_, stderr_, nullptr, -1, stderrOpen_);
        reap(false);
        if (nowMs() >= deadline) break;
    }
}

// The condition is checked right after a pass without delay, so one that already holds returns at
// once. If the child ends first, the condition gets one last look after its remaining output is
// in, with no wait for the full timeout.
bool DoorProcess::waitFor(const std::function<bool()>& condition, int timeoutMs) {
    std::int64_t deadline = nowMs() + timeoutMs;
    for (;;) {
        pump(0);
        if (condition()) return true;
        if (ended_) {
            // Whatever was still under way has arrived by now.
            pump(50);
            return condition();
        }
        if (nowMs() >= deadline) return false;
        pump(10);
    }
}

bool DoorProcess::waitForSysopText(std::string_view cp437Text, int timeoutMs) {
    return waitFor([&] { return sysopScreen_.contains(cp437Text); }, timeoutMs);
}

bool DoorProcess::waitForCallerText(std::string_view cp437Text, int timeoutMs) {
    return waitFor([&] { return callerScreen_.contains(cp437Text); }, timeoutMs);
}

// False means the child is still running at the deadline; it is not killed here.
bool DoorProcess::waitExit(int timeoutMs) {
    std::int64_t deadline = nowMs() + timeoutMs;
    while (!ended_ && nowMs() < deadline) pump(20);
    if (!ended_) return false;
    // Read what is left in the pipes and ptys.
    pump(30);
    return true;
}

// -1 stands both for a child still running and for one ended by a signal; exitSignal() tells the
// two apart.
int DoorProcess::exitCode() const {
    if (!ended_ || !WIFEXITED(status_)) return -1;
    return WEXITSTATUS(status_);
}

// 0 means still running or ended by a normal exit.
int DoorProcess::exitSignal() const {
    if (!ended_ || !WIFSIGNALED(status_)) return 0;
    return WTERMSIG(status_);
}

void DoorProcess::typeSysop(std::string_view bytes) {
    if (sysopMaster_ >= 0) writeAll(sysopMaster_, bytes, false);
}

void DoorProcess::sendCaller(std::string_view bytes) {
    if (callerLocal_ >= 0) writeAll(callerLocal_, bytes, callerIsSocket_);
}

void DoorProcess::hangUpCaller() {
    // Output not yet read would be lost with the descriptor, and closing a TCP socket with unread
    // data sends a reset instead of an orderly end. Replies are dropped, as this caller is
    // leaving.
    if (callerLocal_ >= 0 && callerOpen_) drain(callerLocal_, callerOutput_, &callerScreen_, -1, callerOpen_);
    closeFd(callerLocal_);
    callerOpen_ = false;
    // A pty caller hangs up when its master closes; the slave we kept would
    // keep it alive for the child's reads, so let it go too.
    closeFd(callerSlave_);
}

void DoorProcess::sendStray(std::string_view bytes) {
    if (strayFar_ >= 0) writeAll(strayFar_, bytes, true);
}

// The parent still holds the end the child was given, so reading it shows what the child left
// untouched.
std::string DoorProcess::strayUnread() { return readWaiting(strayNear_); }

std::string DoorProcess::straySent() { return readWaiting(strayFar_); }

void DoorProcess::sendSignal(int sig) {
    if (!ended_ && pid_ > 0) kill(pid_, sig);
}

// Works after the child has ended, because the parent kept the slave open. Without a terminal the
// result is all zeros, which isNormalMode() rejects.
termios DoorProcess::sysopTerminalModes() const {
    termios t{};
    if (sysopSlave_ >= 0) tcgetattr(sysopSlave_, &t);
    return t;
}

termios DoorProcess::callerTerminalModes() const {
    termios t{};
    if (callerSlave_ >= 0) tcgetattr(callerSlave_, &t);
    return t;
}

// Line editing, echo, signal keys, output processing and CR to newline must all be on. A door that
// leaves its terminal raw fails at least one of these.
bool DoorProcess::isNormalMode(const termios& t) {
    return (t.c_lflag & ICANON) && (t.c_lflag & ECHO) && (t.c_lflag & ISIG) && (t.c_oflag & OPOST) &&
           (t.c_iflag & ICRNL);
}

ScratchDir::ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "veltor-test.XXXXXX").string();
    // mkdtemp() writes the chosen name over the X's, so it needs the string's own buffer, and
    // path_ is taken only afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("ScratchDir: mkdtemp failed");
    path_ = pattern;
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    // The error code form keeps a failed removal from throwing out of a destructor.
    std::filesystem::remove_all(path_, ec);
}

void ScratchDir::write(std::string_view name, std::string_view bytes) const {
    std::filesystem::path p = file(name);
    // The name may contain subdirectories, which are made on the way; an existing file is
    // replaced.
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ScratchDir::read(std::string_view name) const {
    std::ifstream in(file(name), std::ios::binary);
    // A missing file reads the same as an empty one; exists() tells them apart.
    if (!in) return "";
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool ScratchDir::exists(std::string_view name) const {
    return std::filesystem::exists(file(name));
}

void ScratchDir::copyFrom(const std::string& sourceDir) const {
    std::filesystem::copy(sourceDir, path_,
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
}

// Keeps the drawn characters without blanks and without sequences that begin ESC [, so
// "\x1b[1;33mHi there" becomes "Hithere". Line breaks and other escapes stay in.
std::string withoutEscapesAndBlanks(std::string_view drawn) {
    std::string text;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        if (drawn[i] == '\x1b' && i + 1 < drawn.size() && drawn[i + 1] == '[') {
            // Skips the two opening bytes, then runs up to the final byte, 0x40 to 0x7E; the for
            // loop steps over that one. A sequence cut off at the end of the text takes the rest
            // with it.
            i += 2;
            while (i < drawn.size() && !(drawn[i] >= 0x40 && drawn[i] <= 0x7E)) ++i;
        } else if (drawn[i] != ' ') {
            text += drawn[i];
        }
    }
    return text;
}

// Both sides lose their blanks, because a door may move the cursor across a gap without drawing
// it. The price is that words run together: "no where" also matches "nowhere".
bool sysopTerminalShows(const DoorProcess& door, std::string_view text) {
    return withoutEscapesAndBlanks(door.sysopOutput()).find(withoutEscapesAndBlanks(text)) != std::string::npos;
}
