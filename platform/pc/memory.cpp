#include "platform/pc/memory.h"

namespace {

// One 64 KiB segment per block, from 1000h up to 9000h: the conventional
// memory below the video segments.
constexpr std::uint16_t firstSegment = 0x1000;
constexpr std::uint16_t segmentStep = 0x1000;
constexpr int blockCount = 9;

struct Block {
    std::uint8_t* base = nullptr;
    std::size_t size = 0;
};

Block blocks[blockCount];

}  // namespace

std::uint16_t memorySegmentOf(std::uint8_t* block, std::size_t size) {
    if (size > 0x10000) size = 0x10000;     // an offset reaches 64 KiB at most
    for (int i = 0; i < blockCount; ++i) {
        Block& b = blocks[i];
        if (b.base == block || b.base == nullptr) {
            b.base = block;
            b.size = size;
            return static_cast<std::uint16_t>(firstSegment + i * segmentStep);
        }
    }
    return 0;
}

std::uint8_t* memoryAt(std::uint16_t segment, std::uint16_t offset, std::size_t length) {
    if (segment < firstSegment || segment % segmentStep != 0) return nullptr;
    auto index = static_cast<std::size_t>((segment - firstSegment) / segmentStep);
    if (index >= blockCount) return nullptr;
    const Block& b = blocks[index];
    if (b.base == nullptr || offset > b.size || length > b.size - offset) return nullptr;
    return b.base + offset;
}
