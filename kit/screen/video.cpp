#include "kit/screen/video.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/bios.h"
#include "platform/console.h"
#include "platform/dos.h"

namespace {

constexpr std::size_t screenSaveBytes = 4000;   // 80 x 25 cells, character and attribute

std::unique_ptr<std::uint8_t[]> screenSaveBuffer;
int savedColumn = 1;
int savedRow = 1;

}  // namespace

void videoInit() {
    // Taken once, before the kit starts, and kept for the whole program.
    if (!screenSaveBuffer) screenSaveBuffer = std::make_unique<std::uint8_t[]>(screenSaveBytes);
    std::memset(screenSaveBuffer.get(), 0, screenSaveBytes);
    savedColumn = savedRow = 1;
}

bool hasEga() {
    Registers regs;
    regs.ax = 0x1200;
    regs.bx = 0x0010;
    biosVideo(regs);
    return regs.bx != 0x0010;
}

AdapterType adapterType() {
    if (hasEga()) {
        Registers regs;
        regs.ax = 0x1200;
        regs.bx = 0x0010;
        biosVideo(regs);
        return regs.bh() == 0 ? AdapterType::egaColor : AdapterType::egaMono;
    }
    // Bits 4 and 5 of the equipment word: the initial video mode.
    return ((biosEquipmentWord() >> 4) & 3) == 3 ? AdapterType::mono : AdapterType::color;
}

int charHeight() {
    switch (adapterType()) {
    case AdapterType::color: return 8;
    case AdapterType::mono: return 14;
    default: break;
    }
    Registers regs;
    regs.ax = 0x1130;
    regs.bx = 0x0000;
    biosVideo(regs);
    return regs.cx;
}

unsigned screenSegment() {
    AdapterType type = adapterType();
    return type == AdapterType::mono || type == AdapterType::egaMono ? monoTextSegment : colorTextSegment;
}

void cursorOff() {
    Registers regs;
    regs.ax = 0x0100;
    regs.cx = 0x2000;
    biosVideo(regs);
}

void cursorOn() {
    int height = charHeight();
    Registers regs;
    regs.ax = 0x0100;
    regs.cx = static_cast<std::uint16_t>(((height - 2) & 0xFF) << 8 | ((height - 1) & 0xFF));
    biosVideo(regs);
}

void saveScreen() {
    if (!screenSaveBuffer) videoInit();
    unsigned segment = screenSegment();
    if (segment == monoTextSegment || segment == colorTextSegment) {
        if (const std::uint8_t* memory = videoMemory(static_cast<std::uint16_t>(segment)))
            std::memcpy(screenSaveBuffer.get(), memory, screenSaveBytes);
    }
    savedColumn = consoleWhereX();
    savedRow = consoleWhereY();
}

void restoreScreen() {
    if (!screenSaveBuffer) videoInit();
    unsigned segment = screenSegment();
    if (segment == monoTextSegment || segment == colorTextSegment) {
        if (std::uint8_t* memory = videoMemory(static_cast<std::uint16_t>(segment)))
            std::memcpy(memory, screenSaveBuffer.get(), screenSaveBytes);
    }
    consoleGotoXY(savedColumn, savedRow);
}

bool textFileExists(std::string_view name) {
    if (name.empty()) return false;
    TextFile file;
    if (textTryReset(file, name) != 0) return false;
    textClose(file);
    return true;
}

std::string upperCase(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return result;
}
