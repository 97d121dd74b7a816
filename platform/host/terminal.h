// The sysop's terminal: the controlling terminal, or the device the setting
// DOOR_LOCAL names. It is put in raw mode while the program runs and back in
// its normal mode on every way out; the console draws its cells there and
// the bytes the sysop types become keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// What a terminal shows: text cells of 80 columns and up to 50 rows, a code
// page 437 byte and a PC attribute each (laid out as in video memory), the
// rows of the mode and the cursor (0-based screen coordinates).
constexpr int terminalColumns = 80;
constexpr int terminalMaxRows = 50;
constexpr std::size_t terminalImageBytes = std::size_t(terminalColumns) * terminalMaxRows * 2;
struct TerminalImage {
    std::uint8_t cells[terminalImageBytes] = {};
    int rows = 25;
    int cursorColumn = 0;
    int cursorRow = 0;
    bool cursorVisible = true;
};

// The bytes that turn a terminal showing `drawn` into one showing `next`:
// a band of rows that scrolled is moved by the terminal, then only the cells
// that differ are sent, glyphs as UTF-8 and colours as SGR, then the cursor. Without `drawn` the screen is cleared and every cell drawn. Cells
// beyond `width` columns or `height` rows of the terminal are left out.
std::string terminalRender(const TerminalImage* drawn, const TerminalImage& next, int width, int height);

// The SGR sequence for a PC attribute: foreground 0-15 (8-15 with the bright
// codes 90-97), background 0-7, blink.
std::string terminalAttributeSgr(std::uint8_t attr);

// Opens the terminal at `path` and puts it in raw mode. Refuses (false) what
// is not a terminal, and, with `refuseCallerLine`, a terminal that is the
// caller's line. Keys are read at every platform boundary from then on.
bool terminalOpen(const std::string& path, bool refuseCallerLine);
bool terminalActive();
int terminalFd();

// The terminal's size in cells (80 x 50 when it does not say).
void terminalSize(int& width, int& height);

// False until the screen has been drawn whole since the terminal was opened,
// resumed or resized; the console then draws everything again.
bool terminalScreenKnown();
void terminalSetScreenKnown();

// Writes all of `bytes`, normally in one write(). A terminal that has gone
// away is given up (false); the console runs headless from then on.
bool terminalWrite(std::string_view bytes);

// Reads what the sysop typed and decodes it into keys; a lone ESC is told
// apart from the start of a key sequence by a short wait for the rest.
// Runs at every platform boundary, but looks at the terminal at most once a
// millisecond unless terminalWantKeys() asked for the next look (a key check).
void terminalReadKeys();
void terminalWantKeys();

// What the restore writes after the normal mode is back (colours reset,
// cursor shown and placed below what was drawn). Kept short.
void terminalSetExitSequence(std::string_view bytes);

// Normal mode and the exit sequence; async-signal-safe, and does nothing when
// the terminal is not in raw mode.
void terminalRestore();

// After a restore that was not the end (another program has used the
// terminal): raw mode again, and the screen to be drawn whole.
void terminalResume();

// Restores and closes the terminal.
void terminalClose();
