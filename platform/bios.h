// The BIOS services the kit calls: the video interrupt 10h (cursor shape,
// character generator information, EGA information), the equipment word and
// the text video memory segments.
#pragma once

#include <cstdint>

#include "platform/registers.h"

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
