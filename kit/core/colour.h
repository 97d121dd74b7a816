// Colours on both screens: ANSI SGR sequences to the caller, the console's
// colours locally.
#pragma once

#include <cstdint>

extern std::uint8_t currentForeground, currentBackground;
extern std::uint8_t defaultForeground, defaultBackground;
extern std::uint8_t localForeground, localBackground;

void colourInit();

void setForeground(int color);
void setBackground(int color);
void setLocalForeground(int color);
void setLocalBackground(int color);
