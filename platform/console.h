// The local console: an 80-column text screen of 25, 43 or 50 rows kept in
// video memory (code page 437 byte + attribute per cell), a window, a cursor,
// text colours, and the local keyboard. When the sysop has a terminal the
// cells are drawn there; otherwise the console runs headless.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

constexpr int consoleColumns = 80;
constexpr int consoleMaxRows = 50;

// Text modes, as the BIOS numbers them. font8x8 is or-ed onto co80 for the
// 43/50-line mode.
constexpr int textModeBw80 = 2;
constexpr int textModeCo80 = 3;
constexpr int textModeMono = 7;
constexpr int textModeFont8x8 = 256;

// Start-up of the unit: 25-row colour mode, full window, light grey on black,
// screen cleared, cursor home.
void consoleInit();

// Text mode.
int consoleTextMode();          // the current mode (co80, or co80 + font8x8)
void consoleSetTextMode(int mode);  // co80 + font8x8 gives 50 rows (a VGA)
int consoleRows();              // rows of the current mode: 25 or 50

// Window: 1-based, inclusive, in screen coordinates. Positions below are
// relative to the window.
void consoleWindow(int left, int top, int right, int bottom);
int consoleWindowLeft();
int consoleWindowTop();
int consoleWindowRight();
int consoleWindowBottom();

// Cursor, relative to the window, 1-based.
void consoleGotoXY(int column, int row);
int consoleWhereX();
int consoleWhereY();

// Colours. The attribute is background * 16 + foreground, + 128 for blink.
void consoleTextColor(int color);       // 0..15, + 128 for blink
void consoleTextBackground(int color);  // 0..7
std::uint8_t consoleTextAttr();
void consoleSetTextAttr(std::uint8_t attr);

// Output at the cursor in the current attribute: CR, LF, BS and BEL act,
// every other byte shows as its glyph; wraps at the window's right edge and
// scrolls the window at its bottom.
void consoleWrite(std::string_view text);
void consoleWriteChar(char c);
void consoleWriteLine(std::string_view text);  // text, then CR LF
void consoleClearScreen();      // clears the window, cursor to 1,1
void consoleClearEol();         // from the cursor to the window's right edge

// Direct video (the default) or output through the BIOS; both end in the
// same video memory here, the switch is kept for the kit's setting.
void consoleSetDirectVideo(bool direct);
bool consoleDirectVideo();

// Cursor shape as the BIOS sets it (start and end scan line; bit 5 of the
// start line hides the cursor).
void consoleSetCursorShape(int startLine, int endLine);
bool consoleCursorVisible();

// Local keyboard. An extended key reads as 0, then its scan code.
bool consoleKeyPressed();
// The two halves of consoleKeyPressed: the boundary of a key check (the
// terminal looked at, the hooks on every so many checks), and whether a
// key is waiting now.
void consoleKeyCheck();
bool consoleKeyWaiting();
// How many key checks from now would make no look at the keyboard or the
// lines, counted as made: until the next one that looks, nothing new can
// come unless something else runs in between.
int consoleKeyChecksPass();
char consoleReadKey();          // waits without spinning
// Reads a line with echo and backspace, ended by Enter (CR is echoed as a
// line end); at most maxLength characters are kept.
std::string consoleReadLine(int maxLength = 255);

// The kit says what kind of call this is as soon as it knows. Until then the
// cells are kept but drawn nowhere (unless DOOR_LOCAL names a terminal), so
// a caller on the controlling terminal sees nothing of the local screen. A
// local call draws on the sysop's terminal; a remote one draws there only
// when that terminal is not the caller's line. DOOR_LOCAL=none: headless.
// A console that never drew anything writes its non-blank rows to standard
// error at the end of the program, so early messages and run-time error
// reports are not lost (unless standard error is the caller's line). For a
// remote call, say so once the port is open, so the caller's line is known.
void consoleCallKnown(bool localCall);

// A message for the sysop's log as well as the screen (a start-up error, a
// lost carrier): shown like consoleWriteLine and kept, so that a console
// that never drew writes it to standard error at the end even when the exit
// handler has cleared the screen since.
void consoleLogLine(std::string_view text);

// A message on the screen that must be read before the program ends (a
// start-up error): when the screen is drawn on the sysop's terminal, waits
// `ms` now, with the message in sight. When nothing is drawn, the message
// only reaches standard error at the very end (see consoleAtExit), where a
// host may show it to the caller: then there is no wait now, and the end
// waits `ms` after writing it instead (cut short by a signal), so that it
// is not gone the moment it shows.
void consoleHoldMessage(int ms);

// The line that tells the BBS's log why the program ended: written on
// standard error at the very end, after any screen text that goes there,
// unless standard error is the caller's line. The last one given counts.
void consoleEndReport(std::string_view line);

// Whether anybody can see the local screen: it draws on the sysop's terminal
// now, or will once the kind of call is known (there is a terminal that is
// not a caller's line). False when it runs headless: DOOR_LOCAL=none, no
// terminal at all, or only the caller's. A simulated host's screen counts as
// seen unless DOOR_LOCAL=none.
bool consoleHasViewer();

// Draws what changed on the sysop's terminal now (the console does this on
// its own before every wait and delay and during long output).
void consoleFlush();

// Video memory cells, in screen coordinates (1-based), for tests and the
// screen save: character byte and attribute byte.
std::uint8_t consoleCellChar(int column, int row);
std::uint8_t consoleCellAttr(int column, int row);
// The text of a screen row, trailing blanks removed.
std::string consoleRowText(int row);

// The end of the program, on every way out (after the exit chain): draws
// what is left, writes the rows to standard error when nothing was ever
// drawn, and puts the sysop's terminal back in its normal mode.
void consoleAtExit();
