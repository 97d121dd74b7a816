// How the layers above meet the host, and the flow of one wait. The host
// runs what the layers above registered here; it never calls them by name.
//
// A boundary (hostBoundary: every wait and delay, and every 32nd key check
// through hostKeyCheckBoundary):
//   1. boundary hooks, in the order added:
//        the terminal (terminal.cpp): the sysop's keys read and decoded;
//        the ports (ports.cpp): the ports' service (below) once 4 ms have
//          passed, looked at on every 64th boundary, and pending interrupts
//          delivered;
//        a simulated host: its scripted keys that are due.
//   2. signal hooks, outside the boundary: the run-time (system.cpp) acts on
//      a pending SIGTERM, SIGINT or SIGHUP and may halt there.
// Before a wait (hostPrepareWait: a delay, an idle wait, a ready check):
//   before-wait hooks, in the order added, every one of them:
//        the console (console.cpp): the local screen drawn;
//        the ports (ports.cpp): the ports' service and interrupts delivered,
//          then the buffers of the lines and the models that hold nothing
//          given back; true when input came or a model holds some.
//   Any true, or a local key, and an idle wait only polls.
// The idle wait (platformWaitForInput, then hostPollInput, Linux's wait):
//   the before-wait hooks, then
//   poll() on the watched descriptors (the lines, the sysop's terminal) and
//   the signal pipe, then a boundary.
// The idle point of a spin loop (platformIdlePoint, ports.cpp): the ports'
//   service; a transmitter whose line took nothing of a full queue waited
//   for on the line, and the service again; interrupts delivered.
// Every way out: flush hooks at an orderly end (the models' queues to the
//   lines), then restore hooks (the lines' descriptors, the speaker, the
//   sysop's terminal), last added first; a crash runs the restore alone.
// Input that reaches the program moves hostInputArrivals (arrivals.h: the
// keyboard, the lines, an interrupt delivered), so that a key check that
// found nothing stands until something has come.
//
// Where a byte moves. A caller's bytes reach a line's buffer when the lines
// are read (linesPoll: the ports' service; and a line's own waits, for a
// byte or for room to write). Between a line and a model (the FOSSIL
// driver, the UARTs) each direction is one routine of the model:
//   at the ports' service (servePorts, ports.cpp): after the lines are read,
//     each model hands its queued output to its lines as far as they take it
//     now, and takes what they hold (the FOSSIL driver's look at the line for
//     each active port, each UART's receiver);
//   between services, only inside a call that needs it: the FOSSIL driver
//     looks at a line again for a status asked after the line or its queues
//     changed (lineChangeCount), and before every function that reads its
//     queue, so a status right after bytes came shows them; it hands on its
//     queue when a function needs room (01h waiting, 19h not) or the queue
//     gone (04h, 05h, 08h). A UART's receiver takes the line's next byte
//     when the program has read the last (and at its first touch); a full
//     transmitter is waited for at the idle point;
//   at an orderly end, the flush hooks: every queue to its line.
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

// Before-wait hooks: before any wait each unit hands on what it holds (for
// the lines, for the sysop's screen) and answers true while it holds input
// of its own that the program has not looked at (a device model's receive
// queue), so that an idle wait polls instead of blocking. All of them run,
// in the order added; true when one said so.
void hostAddBeforeWaitHook(bool (*hook)());
bool hostPrepareWait();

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
