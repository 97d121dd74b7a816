// Every end of a call leaves one line on standard error for the BBS's log,
// "veltor: node N: " and why it ended, and none on the caller's line.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/door_process.h"
#include "support/remote_door.h"

namespace {

// The lines of standard error that are end lines.
std::vector<std::string> endLines(const std::string& standardError) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < standardError.size()) {
        std::size_t end = standardError.find('\n', start);
        if (end == std::string::npos) end = standardError.size();
        std::string line = standardError.substr(start, end - start);
        if (line.starts_with("veltor: node ")) lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

void waitForPrompt(DoorProcess& door, bool remote) {
    bool seen = remote ? door.waitForCallerText("to abort and return to BBS.", 20000)
                       : door.waitForSysopText("to abort and return to BBS.", 20000);
    ASSERT_TRUE(seen) << door.sysopScreen().text();
}

struct EndCase {
    const char* line;                            // the end line expected
    int exitCode;
    bool remote;                                 // a DOOR.SYS call on a socket
    std::function<void(ScratchDir&)> prepare;    // changes to the BBS directory
    std::function<void(DoorProcess&)> end;       // what ends the call
    std::vector<std::string> args = {"1", "/N3"};
};

void nothing(ScratchDir&) {}

TEST(EndReasons, OneLineOnStandardErrorForEachKindOfEnd) {
    auto typed = [](const char* keys) {
        return [keys](DoorProcess& door) {
            waitForPrompt(door, false);
            door.typeSysop(keys);
        };
    };
    auto signalled = [](int sig) {
        return [sig](DoorProcess& door) {
            waitForPrompt(door, false);
            door.sendSignal(sig);
        };
    };
    // A signal in the goodbye pause, after the reason was given: the line
    // says the signal, as the exit code does, and the reason behind it.
    auto signalledInGoodbye = [](const char* keys, int sig) {
        return [keys, sig](DoorProcess& door) {
            waitForPrompt(door, false);
            door.typeSysop(keys);
            ASSERT_TRUE(door.waitForSysopText("Back to")) << door.sysopScreen().text();
            door.sendSignal(sig);
        };
    };
    auto config = [](const char* text) {
        return [text](ScratchDir& dir) { dir.write("VELTOR.CFG", text); };
    };
    const EndCase cases[] = {
        {"veltor: node 3: stored a oneliner", 0, false, nothing, typed("a line\r")},
        {"veltor: node 3: aborted", 0, false, nothing, typed("\r")},
        {"veltor: node 3: signal SIGTERM", 143, false, nothing, signalled(SIGTERM)},
        {"veltor: node 3: signal SIGINT", 130, false, nothing, signalled(SIGINT)},
        {"veltor: node 3: signal SIGHUP", 0, false, nothing, signalled(SIGHUP)},
        {"veltor: node 3: signal SIGTERM (a oneliner was stored)", 143, false, nothing,
         signalledInGoodbye("a line\r", SIGTERM)},
        {"veltor: node 3: signal SIGINT (the caller aborted)", 130, false, nothing, signalledInGoodbye("\r", SIGINT)},
        {"veltor: node 3: signal SIGHUP (a oneliner was stored)", 0, false, nothing,
         signalledInGoodbye("a line\r", SIGHUP)},
        {"veltor: node 3: time out", 0, false, config("BBSTYPE SYSOP\r\nMAXTIME 0\r\n"),
         [](DoorProcess&) {}},
        {"veltor: node 3: error 2 file not found", 2, false,
         [](ScratchDir& dir) { std::filesystem::remove(dir.file("DATA/VELTOR.dat")); },
         [](DoorProcess&) {}},
        // The configuration is read before the command line: node 1 still.
        {"veltor: node 1: ERROR: VELTOR.CFG, not found!", 0, false,
         [](ScratchDir& dir) { std::filesystem::remove(dir.file("VELTOR.CFG")); },
         [](DoorProcess&) {}},
        {"veltor: node 3: ERROR: Can't read system file DOOR.SYS", 0, false,
         config("BBSTYPE DOORSYS\r\n"), [](DoorProcess&) {}},
        {"veltor: node 3: carrier lost", 0, true, nothing,
         [](DoorProcess& door) {
             waitForPrompt(door, true);
             door.hangUpCaller();
         }},
        // The port has no line from the start: the end line says why.
        {"veltor: node 3: ERROR: COM5 is not a port: the door has COM1 to COM4 (FORCECOM 5 in VELTOR.CFG).", 0, true,
         config("BBSTYPE DOORSYS\r\nFORCECOM 5\r\n"), [](DoorProcess&) {}},
        {"veltor: node 3: help shown", 0, false, nothing,
         [](DoorProcess& door) {
             ASSERT_TRUE(door.waitForSysopText("- Press [Enter] -")) << door.sysopScreen().text();
             door.typeSysop("\r");
         },
         {"/?", "/N3"}},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.line);
        ScratchDir dir;
        dir.copyFrom(VELTOR_SOURCE_DIR "/demo");
        DoorSpec s;
        s.directory = dir.path();
        s.args = c.args;
        s.captureStderr = true;
        if (c.remote) {
            dir.write("VELTOR.CFG", "BBSTYPE DOORSYS\r\n");
            dir.write("DOOR.SYS", remoteDoorSys());
            s.caller = CallerLine::stdioSocket;
        }
        c.prepare(dir);
        DoorProcess door(s);
        c.end(door);
        ASSERT_TRUE(door.waitExit(20000));
        EXPECT_EQ(door.exitCode(), c.exitCode);
        EXPECT_EQ(endLines(door.standardError()), std::vector<std::string>{c.line}) << door.standardError();
        // The end line comes last, after whatever else the log was given.
        EXPECT_TRUE(door.standardError().ends_with(std::string(c.line) + "\n")) << door.standardError();
        EXPECT_EQ(door.callerOutput().find("veltor: node"), std::string::npos);
    }
}

TEST(EndReasons, NoEndLineWhenStandardErrorIsTheCallersLine) {
    // Hosts that start a door on a pty of their own give it that pty as
    // standard error too: the caller must not read the sysop's log.
    ScratchDir dir;
    dir.copyFrom(VELTOR_SOURCE_DIR "/demo");
    dir.write("VELTOR.CFG", "BBSTYPE DOORSYS\r\n");
    dir.write("DOOR.SYS", remoteDoorSys());
    DoorSpec s;
    s.directory = dir.path();
    s.args = {"1"};
    s.caller = CallerLine::stdioSocket;
    s.stderrOnCallerLine = true;
    DoorProcess door(s);
    waitForPrompt(door, true);
    door.sendCaller("\r");
    ASSERT_TRUE(door.waitExit(20000));
    EXPECT_EQ(door.exitCode(), 0);
    EXPECT_EQ(door.callerOutput().find("veltor: node"), std::string::npos);
    EXPECT_EQ(door.sysopOutput().find("veltor: node"), std::string::npos);
}

}  // namespace
