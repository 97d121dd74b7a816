// The PC's text video memory: 80 columns by up to 50 rows of cells, each a
// code page 437 character byte followed by an attribute byte, row after row.
// The current text mode shows the first 25 or 50 rows. Both text segments
// (B800h and B000h) are this one buffer; writes through a pointer into it
// are seen by the sysop's terminal at its next draw.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int videoColumns = 80;
constexpr int videoMaxRows = 50;
constexpr std::size_t videoBytes = std::size_t(videoColumns) * videoMaxRows * 2;

// The whole buffer (videoBytes bytes).
std::uint8_t* videoCells();

// Rows shown by the current mode.
int videoRows();
void videoSetRows(int rows);

// Every cell of all 50 rows a blank in `attr`, as a mode set leaves them.
void videoReset(std::uint8_t attr);

// Cells in screen coordinates, 0-based. Out-of-range positions read as a
// blank and are not written.
std::uint8_t videoChar(int column, int row);
std::uint8_t videoAttr(int column, int row);
void videoPut(int column, int row, std::uint8_t ch, std::uint8_t attr);

// Rectangles, 0-based and inclusive, already inside the screen.
void videoFill(int left, int top, int right, int bottom, std::uint8_t ch, std::uint8_t attr);
// Moves the rows top+1..bottom of the rectangle up by one and blanks its
// bottom row in `attr`.
void videoScrollUp(int left, int top, int right, int bottom, std::uint8_t attr);
