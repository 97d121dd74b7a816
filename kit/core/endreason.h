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
// Forgets the reason given, for a new start of the kit.
void doorClearEndReason();
