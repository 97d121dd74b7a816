// The real program under test: starts `veltor` (or another program) in a
// working directory with its arguments and settings, the sysop's terminal on
// a pty that is its controlling terminal, and optionally a caller's line.
// Both sides are read into terminal screens (libvterm); keys can be typed on
// either side, signals sent, and the end awaited with a timeout.
//
// All waits pump: they read what the program sent on every side, feed the
// screens and answer the terminals' replies, until the condition holds, the
// program has ended and everything it sent has been read, or time is up.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/vterm_screen.h"

enum class CallerLine {
    none,        // no caller's line (a local call, or DOOR_COMn set by the test)
    stdioSocket, // a socket pair as fd 0 and 1, the way a BBS runs a native door
    stdioPty,    // a pty of the test's own as fd 0 and 1 (not the controlling terminal)
    fdSocket,    // a socket pair inherited as fd `callerFd`, named by DOOR_COMn=fd:N
    // Inherited as fd `callerFd` with no DOOR_COMn setting: only the drop
    // file names it. A socket pair, or the accepted end of a loopback TCP
    // connection.
    handedSocket,
    handedTcp,
};

struct DoorSpec {
    std::string program;                 // empty: the veltor of this build
    std::string directory;               // working directory (must exist)
    std::vector<std::string> args;
    // "NAME=value" settings. The child gets the test's environment without
    // any DOOR_* variable, TERM=xterm-256color, then these.
    std::vector<std::string> env;
    bool sysopTerminal = true;           // false: no controlling terminal at all
    int rows = 25;                       // size of the sysop's pty
    int columns = 80;
    CallerLine caller = CallerLine::none;
    int callerPort = 1;                  // n of DOOR_COMn for CallerLine::fdSocket
    int callerFd = 3;                    // N of fd:N
    std::string callerOptions;           // appended to fd:N, e.g. ",telnet"
    // Standard error on a pipe of its own, read into standardError(). By
    // default it is the sysop's terminal when there is one (as in a shell),
    // a pipe otherwise.
    bool captureStderr = false;
    // A socket inherited as fd `strayFd` that nothing names (a host's own
    // socket, which the program must leave alone); -1: none.
    int strayFd = -1;
    // Standard input /dev/null, standard output and error both appended to
    // this file (a host's log), as WWIV's socket modes start a door.
    std::string outputFile;
    // Standard output alone opened for writing from this file (/dev/full:
    // output that cannot be written); the other descriptors as set.
    std::string standardOutputFile;
    // Standard error on the caller's line too (a stdio caller), as hosts
    // that start a door on a pty of their own do.
    bool stderrOnCallerLine = false;
    // Run as a user who may only read what it does not own: as root the
    // child drops to nobody/nogroup before it starts the program (see
    // support/unprivileged.h), so the files it needs must allow that user.
    bool unprivileged = false;
};

class DoorProcess {
public:
    explicit DoorProcess(DoorSpec spec);
    ~DoorProcess();   // a program still running is killed (SIGKILL)
    DoorProcess(const DoorProcess&) = delete;
    DoorProcess& operator=(const DoorProcess&) = delete;

    pid_t pid() const { return pid_; }
    bool running();

    // The screens and everything each side received, byte for byte.
    VtermScreen& sysopScreen() { return sysopScreen_; }
    VtermScreen& callerScreen() { return callerScreen_; }
    const std::string& sysopOutput() const { return sysopOutput_; }
    const std::string& callerOutput() const { return callerOutput_; }
    // Standard output and error when they are pipes (no terminal, or
    // captureStderr); standard output is a pipe only without a sysop terminal
    // and without a stdio caller.
    const std::string& standardOutput() const { return stdout_; }
    const std::string& standardError() const { return stderr_; }

    // Keys: bytes as the sysop's terminal or the caller's terminal sends them.
    void typeSysop(std::string_view bytes);
    void sendCaller(std::string_view bytes);
    // The caller hangs up: our end of the caller's line is closed.
    void hangUpCaller();
    // The stray socket: bytes sent into it towards the program, the bytes of
    // those the program has not read, and what the program sent into it.
    void sendStray(std::string_view bytes);
    std::string strayUnread();
    std::string straySent();
    void sendSignal(int signal);

    // Reads whatever has arrived within `ms` (at least one look).
    void pump(int ms = 0);
    bool waitFor(const std::function<bool()>& condition, int timeoutMs = 10000);
    bool waitForSysopText(std::string_view cp437Text, int timeoutMs = 10000);
    bool waitForCallerText(std::string_view cp437Text, int timeoutMs = 10000);
    // True when the program ended in time; everything it sent has been read.
    bool waitExit(int timeoutMs = 10000);

    bool exited() const { return ended_; }
    int exitCode() const;       // -1 when it was killed by a signal or runs
    int exitSignal() const;     // 0 unless it was killed by a signal

    // The modes of the terminals as the program left them (the pty's slave
    // side stays open in the test, so they can be read after the end).
    termios sysopTerminalModes() const;
    termios callerTerminalModes() const;    // stdioPty only
    // Normal mode: canonical input with echo and signals, output processing.
    static bool isNormalMode(const termios& t);

    // CPU seconds (user + system) the program used; valid after waitExit.
    double cpuSeconds() const { return cpuSeconds_; }

private:
    void start();
    void reap(bool block);
    void drain(int fd, std::string& into, VtermScreen* screen, int replyFd, bool& open);

    DoorSpec spec_;
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = 0;
    double cpuSeconds_ = 0;

    int sysopMaster_ = -1, sysopSlave_ = -1;
    int callerLocal_ = -1, callerSlave_ = -1;   // our end; the pty's slave kept open
    int stdoutRead_ = -1, stderrRead_ = -1;
    int strayNear_ = -1, strayFar_ = -1;   // the program's end (also ours), the far end
    bool sysopOpen_ = false, callerOpen_ = false, stdoutOpen_ = false, stderrOpen_ = false;
    bool callerIsSocket_ = false;

    VtermScreen sysopScreen_;
    VtermScreen callerScreen_;
    std::string sysopOutput_, callerOutput_, stdout_, stderr_;
};

// What a terminal was sent, as text: escape sequences and blanks left out.
// The console draws by differences and moves the cursor over blanks, so a
// comparison leaves them out on both sides.
std::string withoutEscapesAndBlanks(std::string_view drawn);

// True when the sysop's terminal was sent `text` (UTF-8), compared as above.
bool sysopTerminalShows(const DoorProcess& door, std::string_view text);

// A scratch directory for one test, removed with everything in it at the end.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }
    void write(std::string_view name, std::string_view bytes) const;
    std::string read(std::string_view name) const;   // "" when missing
    bool exists(std::string_view name) const;
    // Copies a directory tree (the demo BBS) into this one.
    void copyFrom(const std::string& sourceDir) const;

private:
    std::string path_;
};
