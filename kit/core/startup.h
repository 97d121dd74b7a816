// Bringing the kit up for a call and handing the line and the screen back.
#pragma once

#include <string>
#include <string_view>

#include "platform/shortstring.h"

extern String configFileName;
extern int startMode;
extern bool portReleaseFlag;

// The start-up of every unit of the kit, run once before doorStart: the
// port layer and its drivers, the local screen unit, and the kit's own
// state (output, colours, input, status line).
void kitInit();

void doorStart(std::string_view configFile);
void doorExit();

