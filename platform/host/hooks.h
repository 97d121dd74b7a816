// How the layers above meet the host: boundary hooks (run whenever the kit
// calls into the platform), signal hooks (where a pending signal is acted
// on), restore hooks (run on every way out, a crash included), the wait set
// of descriptors that an idle wait blocks on, the caller's lines known to
// the host, and hang-ups. The host runs what the layers above registered
// here; it never calls them by name.
#pragma once

#include <cstdint>

// Boundary hooks: moving bytes between host lines and device models,
// delivering interrupts, reading the sysop's keyboard. Run in the order
// added; then the signal hooks run, outside them.
void hostAddBoundaryHook(void (*hook)());
void hostBoundary();
// Signal hooks: the upper layers look at the pending signals here
// (hostTakeEndSignal, hostTakeHangupSignal) and may end the program, which
// they could not from inside a boundary hook. Run in the order added.
void hostAddSignalHook(void (*hook)());
// The boundary of a key check, which the kit passes for every character it
// shows: the hooks and signals are looked at on every so many of them;
// waits and delays run hostBoundary itself.
void hostKeyCheckBoundary();
// The next key check looks at once (the console's start-up).
void hostKeyChecksRestart();
// The key checks that pass before the next one runs the hooks, counted off
// now: a caller that knows that nothing else runs meanwhile makes that many
// checks at once, and its next check is the one that looks.
int hostKeyChecksPass();

// Output-wait hooks: while a line waits for its peer to take output (the
// program not ending), run on every pass of the wait, at least every quarter
// second, with how long the peer has taken nothing and sent nothing. Like the
// signal hooks they may end the program. Run in the order added.
void hostAddOutputWaitHook(void (*hook)(std::int64_t stalledMs));
void hostRunOutputWaitHooks(std::int64_t stalledMs);

// Restore hooks: put a terminal back in its normal mode, give descriptors
// their flags back and the like. They run on every way out, a crash
// included, from fatal-signal handlers too, so they must be
// async-signal-safe (tcsetattr and fcntl are) and must never wait. Run last
// added first, and each at most once per way out.
void hostAddRestoreHook(void (*hook)());
void hostRunRestoreHooks();

// Flush hooks: what is queued for the lines goes out, waiting a little for
// a slow peer. Only an orderly end runs them (the end of the run, another
// program about to start), before the restore hooks, while the lines are
// still the program's; a crash goes straight to the restore. Run in the
// order added.
void hostAddFlushHook(void (*hook)());
void hostRunFlushHooks();

// Resume hooks: the way back after a restore that was not the end (a program
// started with execProgram has finished): raw mode again, the whole screen to
// be drawn anew. Run in the order added; afterwards the restore hooks may run
// again on the next way out.
void hostAddResumeHook(void (*hook)());
void hostRunResumeHooks();

// Arrivals: counts every way input reaches the program for it to find: a
// key on the local queue, bytes kept from a line, a hang-up, an interrupt
// handler run. A look for input that found nothing stands while the count
// has not moved.
extern std::uint32_t hostInputArrivals;
inline void hostNoteArrival() { ++hostInputArrivals; }

// Ready checks: a unit that holds input of its own (the key queue, a device
// model's receive queue) answers true while some is waiting, so that an idle
// wait polls instead of blocking.
void hostAddReadyCheck(bool (*check)());

// Before a wait that does not look at input (a delay): each unit hands on
// what it holds for the lines, as before any other wait. Run in the order added.
void hostAddPrepareWaitHook(void (*hook)());
void hostPrepareWait();

// Descriptors an idle wait blocks on, for reading.
void hostWatchFd(int fd);
void hostUnwatchFd(int fd);
// Blocks in poll() until a watched descriptor or alsoFd (when not -1) is
// readable, a signal interrupts it, or maxMs passes; at once when a local key
// or a ready check says input is waiting. True when something woke it.
bool hostPollInput(int alsoFd, int maxMs);

// Input that is waiting already: a local key, a ready check that says so, or
// a watched descriptor that is readable.
bool hostInputReady();

// Caller's lines: a line's descriptor is registered while it is open, so the
// console can tell whether the sysop's terminal is the caller's line.
void hostRegisterLineFd(int fd);
void hostUnregisterLineFd(int fd);
bool hostFdIsCallerLine(int fd);   // same open device or socket as a line

// Hang-up (SIGHUP): hostOfferHangup asks each hook in turn; one that owns a
// line whose carrier this means returns true and drops it. False when none
// did (a local call whose terminal went away).
void hostAddHangupHook(bool (*hook)());
bool hostOfferHangup();

// The program's exit chain has begun: a line stops waiting long for a
// peer that does not take its output.
void hostSetProgramEnding(bool ending);
bool hostProgramEnding();
