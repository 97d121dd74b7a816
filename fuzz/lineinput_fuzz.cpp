// The line editor fed any keys from both sides: the caller's line (a socket
// behind COM1, through the FOSSIL or the UART driver) and the sysop's
// keyboard (extended keys included), the two interleaved in time. Enter
// follows the last key, so the editor must come back: with a line no longer
// than its maximum that holds no Enter, backspace or ";", or through an
// orderly end of the call (time up, carrier lost). A wait that runs into the
// test host's limit on time without input is a hang.
//
// Input: maxLen, a byte of settings, then runs of keys, each a byte (bit 4
// the side, the low four bits the run's length - 1) and that many keys.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "kit/comm/port.h"
#include "kit/core/colour.h"
#include "kit/core/input.h"
#include "kit/core/output.h"
#include "kit/core/startup.h"
#include "kit/core/status.h"
#include "kit/screen/ansi.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "support/caller_endpoint.h"

namespace {

constexpr std::int64_t runSpacingMs = 1000;

struct CallerRun {
    std::int64_t atMs;
    std::string keys;
};

CallerEndpoint* caller = nullptr;
std::vector<CallerRun> callerRuns;
std::size_t callerSent = 0;
std::int64_t hangUpAtMs = -1;   // -1: the caller stays

// While the editor waits, the caller's runs that are due reach the line.
void callerTypes() {
    while (callerSent < callerRuns.size() && callerRuns[callerSent].atMs <= dosMilliseconds()) {
        if (!caller->send(callerRuns[callerSent].keys)) std::abort();
        ++callerSent;
    }
    if (hangUpAtMs >= 0 && dosMilliseconds() >= hangUpAtMs) {
        caller->hangUp();
        hangUpAtMs = -1;
    }
}

void startKit(bool remote, bool internalDriver, bool ansi, bool statusLine, const std::string& lineSetting) {
    kitInit();
    ansiInit();
    doorInfoSetDefaults();
    doorInfo.nodeNumber = 1;
    doorInfo.localMode = !remote;
    doorInfo.ansiMode = ansi;
    doorInfo.graphicsMode = ansi ? 3 : 0;
    doorInfo.timeLeft = 60;
    doorInfo.statusLineOn = statusLine;
    screenRows = 25;
    consoleClearScreen();
    consoleWindow(1, 1, 80, 24);
    setLocalForeground(7);
    setLocalBackground(0);
    recordStartTime();
    if (remote) {
        testSetEnv("DOOR_COM1", lineSetting);
        doorInfo.comPort = 1;
        if (internalDriver) selectInternalDriver();
        else selectFossil();
        // As start-up opens it: the speed also raises OUT2, which lets the
        // UART's interrupts through.
        openPort(1);
        if (!portOpened) std::abort();
        setSpeed(38400);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    int maxLen = data[0];
    std::uint8_t settings = data[1];
    bool remote = settings & 1;
    bool internalDriver = settings & 2;
    bool showField = settings & 4;
    bool ansi = settings & 8;
    bool statusLine = settings & 16;
    bool hangUp = remote && (settings & 32);   // instead of Enter, the caller hangs up

    // The caller reads everything the door sends, as it comes, so the door's
    // output never waits on a full socket.
    CallerEndpoint endpoint;
    if (!endpoint.made()) std::abort();
    endpoint.readInBackground();
    caller = &endpoint;
    callerRuns.clear();
    callerSent = 0;

    testHostReset();
    startKit(remote, internalDriver, ansi, statusLine, endpoint.setting());

    std::int64_t at = 0;
    for (std::size_t i = 2; i < size;) {
        std::uint8_t head = data[i++];
        std::size_t n = std::min<std::size_t>((head & 15) + 1, size - i);
        std::string keys(reinterpret_cast<const char*>(data + i), n);
        i += n;
        at += runSpacingMs;
        // A local call never reads the line: every key is the sysop's then.
        if (remote && (head & 16)) callerRuns.push_back({at, keys});
        else testKeyboardTypeAt(at, keys);
    }
    // Enter three times: an ESC "[" and a digit left open take up two.
    at += runSpacingMs;
    hangUpAtMs = hangUp ? at : -1;
    if (!hangUp) testKeyboardTypeAt(at, "\r\r\r");
    testOnIdle(callerTypes);
    callerTypes();

    String text;
    int exitCode = testRunUntilHalt([&] { lineInput(text, maxLen, showField); });
    if (exitCode == -1) {
        if (text.size() > static_cast<std::size_t>(maxLen)) std::abort();
        if (text.view().find_first_of("\r\b;") != std::string_view::npos) std::abort();
    } else if (exitCode != 0) {
        std::abort();
    }

    if (remote) closePort();
    testOnIdle(nullptr);
    caller = nullptr;
    return 0;
}
