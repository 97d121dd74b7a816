// The BIOS services the kit calls: the video interrupt 10h (cursor shape,
// character generator information, EGA information), the equipment word and
// the text video memory segments.
#pragma once

#include <cstdint>

// The register record of a software interrupt call.
struct Registers {
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, ds = 0, es = 0, flags = 0;
    std::uint8_t al() const { return static_cast<std::uint8_t>(ax & 0xFF); }
    std::uint8_t ah() const { return static_cast<std::uint8_t>(ax >> 8); }
    std::uint8_t bl() const { return static_cast<std::uint8_t>(bx & 0xFF); }
    std::uint8_t bh() const { return static_cast<std::uint8_t>(bx >> 8); }
    std::uint8_t cl() const { return static_cast<std::uint8_t>(cx & 0xFF); }
    std::uint8_t ch() const { return static_cast<std::uint8_t>(cx >> 8); }
    void setAl(std::uint8_t v) { ax = (ax & 0xFF00) | v; }
    void setAh(std::uint8_t v) { ax = static_cast<std::uint16_t>((ax & 0x00FF) | (v << 8)); }
    void setBl(std::uint8_t v) { bx = (bx & 0xFF00) | v; }
    void setBh(std::uint8_t v) { bx = static_cast<std::uint16_t>((bx & 0x00FF) | (v << 8)); }
};

// INT 10h: functions 01h (set cursor shape, CH start / CL end line; bit 5 of
// CH hides it), 11h/30h (character height in CX), 12h/10h (EGA information:
// answered as a VGA with a colour display, BH = 0, BL = 3).
void biosVideo(Registers& regs);

// The equipment word (INT 11h); bits 4-5 give the initial video mode
// (2 = 80x25 colour, 3 = 80x25 monochrome).
std::uint16_t biosEquipmentWord();

// The text video memory at segment B800h (or B000h): 4000 bytes of the
// first 25 rows, and more for the 50-row mode. Null for any other segment.
std::uint8_t* videoMemory(std::uint16_t segment);
constexpr std::uint16_t colorTextSegment = 0xB800;
constexpr std::uint16_t monoTextSegment = 0xB000;
