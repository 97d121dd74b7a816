// Why this call ends, for the BBS's log ("stored a oneliner", "carrier lost",
// "time out", "inactivity", ...): the last reason given before the exit
// handler runs is the one reported. The exit handler writes it on standard
// error as "veltor: node N: " and the reason.
#pragma once

#include <string>
#include <string_view>

void doorSetEndReason(std::string_view reason);
// The reason the exit handler reports: a run-time error ("error 2 file not
// found") or a signal ("signal SIGTERM") that is ending the program, else
// the last reason given.
std::string doorEndReason();
// Forgets the reason given (and a held message), for a new start of the kit.
void doorClearEndReason();

// The caller's last words (an error, "*** Inactive too long ...", a time
// out) were just written: the exit handler keeps the line, and with it the
// caller's screen, for lastMessageHoldMs more before it gives the line
// back, since a BBS may clear the screen the moment the door ends. A
// hang-up ends the wait.
constexpr int lastMessageHoldMs = 2000;
void doorHoldLastMessage();
bool doorLastMessageHeld();
