// The operations that a simulated machine gives in its own way: the clock,
// the waits, the environment, the speaker, the sysop at the console, the
// start of a real run. One table, Linux's unless another is installed.
#pragma once

#include <poll.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct HostOps {
    // A steady clock, in milliseconds.
    std::int64_t (*milliseconds)();
    // The local time of day, in milliseconds since midnight.
    std::int64_t (*timeOfDayMs)();
    // Sleeps up to ms without looking at input; true when a signal cut the
    // sleep short (it is pending then, for the next boundary).
    bool (*sleep)(int ms);
    // Blocks until input is waiting (a local key, a ready check that says
    // so, a watched descriptor), a signal comes or maxMs passes, then runs
    // hostBoundary. True when something woke it before the time was up.
    bool (*waitForInput)(int maxMs);
    // poll(2) on the descriptors, for a wait of the lines or the terminal
    // that has a time limit of its own; when it returns the clock has moved
    // on by the time waited (a simulated clock by the time asked, when
    // nothing came).
    int (*pollFds)(pollfd* fds, std::size_t count, int timeoutMs);
    // A setting of the environment; false when it is not set.
    bool (*env)(std::string_view name, std::string& value);
    // The speaker: a tone from a time of the steady clock on (0 Hz is
    // silence), and the end of the program at a time.
    void (*speakerTone)(int frequencyHz, std::int64_t atMs);
    void (*speakerClose)(std::int64_t atMs);
    // Somebody sits at the local console: keys can come and the screen is
    // seen. On Linux, while the sysop's terminal is open.
    bool (*sysopPresent)();
    // There is a controlling terminal that is not a caller's line, and
    // opens it as the sysop's terminal (refusing a caller's line when asked).
    bool (*sysopTerminalAvailable)();
    bool (*openSysopTerminal)(bool refuseCallerLine);
    // A line of the sysop's log (code page 437 text) on standard error.
    void (*writeLog)(std::string_view text);
    // The start of a run of the program as a process: signal handlers, and
    // the restore hooks on exit and on std::terminate.
    void (*startProgram)();
};

// The table in use, Linux's at first (linux_ops.h); hostInstall replaces it
// (a simulated host does, before anything runs).
extern HostOps hostOps;
void hostInstall(const HostOps& ops);

inline std::int64_t hostMilliseconds() { return hostOps.milliseconds(); }
inline std::int64_t hostTimeOfDayMs() { return hostOps.timeOfDayMs(); }
inline bool hostSleep(int ms) { return hostOps.sleep(ms); }
inline bool hostWaitForInput(int maxMs) { return hostOps.waitForInput(maxMs); }
inline int hostPollFds(pollfd* fds, std::size_t count, int timeoutMs) { return hostOps.pollFds(fds, count, timeoutMs); }
// The setting's value; "" when it is not set.
std::string hostEnv(std::string_view name);
inline void hostSpeakerTone(int frequencyHz, std::int64_t atMs) { hostOps.speakerTone(frequencyHz, atMs); }
inline void hostSpeakerClose(std::int64_t atMs) { hostOps.speakerClose(atMs); }
inline bool hostSysopPresent() { return hostOps.sysopPresent(); }
inline bool hostSysopTerminalAvailable() { return hostOps.sysopTerminalAvailable(); }
inline bool hostOpenSysopTerminal(bool refuseCallerLine) { return hostOps.openSysopTerminal(refuseCallerLine); }
inline void hostWriteLog(std::string_view text) { hostOps.writeLog(text); }
inline void hostStartProgram() { hostOps.startProgram(); }
