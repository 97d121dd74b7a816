// Output to the caller and the local screen: every line the door shows goes
// to both sides through writeText and writeLine.
#pragma once

#include <cstdint>
#include <string_view>

extern bool localAnsi;              // local output through the ANSI interpreter
extern std::uint16_t lineCounter;   // lines since the last pause
extern bool pagePauseOn;

void outputInit();

void writeText(std::string_view text);     // both sides, no line end
void writeLine(std::string_view text);     // both sides, line end, counts a line
void sendString(std::string_view text);    // caller only
void clearScreen();
void pagePause();

// The kit's text device: what is written to doorText reaches both sides
// through writeText; reading it reads the local keyboard.
struct DoorTextFile;
extern DoorTextFile doorText;
void assignDoorText(DoorTextFile& file);
void doorTextRewrite(DoorTextFile& file);  // open for output
void doorTextReset(DoorTextFile& file);    // open for input
void doorTextWrite(DoorTextFile& file, std::string_view text);
void doorTextFlush(DoorTextFile& file);
