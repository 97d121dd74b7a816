// Output to the caller and the local screen: every line the door shows goes
// to both sides through writeText and writeLine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern bool localAnsi;              // local output through the ANSI interpreter
extern std::uint16_t lineCounter;   // lines since the last pause
extern bool pagePauseOn;

void outputInit();

void writeText(std::string_view text);     // both sides, no line end
void writeLine(std::string_view text);     // both sides, line end, counts a line
void sendString(std::string_view text);    // caller only
void writeLocalLine(std::string_view text); // local screen only, line end (a message for the sysop)
void clearScreen();
void pagePause();

// The kit's text device: what is written to doorText reaches both sides
// through writeText; reading it reads the local keyboard. A text-file
// variable in the DOS manner: a 128-byte buffer and the device's routines.
enum class DoorTextMode : std::uint8_t { closed, output, input };
struct DoorTextFile {
    using Routine = void (*)(DoorTextFile&);
    DoorTextMode mode = DoorTextMode::closed;
    char buffer[128] = {};
    std::size_t bufferEnd = 0;      // bytes in the buffer
    std::size_t bufferPos = 0;      // next byte to read (input)
    bool lastWasReturn = false;     // input: the previous key was Enter
    Routine openRoutine = nullptr;
    Routine inOutRoutine = nullptr;
    Routine flushRoutine = nullptr;
    Routine closeRoutine = nullptr;
    std::string name;
};
extern DoorTextFile doorText;
void assignDoorText(DoorTextFile& file);
void doorTextRewrite(DoorTextFile& file);  // open for output
void doorTextReset(DoorTextFile& file);    // open for input
void doorTextWrite(DoorTextFile& file, std::string_view text);
void doorTextFlush(DoorTextFile& file);
// Reads one line from a file open for input (without its Enter).
std::string doorTextReadLine(DoorTextFile& file);
void doorTextClose(DoorTextFile& file);
