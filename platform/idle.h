// Waiting without spinning: the kit's key wait calls this on a pass that found
// nothing. It draws the local screen, then blocks until a byte arrives on the
// sysop's terminal or a caller's line, a signal comes, or the time is up.
#pragma once

// Returns at the latest after maxMs milliseconds (0 only polls).
void platformWaitForInput(int maxMs);
// A delay of ms milliseconds that does not look at input (dosDelay): what
// waits for the lines and the screen goes out first, and a signal meanwhile
// is acted on at the boundary that follows it.
void platformDelay(int ms);

// How many times platformWaitForInput woke up (for the bench scripts). When
// the setting DOOR_BENCH_REPORT names a file, runProgram writes the line
// "wakeups N" there at the end of the program.
long platformWakeups();
// The count back to 0 (a new run of the program in the same process).
void idleResetWakeups();
