// The PC's memory as a software interrupt's register record names it: a
// segment and an offset (ES:DI, DS:SI). A block of the program's own gets a
// segment of its own in conventional memory the first time it is named,
// offset 0 being its first byte, so a resident driver reads or fills a
// buffer inside it the way it would under DOS.
#pragma once

#include <cstddef>
#include <cstdint>

// The segment of a block that lives as long as the program (the same one on
// every call for that block); 0 when conventional memory holds no more.
std::uint16_t memorySegmentOf(std::uint8_t* block, std::size_t size);

// The `length` bytes at segment:offset, or null when they are not all
// inside one named block (an unknown segment, or past its end).
std::uint8_t* memoryAt(std::uint16_t segment, std::uint16_t offset, std::size_t length);
