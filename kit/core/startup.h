// Bringing the kit up for a call and handing the line and the screen back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/shortstring.h"

extern ShortString<60> doorTitle;
extern String configFileName;
extern int startMode;
extern std::uint8_t screenRows;
extern bool portReleaseFlag;

// The start-up of every unit of the kit, run once before doorStart: the
// port layer and its drivers, the local screen unit, and the kit's own
// state (output, colours, input, status line).
void kitInit();

void doorStart(std::string_view configFile);
void doorExit();

// Why this call ends, for the BBS's log ("stored a oneliner", "carrier lost",
// "time out", "inactivity", ...): the last reason given before the exit
// handler runs is the one reported. The exit handler writes it on standard
// error as "veltor: node N: " and the reason.
void doorSetEndReason(std::string_view reason);
// The reason the exit handler reports: a run-time error ("error 2 file not
// found") or a signal ("signal SIGTERM") that is ending the program, else
// the last reason given.
std::string doorEndReason();
