/*
 * Names two blocks to get their segments and checks that a segment, offset and length lead back to
 * a host pointer only when the whole range lies inside the block.
 */
#include "platform/pc/memory.h"

#include <gtest/gtest.h>

namespace {

TEST(Memory, ABlockKeepsItsSegmentAndAnOffsetReachesOnlyInsideIt) {
    // Static, so the addresses stay valid after the test, as a block once named keeps its segment.
    static std::uint8_t first[100], second[10];
    std::uint16_t a = memorySegmentOf(first, sizeof first);
    std::uint16_t b = memorySegmentOf(second, sizeof second);
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(memorySegmentOf(first, sizeof first), a) << "named again, the same segment";

    struct Case {
        const char* what;
        std::uint16_t segment, offset;
        std::size_t length;
        std::uint8_t* expected;
    } cases[] = {
        {"the first byte", a, 0, 1, first},
        {"the whole block", a, 0, 100, first},
        {"the last byte", a, 99, 1, first + 99},
        {"nothing, at the end", a, 100, 0, first + 100},
        {"one past the end", a, 99, 2, nullptr},
        {"an offset past the end", a, 101, 0, nullptr},
        {"the other block", b, 3, 7, second + 3},
        {"a segment between two blocks", static_cast<std::uint16_t>(a + 1), 0, 1, nullptr},
        {"the interrupt vectors' segment", 0x0000, 0, 1, nullptr},
        {"above conventional memory", 0xA000, 0, 1, nullptr},
    };
    // Offset plus length may equal the size but not pass it: 100 + 0 fits the 100 bytes, 99 + 2 =
    // 101 gives null.
    for (const Case& c : cases) EXPECT_EQ(memoryAt(c.segment, c.offset, c.length), c.expected) << c.what;
}

}  // namespace
