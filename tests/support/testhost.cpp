#include "support/testhost.h"

#include <algorithm>
#include <map>

#include "platform/console.h"
#include "platform/host/host.h"
#include "platform/host/linux_ops.h"
#include "platform/idle.h"
#include "platform/ports.h"
#include "platform/system.h"

namespace {

constexpr std::int64_t dayMs = 24LL * 3600 * 1000;

struct TimedKey {
    std::int64_t atMs;
    std::uint8_t key;
};

bool active = false;
std::int64_t nowMs = 0;         // the manual steady clock
std::int64_t dayOffsetMs = 0;   // time of day = nowMs + dayOffsetMs
std::int64_t lastInputMs = 0;   // for the idle limit
std::vector<TimedKey> timedKeys;    // ordered by time, typing order kept
std::function<void()> onIdle;
std::function<void()> beforePoll;
std::vector<SpeakerEvent> speakerEvents;
int currentTone = 0;
std::map<std::string, std::string, std::less<>> envOverrides;

void deliverDueKeys() {
    std::size_t due = 0;
    while (due < timedKeys.size() && timedKeys[due].atMs <= nowMs) {
        localKeyPush(timedKeys[due].key);
        ++due;
    }
    if (due > 0) {
        timedKeys.erase(timedKeys.begin(), timedKeys.begin() + static_cast<std::ptrdiff_t>(due));
        lastInputMs = nowMs;
    }
}

void testBoundaryHook() {
    if (active) deliverDueKeys();
}

void checkIdleLimit() {
    if (nowMs - lastInputMs > testIdleLimitMs) halt(254);
}

// --- The table of the simulated host ----------------------------------------------

std::int64_t testMilliseconds() { return nowMs; }

std::int64_t testTimeOfDayMs() { return (((nowMs + dayOffsetMs) % dayMs) + dayMs) % dayMs; }

bool testSleep(int ms) {
    if (ms > 0) nowMs += ms;
    deliverDueKeys();
    checkIdleLimit();
    return false;
}

// Input that is there already ends the wait at once; otherwise the clock
// moves on by the whole wait, or to the next scripted key if that comes first.
bool testWaitForInput(int maxMs) {
    hostBoundary();
    if (hostInputReady()) return true;
    std::int64_t step = std::max(maxMs, 1);
    if (!timedKeys.empty() && timedKeys.front().atMs < nowMs + step) {
        step = std::max<std::int64_t>(timedKeys.front().atMs - nowMs, 1);
    }
    nowMs += step;
    deliverDueKeys();
    if (onIdle) onIdle();
    checkIdleLimit();
    return false;
}

// The descriptors are Linux's: a real poll, after which the manual clock has
// moved on by the time asked when nothing came, so that a line's deadline
// runs out on it.
int testPollFds(pollfd* fds, std::size_t count, int timeoutMs) {
    if (beforePoll) beforePoll();
    int ready = ::poll(fds, count, timeoutMs);
    if (ready == 0 && timeoutMs > 0) nowMs += timeoutMs;
    return ready;
}

// A setting the test made, else the real environment.
bool testEnv(std::string_view name, std::string& value) {
    auto it = envOverrides.find(name);
    if (it == envOverrides.end()) return hostLinuxOps().env(name, value);
    value = it->second;
    return true;
}

void testSpeakerTone(int frequencyHz, std::int64_t atMs) {
    if (frequencyHz == 0 && currentTone == 0) return;
    currentTone = frequencyHz;
    speakerEvents.push_back({atMs, frequencyHz});
}

void testSpeakerClose(std::int64_t) {}

// The simulated sysop sits at a screen that the tests read, with no
// terminal to draw on; its log goes nowhere.
bool testSysopPresent() { return true; }
bool testSysopTerminalAvailable() { return false; }
bool testOpenSysopTerminal(bool) { return false; }
void testWriteLog(std::string_view) {}
void testStartProgram() {}

constexpr HostOps testOps = {
    .milliseconds = testMilliseconds,
    .timeOfDayMs = testTimeOfDayMs,
    .sleep = testSleep,
    .waitForInput = testWaitForInput,
    .pollFds = testPollFds,
    .env = testEnv,
    .speakerTone = testSpeakerTone,
    .speakerClose = testSpeakerClose,
    .sysopPresent = testSysopPresent,
    .sysopTerminalAvailable = testSysopTerminalAvailable,
    .openSysopTerminal = testOpenSysopTerminal,
    .writeLog = testWriteLog,
    .startProgram = testStartProgram,
};

}  // namespace

void testHostInstall() {
    active = true;
    hostInstall(testOps);
    hostAddBoundaryHook(testBoundaryHook);
}

bool testHostActive() { return active; }

void testHostRemove() {
    active = false;
    hostInstall(hostLinuxOps());
}

void testHostReset() {
    runtimeReset();
    runtimeSetParams("veltor", {});
    nowMs = 0;
    lastInputMs = 0;
    dayOffsetMs = 12LL * 3600 * 1000;
    timedKeys.clear();
    onIdle = nullptr;
    beforePoll = nullptr;
    speakerEvents.clear();
    currentTone = 0;
    envOverrides.clear();
    idleResetWakeups();
    localKeyClear();
    consoleInit();
    portsInit();
}

// --- Keyboard ---------------------------------------------------------------------

void testKeyboardType(std::string_view keys) {
    for (char c : keys) localKeyPush(static_cast<std::uint8_t>(c));
    lastInputMs = nowMs;
}

void testKeyboardExtended(std::uint8_t scanCode) {
    localKeyPushExtended(scanCode);
    lastInputMs = nowMs;
}

void testKeyboardTypeAt(std::int64_t atMs, std::string_view keys) {
    auto at = std::upper_bound(timedKeys.begin(), timedKeys.end(), atMs,
                               [](std::int64_t t, const TimedKey& k) { return t < k.atMs; });
    std::vector<TimedKey> added;
    for (char c : keys) added.push_back({atMs, static_cast<std::uint8_t>(c)});
    timedKeys.insert(at, added.begin(), added.end());
}

std::size_t testKeyboardPending() {
    // The queue tells only whether it holds a key: take them all and put them back.
    std::vector<std::uint8_t> queued;
    while (localKeyReady()) queued.push_back(localKeyPop());
    for (auto key : queued) localKeyPush(key);
    return queued.size() + timedKeys.size();
}

// --- Clock ---------------------------------------------------------------------------

void testClockSet(int hour, int minute, int second, int hundredths) {
    std::int64_t day = ((hour * 60LL + minute) * 60 + second) * 1000 + hundredths * 10LL;
    dayOffsetMs = day - nowMs;
}

void testClockAdvance(std::int64_t ms) {
    if (ms > 0) nowMs += ms;
}

void testOnIdle(std::function<void()> hook) { onIdle = std::move(hook); }

void testBeforePoll(std::function<void()> hook) { beforePoll = std::move(hook); }

// --- Speaker ------------------------------------------------------------------------------

const std::vector<SpeakerEvent>& testSpeakerEvents() { return speakerEvents; }

// --- Command line and environment -----------------------------------------------------

void testSetParams(const std::vector<std::string>& params) { runtimeSetParams("veltor", params); }

void testSetEnv(std::string_view name, std::string_view value) {
    envOverrides[std::string(name)] = std::string(value);
}

// --- Runs ----------------------------------------------------------------------------------

int testRunUntilHalt(const std::function<void()>& body) {
    runtimeBeginRun();
    return runtimeRunGuarded(body) ? exitCode : -1;
}

std::string testLastRunErrorReport() { return runtimeLastReport(); }
