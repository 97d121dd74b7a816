#include "kit/core/output.h"

#include <algorithm>
#include <string>

#include "kit/comm/port.h"
#include "kit/core/doorinfo.h"
#include "kit/core/input.h"
#include "kit/screen/ansi.h"
#include "platform/console.h"
#include "platform/controlchars.h"

bool localAnsi = false;
std::uint16_t lineCounter = 1;
bool pagePauseOn = true;
DoorTextFile doorText;

namespace {

constexpr int linesPerPage = 23;

void writeLocal(std::string_view text) {
    std::string shown;
    if (doorInfo.quietMode && text.find(bell) != std::string_view::npos) {
        shown.assign(text);
        std::erase(shown, bell);
        text = shown;
    }
    if (localAnsi)
        ansiWrite(text);
    else
        consoleWrite(text);
}

// The device's routines.
void deviceNothing(DoorTextFile&) {}

void deviceOutput(DoorTextFile& f) {
    for (std::size_t i = 0; i < f.bufferEnd; ++i) writeText(std::string_view(&f.buffer[i], 1));
    f.bufferEnd = 0;
}

// Fills the buffer with one line typed on the local keyboard, Enter
// included. After an Enter it gives one empty buffer first: the end of
// that line, so a reader looking for a line feed behind the Enter does not
// wait for the next line.
void deviceInput(DoorTextFile& f) {
    f.bufferPos = 0;
    f.bufferEnd = 0;
    if (f.lastWasReturn) {
        f.lastWasReturn = false;
        return;
    }
    while (f.bufferEnd < 127) {
        char c = consoleReadKey();
        f.buffer[f.bufferEnd++] = c;
        consoleWriteChar(c);
        if (c == carriageReturn) {
            consoleWriteChar(lineFeed);
            f.lastWasReturn = true;
            break;
        }
        if (c == backspace) {
            consoleWrite(" \b");
            f.bufferEnd -= std::min<std::size_t>(f.bufferEnd, 2);
        }
    }
}

void deviceOpen(DoorTextFile& f) {
    if (f.mode == DoorTextMode::input) {
        f.inOutRoutine = deviceInput;
        f.flushRoutine = deviceNothing;
    } else {
        f.inOutRoutine = deviceOutput;
        f.flushRoutine = deviceOutput;
    }
}

}  // namespace

void outputInit() {
    localAnsi = false;
    lineCounter = 1;
    pagePauseOn = true;
    doorText = DoorTextFile{};
}

void sendString(std::string_view text) {
    sendBlock(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

void writeLocalLine(std::string_view text) { consoleWriteLine(text); }

void writeText(std::string_view text) {
    if (!doorInfo.localMode) sendString(text);
    writeLocal(text);
}

void writeLine(std::string_view text) {
    if (!doorInfo.localMode) {
        sendString(text);
        sendString("\r\n");
    }
    if (localAnsi) {
        std::string line(text);
        line += "\r\n";
        writeLocal(line);
    } else {
        writeLocal(text);
        consoleWrite("\r\n");
    }
    ++lineCounter;
    if (lineCounter == linesPerPage + 1) {
        lineCounter = 1;
        if (pagePauseOn) pagePause();
    }
}

void clearScreen() {
    if (!doorInfo.localMode) {
        sendChar(formFeed);
        // Terminals of the xterm kind take the form feed for a line feed:
        // an ANSI caller also gets the clear and the home that all of them
        // know (one that took the form feed clears twice, which shows nothing).
        if (doorInfo.ansiMode) sendString("\x1b[2J\x1b[H");
    }
    consoleClearScreen();
    lineCounter = 1;
}

void pagePause() {
    writeText("[Pause]");
    getKey();
    writeText("\b\b\b\b\b\b\b");
    consoleWrite("       \b\b\b\b\b\b\b");
}

void assignDoorText(DoorTextFile& file) {
    file = DoorTextFile{};
    file.openRoutine = deviceOpen;
    file.closeRoutine = deviceNothing;
}

void doorTextRewrite(DoorTextFile& file) {
    file.mode = DoorTextMode::output;
    file.bufferEnd = file.bufferPos = 0;
    if (file.openRoutine) file.openRoutine(file);
}

void doorTextReset(DoorTextFile& file) {
    file.mode = DoorTextMode::input;
    file.bufferEnd = file.bufferPos = 0;
    file.lastWasReturn = false;
    if (file.openRoutine) file.openRoutine(file);
}

void doorTextWrite(DoorTextFile& file, std::string_view text) {
    if (file.mode != DoorTextMode::output || !file.inOutRoutine || !file.flushRoutine) return;
    for (char c : text) {
        file.buffer[file.bufferEnd++] = c;
        if (file.bufferEnd == sizeof file.buffer) file.inOutRoutine(file);
    }
    // Every write ends with the flush, as for any text device.
    file.flushRoutine(file);
}

void doorTextFlush(DoorTextFile& file) {
    if (file.mode != DoorTextMode::closed && file.flushRoutine) file.flushRoutine(file);
}

std::string doorTextReadLine(DoorTextFile& file) {
    std::string line;
    if (file.mode != DoorTextMode::input || !file.inOutRoutine) return line;
    auto next = [&](char& c) {
        if (file.bufferPos >= file.bufferEnd) file.inOutRoutine(file);
        if (file.bufferPos >= file.bufferEnd) return false;
        c = file.buffer[file.bufferPos++];
        return true;
    };
    char c;
    while (next(c)) {
        if (c == carriageReturn) {
            // A line feed right behind the Enter belongs to it.
            if (file.bufferPos < file.bufferEnd && file.buffer[file.bufferPos] == lineFeed) ++file.bufferPos;
            else if (file.bufferPos >= file.bufferEnd) next(c);
            break;
        }
        line += c;
    }
    return line;
}

void doorTextClose(DoorTextFile& file) {
    if (file.mode == DoorTextMode::output) doorTextFlush(file);
    if (file.closeRoutine) file.closeRoutine(file);
    file.mode = DoorTextMode::closed;
}
