// Signals of the host. SIGINT and SIGTERM ask for the end of the program and
// SIGHUP for a hang-up: their handlers only note the signal and wake a
// waiting poll through a pipe; the platform acts on them at its next
// boundary. SIGPIPE is ignored (a peer that went away is carrier loss). A
// fatal signal puts the terminal back through the restore hooks, then takes
// its previous action.
#pragma once

void hostInstallSignals();      // once, when the program starts
bool hostSignalsInstalled();

// The pending end request (SIGINT or SIGTERM), taken: its number, or 0.
int hostTakeEndSignal();
// A pending hang-up, taken.
bool hostTakeHangupSignal();

// The descriptor an idle wait polls so that a signal wakes it (-1 before
// the handlers are installed), and the reset after it woke.
int hostSignalWakeFd();
void hostDrainSignalWake();

// While a child program runs on the sysop's terminal, Ctrl-C and Ctrl-\ are
// the child's: the door ignores SIGINT and SIGQUIT until it is back.
void hostHoldInterrupts(bool hold);
// In a forked child just before exec: every signal back to its default.
void hostResetSignalsForChild();
