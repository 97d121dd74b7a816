#include "platform/host/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/host/cp437.h"
#include "platform/host/hooks.h"
#include "platform/host/keyboard.h"
#include "platform/host/ops.h"

namespace {

// --- Drawing ----------------------------------------------------------------

// PC colour number to ANSI colour number.
constexpr int ansiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void appendNumber(std::string& out, int n) { out += std::to_string(n); }

void appendMove(std::string& out, int column, int row) {
    out += "\x1b[";
    appendNumber(out, row + 1);
    out += ';';
    appendNumber(out, column + 1);
    out += 'H';
}

std::size_t cellOffset(int column, int row) { return (std::size_t(row) * terminalColumns + std::size_t(column)) * 2; }

bool sameRow(const std::uint8_t* a, int rowA, const std::uint8_t* b, int rowB, int columns) {
    return std::memcmp(a + cellOffset(0, rowA), b + cellOffset(0, rowB), std::size_t(columns) * 2) == 0;
}

// A band of whole rows (0-based, inclusive) that moved up by `lines`.
struct Scroll {
    int top = 0, bottom = -1, lines = 0;
};

// The scroll that saves drawing the most rows, when it saves at least two:
// text going up the window is then moved by the terminal, not sent again.
Scroll findScroll(const std::uint8_t* drawn, const std::uint8_t* next, int rows, int columns) {
    int changed = 0;
    for (int row = 0; row < rows; ++row) changed += !sameRow(next, row, drawn, row, columns);
    Scroll best;
    if (changed < 2) return best;
    int bestGain = 1;
    for (int lines = 1; lines < rows; ++lines) {
        int runStart = -1, gain = 0;
        for (int row = 0; row <= rows - lines; ++row) {
            bool match = row < rows - lines && sameRow(next, row, drawn, row + lines, columns);
            if (match) {
                if (runStart < 0) {
                    runStart = row;
                    gain = 0;
                }
                if (!sameRow(next, row, drawn, row, columns)) ++gain;
            } else if (runStart >= 0) {
                if (gain > bestGain) {
                    bestGain = gain;
                    best = {runStart, row - 1 + lines, lines};
                }
                runStart = -1;
            }
        }
    }
    return best;
}

// Line feeds at the bottom of a scrolling region move the band up; the
// region is set back to the whole screen afterwards.
void appendScroll(std::string& out, const Scroll& scroll) {
    out += "\x1b[";
    appendNumber(out, scroll.top + 1);
    out += ';';
    appendNumber(out, scroll.bottom + 1);
    out += 'r';
    appendMove(out, 0, scroll.bottom);
    out.append(std::size_t(scroll.lines), '\n');
    out += "\x1b[r";
}

// --- The open terminal ------------------------------------------------------

int fd = -1;
struct termios savedMode;
volatile std::sig_atomic_t rawActive = 0;
bool screenKnown = false;
int knownWidth = 0, knownHeight = 0;
bool hooksAdded = false;

// The exit sequence, read by the restore from a signal handler: written into
// the spare buffer, then published by switching the index.
constexpr std::size_t exitSequenceMax = 64;
char exitSequences[2][exitSequenceMax];
std::size_t exitLengths[2] = {0, 0};
std::atomic<int> exitIndex{0};

constexpr char defaultExit[] = "\x1b[0m\x1b[?25h";
// How long the rest of a key sequence may take to follow its ESC.
constexpr int escapeWaitMs = 40;
// Boundaries come by the thousand during serial output; the terminal is
// looked at no more often than this unless a key check asks for it.
constexpr std::int64_t keyLookIntervalMs = 1;
std::int64_t lastKeyLookMs = 0;
bool keyLookWanted = true;

void setExitSequence(std::string_view bytes) {
    int spare = 1 - exitIndex.load();
    std::size_t n = bytes.size() < exitSequenceMax ? bytes.size() : exitSequenceMax;
    std::memcpy(exitSequences[spare], bytes.data(), n);
    exitLengths[spare] = n;
    exitIndex.store(spare);
}

// write() until done; only async-signal-safe calls.
bool writeAll(int to, const char* bytes, std::size_t length) {
    while (length > 0) {
        ssize_t n = ::write(to, bytes, length);
        if (n > 0) {
            bytes += n;
            length -= std::size_t(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            struct pollfd p = {to, POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else {
            return false;
        }
    }
    return true;
}

void enterRawMode() {
    struct termios raw = savedMode;
    raw.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    raw.c_oflag &= ~tcflag_t(OPOST);
    raw.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~tcflag_t(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (::tcsetattr(fd, TCSANOW, &raw) == 0) rawActive = 1;
}

// The terminal has gone (hang-up, end of file, an error): stop using it.
void giveUp() {
    if (fd < 0) return;
    hostUnwatchFd(fd);
    rawActive = 0;
    ::close(fd);
    fd = -1;
    screenKnown = false;
}

void restoreHook() { terminalRestore(); }

}  // namespace

std::string terminalAttributeSgr(std::uint8_t attr) {
    int fg = attr & 0x0F;
    int bg = (attr >> 4) & 0x07;
    std::string out = "\x1b[0;";
    appendNumber(out, fg < 8 ? 30 + ansiOfPc[fg] : 90 + ansiOfPc[fg - 8]);
    out += ';';
    appendNumber(out, 40 + ansiOfPc[bg]);
    if (attr & 0x80) out += ";5";
    out += 'm';
    return out;
}

std::string terminalRender(const TerminalImage* drawn, const TerminalImage& next, int width, int height) {
    std::string out;
    int columns = width < terminalColumns ? width : terminalColumns;
    int rows = height < next.rows ? height : next.rows;
    if (drawn && drawn->rows != next.rows) drawn = nullptr;
    if (!drawn) out += "\x1b[0m\x1b[H\x1b[2J";

    // What the terminal shows before the cells are drawn: the last image,
    // moved when a band of rows scrolled; rows scrolled in are not known.
    static std::uint8_t shown[terminalImageBytes];
    bool rowUnknown[terminalMaxRows] = {};
    const std::uint8_t* known = drawn ? drawn->cells : nullptr;
    if (drawn) {
        Scroll scroll = findScroll(drawn->cells, next.cells, rows, columns);
        if (scroll.lines > 0) {
            appendScroll(out, scroll);
            std::memcpy(shown, drawn->cells, terminalImageBytes);
            for (int row = scroll.top; row <= scroll.bottom - scroll.lines; ++row)
                std::memcpy(shown + cellOffset(0, row), drawn->cells + cellOffset(0, row + scroll.lines), terminalColumns * 2);
            for (int row = scroll.bottom - scroll.lines + 1; row <= scroll.bottom; ++row) rowUnknown[row] = true;
            known = shown;
        }
    }

    int atColumn = -1, atRow = -1;   // where the terminal's cursor is; -1 unknown
    int pen = -1;                    // the terminal's current attribute; -1 unknown
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            std::size_t at = cellOffset(column, row);
            std::uint8_t ch = next.cells[at], attr = next.cells[at + 1];
            if (known && !rowUnknown[row] && known[at] == ch && known[at + 1] == attr) continue;
            if (atColumn != column || atRow != row) appendMove(out, column, row);
            if (pen != attr) {
                out += terminalAttributeSgr(attr);
                pen = attr;
            }
            out += cp437Utf8(ch);
            // After the last column the terminal's position is its own affair.
            atColumn = column + 1 < columns ? column + 1 : -1;
            atRow = row;
        }
    }

    bool cursorInside = next.cursorColumn >= 0 && next.cursorColumn < columns && next.cursorRow >= 0 &&
                        next.cursorRow < rows;
    bool moved = !drawn || drawn->cursorColumn != next.cursorColumn || drawn->cursorRow != next.cursorRow;
    if (cursorInside && (moved || !out.empty()) && (atColumn != next.cursorColumn || atRow != next.cursorRow))
        appendMove(out, next.cursorColumn, next.cursorRow);
    if (!drawn || drawn->cursorVisible != next.cursorVisible) out += next.cursorVisible ? "\x1b[?25h" : "\x1b[?25l";
    return out;
}

bool terminalOpen(const std::string& path, bool refuseCallerLine) {
    terminalClose();
    int opened = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (opened < 0) return false;
    struct termios mode;
    if (!::isatty(opened) || ::tcgetattr(opened, &mode) != 0 || (refuseCallerLine && hostFdIsCallerLine(opened))) {
        ::close(opened);
        return false;
    }
    if (!hooksAdded) {
        hooksAdded = true;
        hostAddRestoreHook(restoreHook);
        hostAddBoundaryHook(terminalReadKeys);
        hostAddResumeHook(terminalResume);
    }
    fd = opened;
    savedMode = mode;
    setExitSequence(defaultExit);
    enterRawMode();
    screenKnown = false;
    hostWatchFd(fd);
    return true;
}

bool terminalActive() { return fd >= 0; }

int terminalFd() { return fd; }

void terminalSize(int& width, int& height) {
    width = terminalColumns;
    height = terminalMaxRows;
    struct winsize size;
    if (fd >= 0 && ::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        width = size.ws_col;
        height = size.ws_row;
    }
    if (width != knownWidth || height != knownHeight) {
        knownWidth = width;
        knownHeight = height;
        screenKnown = false;
    }
}

bool terminalScreenKnown() { return screenKnown; }

void terminalSetScreenKnown() { screenKnown = true; }

bool terminalWrite(std::string_view bytes) {
    if (fd < 0) return false;
    if (writeAll(fd, bytes.data(), bytes.size())) return true;
    giveUp();
    return false;
}

void terminalWantKeys() { keyLookWanted = true; }

void terminalReadKeys() {
    if (fd < 0) return;
    std::int64_t now = hostMilliseconds();
    if (!keyLookWanted && !decodeKeysPending() && now - lastKeyLookMs < keyLookIntervalMs) return;
    keyLookWanted = false;
    lastKeyLookMs = now;
    // A bounded number of reads, so a flood of input cannot hold the program here.
    for (int reads = 0; fd >= 0 && reads < 16; ++reads) {
        struct pollfd p = {fd, POLLIN, 0};
        int ready = hostPollFds(&p, 1, decodeKeysPending() ? escapeWaitMs : 0);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (ready == 0) {
            if (decodeKeysPending()) decodeKeysTimeout();
            return;
        }
        if (!(p.revents & POLLIN)) {
            giveUp();
            return;
        }
        char buffer[256];
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) {
            giveUp();
            return;
        }
        decodeTerminalKeys(std::string_view(buffer, std::size_t(n)));
        if (!decodeKeysPending() && std::size_t(n) < sizeof buffer) return;
    }
}

void terminalSetExitSequence(std::string_view bytes) { setExitSequence(bytes); }

void terminalRestore() {
    if (!rawActive || fd < 0) return;
    rawActive = 0;
    ::tcsetattr(fd, TCSANOW, &savedMode);
    int index = exitIndex.load();
    writeAll(fd, exitSequences[index], exitLengths[index]);
}

void terminalResume() {
    if (fd < 0 || rawActive) return;
    setExitSequence(defaultExit);
    enterRawMode();
    screenKnown = false;
}

void terminalClose() {
    if (fd < 0) return;
    terminalRestore();
    hostUnwatchFd(fd);
    ::close(fd);
    fd = -1;
    screenKnown = false;
}
