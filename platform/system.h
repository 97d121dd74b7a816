// The program's run-time: the exit chain, halt and run-time errors, the
// command line, the environment and random numbers (running another program
// is platform/exec.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// --- Exit chain -------------------------------------------------------------
// A handler is a plain procedure. Whoever installs one keeps the previous value
// of exitProc and puts it back as its own last step; the run-time calls
// exitProc repeatedly (clearing it before each call) until it stays empty.
using ExitProc = void (*)();
extern ExitProc exitProc;

// The code the program will end with; halt and runError set it.
extern int exitCode;

// Ends the program: runs the exit chain, then unwinds to the program runner.
[[noreturn]] void halt(int code);

// Ends the program with a run-time error: runs the exit chain, writes the
// one-line report on the local console, and ends with exit code `number`.
// Numbers: 2 file not found, 3 path not found, 5 access denied, 100 read past
// end, 101 disk write error, 203 heap overflow.
[[noreturn]] void runError(int number);

// How the program is ending, for an exit handler that reports it: the
// run-time error it ends with (0 when none) and that error's text as the
// report gives it ("file not found"; "" for a number without one), and the
// signal that ended it ("SIGTERM", "SIGINT", "SIGHUP"; "" when none did).
int runErrorNumber();
std::string runErrorText(int number);
std::string endSignalName();
// Whether a signal (SIGINT, SIGTERM, SIGHUP) came once the program was
// ending. It no longer changes how the program ends, but a wait that is only
// for a reader's sake (the last message held on the caller's screen) stops.
bool signalWhileEnding();

// Runs `body` as the program: sets up the command line, the host (sysop's
// terminal, signals), runs the start-up of the platform units, calls body,
// and on every way out runs the exit chain and restores the terminal.
// Returns the exit code for main().
int runProgram(int argc, char** argv, void (*body)());

// --- Command line and environment --------------------------------------------
int paramCount();                       // number of parameters, program name excluded
std::string paramStr(int index);        // 1-based; "" when out of range; 0 is the program name
std::string getEnv(std::string_view name);  // "" when unset

// --- Code page 437 and UTF-8 ------------------------------------------------------
// For files that other programs read or write in UTF-8 (a log, a web page, a
// drop file of a newer kind): each byte's glyph as UTF-8, and the way back,
// where a character code page 437 lacks and a byte that is not UTF-8 each
// become "?".
std::string dosTextToUtf8(std::string_view text);
std::string utf8ToDosText(std::string_view text);

// --- Random numbers -------------------------------------------------------------
void randomize();                       // seeds from the time of day
std::uint32_t random(std::uint32_t bound);  // 0 .. bound-1; 0 when bound is 0

// --- The run-time's seams ---------------------------------------------------------
// For the program runner above and for a simulated host that runs pieces of
// a program in tests.
//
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
