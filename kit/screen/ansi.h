// The local ANSI interpreter: shows ANSI text on the local console. It knows
// a small subset of the sequences with limits of its own: cursor moves,
// positioning, save and restore, clear to end of line, colours (where "J"
// takes colours like "m" and the parameter 2 clears the window), tabs, form
// feeds, and ANSI music, which it hands to the player and waits for. It never
// sends anything to the caller.
#pragma once

#include <string_view>

#include "platform/shortstring.h"

struct AnsiState {
    bool inSequence = false;    // an ESC has been seen, the sequence is not finished
    bool afterEscape = false;   // the previous character was the ESC
    String sequenceText;        // what followed the ESC, "[" first; stops at 255
    bool bold = false;          // foreground from the bright colours
    bool blink = false;         // foreground blinks (attribute bit 128)
    int foregroundIndex = 0;    // ANSI number 0..7 of the current foreground
    int savedColumn = 0;        // position saved by "s"
    int savedRow = 0;
};

extern AnsiState ansiState;

// Writes "ANSI Driver installed." on the local console at start-up.
extern const bool announceAnsi;

// ANSI colour number 0..7 (black, red, green, yellow, blue, magenta, cyan,
// white) to PC colour.
extern const int ansiColors[8];
extern const int ansiBrightColors[8];

// Start-up of the unit: announces itself, resets the music player and the
// interpreter's state.
void ansiInit();
// Shows the text on the local console; a sequence may span several calls.
void ansiWrite(std::string_view text);
// Whether the byte ends a sequence.
bool ansiIsFinal(char ch);
