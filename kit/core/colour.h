// Colours on both screens: ANSI SGR sequences to the caller, the console's
// colours locally.
#pragma once

#include <cstdint>
#include <string>

extern std::uint8_t currentForeground, currentBackground;
extern std::uint8_t defaultForeground, defaultBackground;
extern std::uint8_t localForeground, localBackground;

void colourInit();

// The ANSI sequence that sets a PC colour, as the caller receives it; ""
// for a colour without one (outside 0 to 15). Backgrounds 8 to 15 give 0 to 7.
std::string ansiForegroundSequence(int color);
std::string ansiBackgroundSequence(int color);

void setForeground(int color);
void setBackground(int color);
void setLocalForeground(int color);
void setLocalBackground(int color);
