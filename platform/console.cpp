#include "platform/console.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/idle.h"
#include "platform/pc/video_memory.h"

namespace {

constexpr std::uint8_t normalAttr = 0x07;
// During long output the screen is drawn at most this often.
constexpr std::int64_t drawIntervalMs = 30;
// How long a key wait blocks before it looks again.
constexpr int keyWaitMs = 1000;

int textMode = textModeCo80;
int windowLeft = 1, windowTop = 1, windowRight = consoleColumns, windowBottom = 25;
int cursorX = 1, cursorY = 1;   // screen coordinates, always inside the window
std::uint8_t textAttr = normalAttr;
bool directVideo = true;
// The start line of the cursor shape; its bit 5 hides the cursor. The shape
// itself is the terminal's own.
int cursorStart = 13;

bool neverDraw = false;         // DOOR_LOCAL=none
bool callKnown = false;         // consoleCallKnown has been told
bool stderrIsCallerLine = false;
bool everDrew = false;
std::vector<std::string> loggedLines;   // for standard error when nothing was drawn
std::string endReport;                  // for standard error at the very end
int exitHoldMs = 0;                     // the wait after what goes there
bool bellPending = false;
std::int64_t lastDrawMs = 0;
TerminalImage drawn;
bool drawnValid = false;
int drawnWidth = 0, drawnHeight = 0;

std::uint8_t* const screenCells = videoCells();
static_assert(terminalImageBytes == videoBytes, "the terminal shows video memory as it is laid out");

int windowWidth() { return windowRight - windowLeft + 1; }
int windowHeight() { return windowBottom - windowTop + 1; }

void lineFeed() {
    if (cursorY < windowBottom)
        ++cursorY;
    else
        videoScrollUp(windowLeft - 1, windowTop - 1, windowRight - 1, windowBottom - 1, textAttr);
}

void putByte(std::uint8_t c) {
    switch (c) {
    case '\r':
        cursorX = windowLeft;
        break;
    case '\n':
        lineFeed();
        break;
    case '\b':
        if (cursorX > windowLeft) --cursorX;
        break;
    case '\a':
        bellPending = terminalActive();
        break;
    default: {
        // The cursor is always inside the window, and the window inside the
        // screen: the cell is written without videoPut's checks.
        std::uint8_t* cell = screenCells + (std::size_t(cursorY - 1) * videoColumns + std::size_t(cursorX - 1)) * 2;
        cell[0] = c;
        cell[1] = textAttr;
        if (++cursorX > windowRight) {
            cursorX = windowLeft;
            lineFeed();
        }
        break;
    }
    }
}

// The bytes that act instead of showing a glyph: BEL, BS, LF and CR.
bool actsAsControl(std::uint8_t c) { return c <= '\r' && ((1u << c) & ((1u << '\a') | (1u << '\b') | (1u << '\n') | (1u << '\r'))); }

void resetScreen() {
    videoSetRows((textMode & textModeFont8x8) && (textMode & 0xFF) != textModeMono ? 50 : 25);
    windowLeft = 1;
    windowTop = 1;
    windowRight = consoleColumns;
    windowBottom = videoRows();
    cursorX = 1;
    cursorY = 1;
    textAttr = normalAttr;
    videoReset(normalAttr);
    // The BIOS's underline cursor for the font of the mode.
    cursorStart = videoRows() == 50 ? 6 : 13;
}

bool blankCell(std::uint8_t ch, std::uint8_t attr) {
    return (ch == ' ' || ch == 0 || ch == 255) && (attr & 0x70) == 0;
}

// Colours reset, cursor shown, and the cursor left below what was drawn (or
// at the home of a cleared screen), so the shell goes on from there.
void updateExitSequence(int height) {
    int last = 0;
    int rows = drawn.rows < height ? drawn.rows : height;
    for (int row = rows; row >= 1 && last == 0; --row)
        for (int column = 0; column < consoleColumns; ++column) {
            std::size_t at = (std::size_t(row - 1) * videoColumns + std::size_t(column)) * 2;
            if (!blankCell(drawn.cells[at], drawn.cells[at + 1])) {
                last = row;
                break;
            }
        }
    std::string sequence = "\x1b[0m\x1b[?25h";
    if (last == 0) {
        sequence += "\x1b[H";
    } else {
        // Written in normal mode, where output processing makes the LF a line end.
        sequence += "\x1b[" + std::to_string(last) + ";1H\n";
    }
    terminalSetExitSequence(sequence);
}

void drawSoon() {
    if (terminalActive() && hostMilliseconds() - lastDrawMs >= drawIntervalMs) consoleFlush();
}

void openTerminal(const std::string& path, bool refuseCallerLine) {
    drawnValid = false;
    if (!terminalOpen(path, refuseCallerLine)) return;
    lastDrawMs = 0;
}

void closeTerminal() {
    terminalClose();
    drawnValid = false;
}

}  // namespace

void consoleInit() {
    hostAddBeforeWaitHook([] {
        consoleFlush();
        return false;
    });
    closeTerminal();
    hostKeyChecksRestart();
    textMode = textModeCo80;
    resetScreen();
    directVideo = true;
    everDrew = false;
    loggedLines.clear();
    endReport.clear();
    exitHoldMs = 0;
    bellPending = false;
    neverDraw = false;
    callKnown = false;
    stderrIsCallerLine = false;
    std::string local = hostEnv("DOOR_LOCAL");
    if (local == "none") {
        neverDraw = true;
    } else if (!local.empty()) {
        openTerminal(local, false);
        if (!terminalActive()) hostWriteLog("DOOR_LOCAL: " + local + " is not a terminal that can be opened");
    }
}

int consoleTextMode() { return textMode; }

void consoleSetTextMode(int mode) {
    textMode = mode & (0xFF | textModeFont8x8);
    resetScreen();
}

int consoleRows() { return videoRows(); }

void consoleWindow(int left, int top, int right, int bottom) {
    if (left < 1 || top < 1 || right > consoleColumns || bottom > videoRows() || left > right || top > bottom) return;
    windowLeft = left;
    windowTop = top;
    windowRight = right;
    windowBottom = bottom;
    cursorX = left;
    cursorY = top;
}

int consoleWindowLeft() { return windowLeft; }
int consoleWindowTop() { return windowTop; }
int consoleWindowRight() { return windowRight; }
int consoleWindowBottom() { return windowBottom; }

void consoleGotoXY(int column, int row) {
    if (column < 1 || row < 1 || column > windowWidth() || row > windowHeight()) return;
    cursorX = windowLeft + column - 1;
    cursorY = windowTop + row - 1;
}

int consoleWhereX() { return cursorX - windowLeft + 1; }
int consoleWhereY() { return cursorY - windowTop + 1; }

void consoleTextColor(int color) {
    std::uint8_t c = std::uint8_t(color);
    if (c & 0xF0) c = (c & 0x0F) | 0x80;
    textAttr = (textAttr & 0x70) | c;
}

void consoleTextBackground(int color) { textAttr = std::uint8_t((textAttr & 0x8F) | ((color & 0x07) << 4)); }

std::uint8_t consoleTextAttr() { return textAttr; }
void consoleSetTextAttr(std::uint8_t attr) { textAttr = attr; }

void consoleWrite(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    std::size_t i = 0, n = text.size();
    while (i < n) {
        if (actsAsControl(bytes[i])) {
            putByte(bytes[i++]);
            continue;
        }
        // Glyphs up to the window's right edge go straight into the row.
        std::size_t end = std::min(n, i + std::size_t(windowRight - cursorX + 1));
        std::uint8_t* cell = screenCells + (std::size_t(cursorY - 1) * videoColumns + std::size_t(cursorX - 1)) * 2;
        std::size_t start = i;
        for (; i < end && !actsAsControl(bytes[i]); ++i, cell += 2) {
            cell[0] = bytes[i];
            cell[1] = textAttr;
        }
        cursorX += int(i - start);
        if (cursorX > windowRight) {
            cursorX = windowLeft;
            lineFeed();
        }
    }
    drawSoon();
}

void consoleWriteChar(char c) {
    putByte(std::uint8_t(c));
    drawSoon();
}

void consoleWriteLine(std::string_view text) {
    for (char c : text) putByte(std::uint8_t(c));
    putByte('\r');
    putByte('\n');
    drawSoon();
}

void consoleClearScreen() {
    videoFill(windowLeft - 1, windowTop - 1, windowRight - 1, windowBottom - 1, ' ', textAttr);
    cursorX = windowLeft;
    cursorY = windowTop;
}

void consoleClearEol() { videoFill(cursorX - 1, cursorY - 1, windowRight - 1, cursorY - 1, ' ', textAttr); }


void consoleSetDirectVideo(bool direct) { directVideo = direct; }
bool consoleDirectVideo() { return directVideo; }

void consoleSetCursorShape(int startLine, int /*endLine*/) { cursorStart = startLine & 0xFF; }

bool consoleCursorVisible() { return (cursorStart & 0x20) == 0; }

void consoleKeyCheck() {
    terminalWantKeys();
    hostKeyCheckBoundary();
}

bool consoleKeyWaiting() { return localKeyReady(); }

int consoleKeyChecksPass() { return hostKeyChecksPass(); }

bool consoleKeyPressed() {
    consoleKeyCheck();
    return localKeyReady();
}

char consoleReadKey() {
    // With no keyboard at all (no sysop's terminal), a prompt meant for the
    // sysop must not hold the node for ever: it reads Enter.
    while (!consoleKeyPressed()) {
        if (!hostSysopPresent()) return '\r';
        platformWaitForInput(keyWaitMs);
    }
    return char(localKeyPop());
}

std::string consoleReadLine(int maxLength) {
    if (maxLength > 255) maxLength = 255;
    std::string line;
    for (;;) {
        auto key = std::uint8_t(consoleReadKey());
        if (key == 0) {
            consoleReadKey();   // an extended key: its scan code has no place in a line
        } else if (key == '\r') {
            consoleWrite("\r\n");
            return line;
        } else if (key == '\b') {
            if (!line.empty()) {
                line.pop_back();
                consoleWrite("\b \b");
            }
        } else if (key >= ' ' && int(line.size()) < maxLength) {
            line += char(key);
            consoleWriteChar(char(key));
        }
    }
}

void consoleCallKnown(bool localCall) {
    callKnown = true;
    // The caller's line is known now; by the end it has been closed.
    if (!localCall) stderrIsCallerLine = hostFdIsCallerLine(2);
    if (neverDraw) return;
    if (terminalActive()) {
        if (!localCall && hostFdIsCallerLine(terminalFd())) closeTerminal();
        return;
    }
    drawnValid = false;
    if (hostOpenSysopTerminal(!localCall)) lastDrawMs = 0;
}

bool consoleHasViewer() {
    if (neverDraw) return false;
    if (hostSysopPresent()) return true;
    // Once the kind of call is known, a terminal that could be drawn on is open.
    if (callKnown) return false;
    return hostSysopTerminalAvailable();
}

void consoleFlush() {
    if (!terminalActive()) return;
    static TerminalImage next;
    const std::uint8_t* cells = videoCells();
    std::copy(cells, cells + videoBytes, next.cells);
    next.rows = videoRows();
    next.cursorColumn = cursorX - 1;
    next.cursorRow = cursorY - 1;
    next.cursorVisible = consoleCursorVisible();

    int width = 0, height = 0;
    terminalSize(width, height);
    bool whole = !drawnValid || !terminalScreenKnown() || width != drawnWidth || height != drawnHeight;
    std::string bytes = terminalRender(whole ? nullptr : &drawn, next, width, height);
    if (bellPending) bytes += '\a';
    bellPending = false;
    if (!bytes.empty() && !terminalWrite(bytes)) {
        drawnValid = false;
        return;
    }
    // Counted from the end of the write, so a slow terminal gets fewer,
    // larger draws instead of holding the program up.
    lastDrawMs = hostMilliseconds();
    if (bytes.empty()) return;
    everDrew = true;
    drawn = next;
    drawnValid = true;
    drawnWidth = width;
    drawnHeight = height;
    terminalSetScreenKnown();
    updateExitSequence(height);
}

void consoleLogLine(std::string_view text) {
    consoleWriteLine(text);
    std::string kept;
    for (char c : text) {
        if (c != '\a') kept += c;
    }
    if (!kept.empty()) loggedLines.push_back(kept);
}

void consoleEndReport(std::string_view line) { endReport = std::string(line); }

void consoleHoldMessage(int ms) {
    if (hostSysopPresent()) {
        platformDelay(ms);
        return;
    }
    exitHoldMs = std::max(exitHoldMs, ms);
}

void consoleAtExit() {
    consoleFlush();
    bool wrote = false;
    auto log = [&wrote](std::string_view text) {
        hostWriteLog(text);
        wrote = true;
    };
    // The local screen's text is the sysop's: never on the caller's line.
    if (!everDrew && !stderrIsCallerLine) {
        for (const std::string& text : loggedLines) log(text);
        for (int row = 1; row <= videoRows(); ++row) {
            std::string text = consoleRowText(row);
            if (text.empty() || std::find(loggedLines.begin(), loggedLines.end(), text) != loggedLines.end()) continue;
            log(text);
        }
    }
    closeTerminal();
    // Last, on a terminal that is back in its normal mode when standard
    // error is the sysop's terminal.
    if (!endReport.empty() && !stderrIsCallerLine) log(endReport);
    endReport.clear();
    // A message held for its reader stands this long where it went; a
    // signal (the caller hung up, the BBS ends the door) ends the wait.
    if (wrote && exitHoldMs > 0) {
        std::int64_t until = hostMilliseconds() + exitHoldMs;
        for (std::int64_t left = exitHoldMs; left > 0; left = until - hostMilliseconds()) {
            if (hostSleep(static_cast<int>(left))) break;
        }
    }
    exitHoldMs = 0;
}

std::uint8_t consoleCellChar(int column, int row) { return videoChar(column - 1, row - 1); }

std::uint8_t consoleCellAttr(int column, int row) { return videoAttr(column - 1, row - 1); }

std::string consoleRowText(int row) {
    if (row < 1 || row > videoMaxRows) return "";
    std::string text;
    for (int column = 1; column <= consoleColumns; ++column) text += char(consoleCellChar(column, row));
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
    return text;
}
