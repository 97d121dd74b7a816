// The simulated host for tests, behind the same host interface as Linux's:
// a headless console that counts as seen by a sysop, a scripted keyboard, a
// manual clock (delays and idle waits advance it at once), a recording
// speaker, a settable command line and environment. The host lines, the
// files and a terminal named by DOOR_LOCAL stay Linux's, so a test talks to
// COM1 over a socket pair. Tests install it once; testHostReset puts every
// platform unit back to its start values. The program's own schedule (key
// checks, line reads, the status refresh) runs unchanged on it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

void testHostInstall();
bool testHostActive();
void testHostReset();
// Back to Linux's host (a forked child that runs the program as it runs for real).
void testHostRemove();

// Keyboard: bytes typed as keys (each byte one key), extended keys as 0 + scan.
void testKeyboardType(std::string_view keys);
void testKeyboardExtended(std::uint8_t scanCode);
// Keys that become available once the manual clock reaches atMs
// (dosMilliseconds), for tests that need time to pass between keys.
void testKeyboardTypeAt(std::int64_t atMs, std::string_view keys);
std::size_t testKeyboardPending();

// Manual clock. Time of day and dosMilliseconds move together.
void testClockSet(int hour, int minute, int second, int hundredths = 0);
void testClockAdvance(std::int64_t ms);

// Called on every idle wait of the platform (after the clock has advanced),
// for tests that act while the program waits.
void testOnIdle(std::function<void()> hook);
// Called before every poll of the host's descriptors (the waits of the lines
// and the terminal, which have time limits of their own), for tests that act
// once the program waits on a descriptor: a caller who dials once a listening
// line waits for one.
void testBeforePoll(std::function<void()> hook);

// Speaker recorder: every change of the tone, with the manual clock's time.
struct SpeakerEvent {
    std::int64_t atMs;
    int frequencyHz;    // 0: silent
};
const std::vector<SpeakerEvent>& testSpeakerEvents();

// Command line (without the program name) and environment.
void testSetParams(const std::vector<std::string>& params);
void testSetEnv(std::string_view name, std::string_view value);

// Runs body; returns the exit code when it ended through halt or runError,
// or -1 when it returned normally. The exit chain has run in both halt cases.
int testRunUntilHalt(const std::function<void()>& body);

// The line of the last run-time error report ("" when none).
std::string testLastRunErrorReport();

// The idle wait gives up (halt with code 254) once the manual clock has run
// this far past the last reset with no input at all: a test that waits for a
// key that never comes fails instead of hanging.
constexpr std::int64_t testIdleLimitMs = 48LL * 3600 * 1000;
