// The wall for the board's web page: the bulletin as a caller's terminal
// shows it (ANSI and pipe codes in it), as cells of an 80-column grid, and
// those cells as VELTOR.html; the list as VELTOR.json.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "door/walllog.h"

struct WallCell {
    char glyph = ' ';             // code page 437
    std::uint8_t foreground = 7;  // PC colours 0-15
    std::uint8_t background = 0;  // 0-7
    bool operator==(const WallCell&) const = default;
};

constexpr int wallPageColumns = 80;

// The rows of cells the bytes draw on an 80-column ANSI terminal, from a
// clear screen at the top left in light grey on black: text and its line
// ends, the cursor moves and clears of ANSI (a clear of the screen starts
// the grid again), SGR colours, and the pipe codes a BBS turns into colours
// ("|00" to "|15" the foreground, "|16" to "|23" the background). The grid
// grows downwards as far as the bytes draw.
std::vector<std::vector<WallCell>> wallBulletinCells(std::string_view bytes);

// The cells as a page: no script, nothing fetched, each cell one character
// in a fixed grid (code page 437's glyphs as Unicode, the PC's 16 colours).
std::string wallPageHtml(const std::vector<std::vector<WallCell>>& cells, std::string_view title);

// The list as JSON: each line as stored, without its codes, and who wrote it
// and when where the log knows it.
std::string wallListJson(const std::vector<std::string>& lines, const std::vector<WallLogEntry>& log);

// VELTOR.html and VELTOR.json beside the bulletin as EXPORT asks (each
// replaced whole, as the bulletin is); exportTo writes them where named.
void wallExport(const std::vector<std::string>& lines);
void wallExportTo(const std::vector<std::string>& lines, std::string_view htmlName, std::string_view jsonName);
