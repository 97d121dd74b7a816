// What the lines' interface (lines.h) and the kinds of line behind it
// (line_backend.h) both speak of: how many lines there are, the modem lines
// as a UART sees them, and the largest batch of output a line takes at once.
#pragma once

#include <cstddef>

constexpr int lineCount = 4;

// Modem lines as a UART would see them.
struct LineModemStatus {
    bool cts = false, dsr = false, ri = false, dcd = false;
};

// A batch of output is at most this many bytes (lineSend).
constexpr std::size_t lineBatchSize = 16384;
