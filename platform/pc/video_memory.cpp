#include "platform/pc/video_memory.h"

#include <algorithm>
#include <cstring>

namespace {

std::uint8_t cells[videoBytes];
int shownRows = 25;

bool inside(int column, int row) {
    return column >= 0 && column < videoColumns && row >= 0 && row < videoMaxRows;
}

std::size_t offsetOf(int column, int row) {
    return (std::size_t(row) * videoColumns + static_cast<std::size_t>(column)) * 2;
}

}  // namespace

std::uint8_t* videoCells() { return cells; }

int videoRows() { return shownRows; }

void videoSetRows(int rows) { shownRows = rows < 1 ? 1 : rows > videoMaxRows ? videoMaxRows : rows; }

void videoReset(std::uint8_t attr) { videoFill(0, 0, videoColumns - 1, videoMaxRows - 1, ' ', attr); }

std::uint8_t videoChar(int column, int row) { return inside(column, row) ? cells[offsetOf(column, row)] : ' '; }

std::uint8_t videoAttr(int column, int row) { return inside(column, row) ? cells[offsetOf(column, row) + 1] : 0x07; }

void videoPut(int column, int row, std::uint8_t ch, std::uint8_t attr) {
    if (!inside(column, row)) return;
    cells[offsetOf(column, row)] = ch;
    cells[offsetOf(column, row) + 1] = attr;
}

// Clipped to the screen once, then filled row by row: a scroll and a
// clear fill whole rows.
void videoFill(int left, int top, int right, int bottom, std::uint8_t ch, std::uint8_t attr) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, videoColumns - 1);
    bottom = std::min(bottom, videoMaxRows - 1);
    for (int row = top; row <= bottom; ++row) {
        std::uint8_t* cell = cells + offsetOf(left, row);
        for (int column = left; column <= right; ++column, cell += 2) {
            cell[0] = ch;
            cell[1] = attr;
        }
    }
}

void videoScrollUp(int left, int top, int right, int bottom, std::uint8_t attr) {
    if (!inside(left, top) || !inside(right, bottom) || left > right || top > bottom) return;
    std::size_t width = std::size_t(right - left + 1) * 2;
    if (width == std::size_t(videoColumns) * 2) {
        // Whole rows lie one after the other: one move.
        std::memmove(cells + offsetOf(0, top), cells + offsetOf(0, top + 1), width * std::size_t(bottom - top));
    } else {
        for (int row = top; row < bottom; ++row)
            std::memmove(cells + offsetOf(left, row), cells + offsetOf(left, row + 1), width);
    }
    videoFill(left, bottom, right, bottom, ' ', attr);
}
