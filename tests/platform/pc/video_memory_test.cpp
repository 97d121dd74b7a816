/*
 * Fills the text screen with cells whose character and attribute follow from their position, runs
 * a scroll or a fill, then compares the cells one by one with what that position should hold.
 * Cells outside the rectangle are checked as well, so a write that strays shows up.
 */
#include "platform/pc/video_memory.h"

#include <gtest/gtest.h>

namespace {

// Every cell named by its place, so a moved cell shows where it came from.
std::uint8_t charOf(int column, int row) { return std::uint8_t(column + row * 3); }
std::uint8_t attrOf(int row) { return std::uint8_t(row); }

// Refilling between cases undoes the last scroll. With 50 rows the largest character is 79 + 49 *
// 3 = 226, so the sum fits a byte.
void fillByPlace() {
    for (int row = 0; row < videoMaxRows; ++row)
        for (int column = 0; column < videoColumns; ++column)
            videoPut(column, row, charOf(column, row), attrOf(row));
}

TEST(Video, AScrollMovesTheRectangleUpAndLeavesTheRestAlone) {
    struct Case {
        const char* what;
        int left, top, right, bottom;
    } cases[] = {
        {"the whole 25-row screen", 0, 0, 79, 24},
        {"all 50 rows", 0, 0, 79, 49},
        {"full-width rows in the middle", 0, 5, 79, 9},
        {"a window", 10, 2, 39, 12},
        {"one column", 79, 0, 79, 24},
        {"one row: only blanked", 0, 7, 79, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fillByPlace();
        videoScrollUp(c.left, c.top, c.right, c.bottom, 0x1E);
        for (int row = 0; row < videoMaxRows; ++row) {
            for (int column = 0; column < videoColumns; ++column) {
                bool in = column >= c.left && column <= c.right && row >= c.top && row <= c.bottom;
                std::uint8_t ch = charOf(column, row), attr = attrOf(row);
                // Tested before the general case, so row + 1 below stays within the rectangle;
                // with top equal to bottom this is the sole branch taken inside it.
                if (in && row == c.bottom) {
                    ch = ' ';
                    attr = 0x1E;
                } else if (in) {
                    // In the window case, column 12 of row 4 held 24 and now shows 27, from row 5.
                    ch = charOf(column, row + 1);
                    attr = attrOf(row + 1);
                }
                ASSERT_EQ(videoChar(column, row), ch) << column << "," << row;
                ASSERT_EQ(videoAttr(column, row), attr) << column << "," << row;
            }
        }
    }
}

TEST(Video, AFillReachingPastTheScreenFillsOnlyWhatIsOnIt) {
    fillByPlace();
    // Clipped to columns 0 to 79 and rows 48 to 49; the corners belong to the rectangle.
    videoFill(-3, 48, 84, 60, 'x', 0x70);
    videoFill(5, 2, 4, 3, 'y', 0x07);   // its right edge before its left: nothing
    for (int row = 0; row < videoMaxRows; ++row) {
        for (int column = 0; column < videoColumns; ++column) {
            bool in = row >= 48;
            ASSERT_EQ(videoChar(column, row), in ? 'x' : charOf(column, row)) << column << "," << row;
            ASSERT_EQ(videoAttr(column, row), in ? 0x70 : attrOf(row)) << column << "," << row;
        }
    }
}

}  // namespace
