#include "platform/bios.h"

#include "platform/console.h"
#include "platform/pc/video_memory.h"

namespace {

// Bits 4-5: initial video mode 80 x 25 colour; bits 9-11: four serial ports.
constexpr std::uint16_t equipmentWord = 0x0020 | (4 << 9);

// A VGA: 16 scan lines per character in the 25-row mode, 8 with the 8x8 font.
int characterHeight() { return consoleRows() > 25 ? 8 : 16; }

}  // namespace

void biosVideo(Registers& regs) {
    switch (regs.ah()) {
    case 0x01:   // set cursor shape
        consoleSetCursorShape(regs.ch(), regs.cl());
        break;
    case 0x11:   // character generator
        if (regs.al() == 0x30) {
            regs.cx = std::uint16_t(characterHeight());
            regs.dx = (regs.dx & 0xFF00) | std::uint16_t(consoleRows() - 1);
        }
        break;
    case 0x12:   // alternate select
        if (regs.bl() == 0x10) {
            regs.setBh(0);      // colour display
            regs.setBl(3);      // 256 KB of video memory
            regs.cx = 0x0009;   // no feature bits; switches of an EGA-class colour display
        }
        break;
    default:     // not provided: the registers come back unchanged
        break;
    }
}

std::uint16_t biosEquipmentWord() { return equipmentWord; }

std::uint8_t* videoMemory(std::uint16_t segment) {
    if (segment == colorTextSegment || segment == monoTextSegment) return videoCells();
    return nullptr;
}
