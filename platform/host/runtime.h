// The run-time's seams inside the platform: how a program is run so that
// halt and runError can end it, and the test host's clock, speaker, waits and
// environment as the DOS services and the idle wait see them.
// Only platform/ includes this header.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Runs body; true when it ended through halt or runError (the exit chain has
// run and exitCode holds the code), false when it returned on its own.
bool runtimeRunGuarded(const std::function<void()>& body);
// Ends the program with `code` because of a signal (SIGINT, SIGTERM, or
// a SIGHUP that no line claimed), so that endSignalName() can tell.
[[noreturn]] void runtimeHaltBySignal(int signalNumber, int code);
// A new run begins: halt runs the exit chain again.
void runtimeBeginRun();
// True from the moment the exit chain starts: signals no longer end the
// program then, it is ending already.
bool runtimeEnding();
// Empties the exit chain and forgets the last run-time error.
void runtimeReset();
void runtimeSetParams(std::string_view programName, const std::vector<std::string>& params);
std::string runtimeLastReport();
// The report line of a run-time error, "Runtime error 2: file not found".
std::string runtimeErrorReport(int number);

// Input that is waiting already: a local key, a ready check that says so, or
// a watched descriptor that is readable.
bool hostInputReady();
// The idle wait's count of wake-ups back to 0.
void idleResetWakeups();

// The test host, while testHostActive().
std::int64_t testHostMilliseconds();
std::int64_t testHostTimeOfDayMs();    // milliseconds since midnight
void testHostDelay(int ms);
void testHostSound(int frequencyHz);   // 0: silent
void testHostWait(int maxMs);
bool testHostEnv(std::string_view name, std::string& value);
