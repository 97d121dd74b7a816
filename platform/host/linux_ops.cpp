/*
 * Supplies the Linux calls behind the table of host operations. Callers go through hostOps, a copy
 * that may be replaced, while hostLinuxOps keeps giving the unchanged original. Both the sleep and
 * the input wait watch the signal pipe and drain it after a wake, so that one signal does not cut
 * the next wait short too.
 */
#include "platform/host/linux_ops.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>

#include "platform/host/cp437.h"
#include "platform/host/hooks.h"
#include "platform/host/signals.h"
#include "platform/host/speaker.h"
#include "platform/host/terminal.h"

namespace {

std::int64_t linuxMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

std::int64_t linuxTimeOfDayMs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    // The fraction of the second is added last: 01:02:03.5 gives (62 * 60 + 3) * 1000 + 500 =
    // 3723500.
    return ((local.tm_hour * 60LL + local.tm_min) * 60 + local.tm_sec) * 1000 + now.tv_nsec / 1000000;
}

// In poll on the signal pipe alone, so that SIGTERM ends a long delay at
// once while input waits for the program to ask for it.
bool linuxSleep(int ms) {
    std::int64_t deadline = linuxMilliseconds() + std::max(ms, 0);
    for (;;) {
        // Counted afresh from a fixed deadline, so a poll that returns early cannot lengthen or
        // shorten the sleep.
        std::int64_t left = deadline - linuxMilliseconds();
        if (left <= 0) return false;
        pollfd wake{hostSignalWakeFd(), POLLIN, 0};
        // Without a pipe the count is 0, and poll is a plain timed sleep.
        int n = poll(&wake, wake.fd >= 0 ? 1 : 0, static_cast<int>(left));
        // A failed poll (-1, as with EINTR) also counts as a wake.
        if (n != 0) {
            hostDrainSignalWake();
            return true;
        }
    }
}

// The signal pipe is polled with the input, so that a signal ends the wait.
bool linuxWaitForInput(int maxMs) {
    bool woke = hostPollInput(hostSignalWakeFd(), maxMs);
    hostDrainSignalWake();
    hostBoundary();
    return woke;
}

int linuxPollFds(pollfd* fds, std::size_t count, int timeoutMs) { return ::poll(fds, count, timeoutMs); }

bool linuxEnv(std::string_view name, std::string& value) {
    const char* set = std::getenv(std::string(name).c_str());
    if (!set) return false;
    value = set;
    return true;
}

bool linuxSysopPresent() { return terminalActive(); }

bool linuxSysopTerminalAvailable() {
    // The open fails when the process has no controlling terminal; the descriptor serves only this
    // probe.
    int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    bool seen = ::isatty(fd) && !hostFdIsCallerLine(fd);
    ::close(fd);
    return seen;
}

bool linuxOpenSysopTerminal(bool refuseCallerLine) { return terminalOpen("/dev/tty", refuseCallerLine); }

void linuxWriteLog(std::string_view text) {
    std::string line = cp437TextToUtf8(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

// The recording's file is a setting, read when the first tone comes.
void linuxSpeakerTone(int frequencyHz, std::int64_t atMs) {
    if (!speakerStarted()) speakerStart(hostEnv("DOOR_SOUND_WAV"));
    speakerTone(frequencyHz, atMs);
}

void restoreAtExit() { hostRunRestoreHooks(); }

// abort runs no atexit handlers, so the hooks must run here first.
[[noreturn]] void restoreAndTerminate() {
    hostRunRestoreHooks();
    std::abort();
}

void linuxStartProgram() {
    // Keeps a repeated start from registering the exit handler twice; the signals and the
    // terminate handler are set each time.
    static bool atExitSet = false;
    hostInstallSignals();
    if (!atExitSet) std::atexit(restoreAtExit);
    atExitSet = true;
    std::set_terminate(restoreAndTerminate);
}

constexpr HostOps linuxOps = {
    .milliseconds = linuxMilliseconds,
    .timeOfDayMs = linuxTimeOfDayMs,
    .sleep = linuxSleep,
    .waitForInput = linuxWaitForInput,
    .pollFds = linuxPollFds,
    .env = linuxEnv,
    .speakerTone = linuxSpeakerTone,
    .speakerClose = speakerClose,
    .sysopPresent = linuxSysopPresent,
    .sysopTerminalAvailable = linuxSysopTerminalAvailable,
    .openSysopTerminal = linuxOpenSysopTerminal,
    .writeLog = linuxWriteLog,
    .startProgram = linuxStartProgram,
};
}  // namespace

// Constant-initialized, so static initializers in other files can already call through it.
HostOps hostOps = linuxOps;

const HostOps& hostLinuxOps() { return linuxOps; }
