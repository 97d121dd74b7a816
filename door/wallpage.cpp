/*
 * Builds the web copies of the wall. For the page, the bulletin file is read back and its bytes
 * are played through a small terminal model, whose cells are then written as HTML. For the JSON,
 * the list lines are joined with the log entries that stored them. The HTML comes from the
 * bulletin on disk and not from the lines passed in, so the bulletin must be up to date before an
 * export.
 */
#include "door/wallpage.h"

#include <algorithm>

#include "door/jsontext.h"
#include "door/listfiles.h"
#include "door/pipecodes.h"
#include "door/wallsettings.h"
#include "kit/core/door.h"
#include "kit/core/utctime.h"
#include "platform/dos.h"
#include "platform/system.h"

namespace {

// ANSI colour numbers (black, red, green, yellow, blue, magenta, cyan,
// white) as PC colours.
constexpr std::uint8_t pcOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
// The PC's 16 colours as a VGA shows them.
constexpr const char* pcColourCss[16] = {"#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa",
                                         "#aa5500", "#aaaaaa", "#555555", "#5555ff", "#55ff55", "#55ffff",
                                         "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};

// A terminal of 80 columns and as many rows as the bytes reach.
struct Grid {
    // Rows are made on demand by at(); row and column count from 0, and row may lie past the last
    // one made.
    std::vector<std::vector<WallCell>> rows;
    int row = 0, column = 0;
    int savedRow = 0, savedColumn = 0;
    bool pendingWrap = false;    // a glyph in the last column: the next one starts a new row
    std::uint8_t foreground = 7, background = 0;
    bool bold = false;
    // Kept apart from the foreground so that bold can come before or after the colour: red then
    // bold gives PC colour 4, then 12.
    int ansiForeground = 7;

    // Makes the rows up to r in default colours. The reference lasts until the rows next grow or
    // are cleared.
    std::vector<WallCell>& at(int r) {
        while (static_cast<int>(rows.size()) <= r) rows.emplace_back(wallPageColumns, WallCell{});
        return rows[static_cast<std::size_t>(r)];
    }
    void put(char glyph) {
        // The wrap waits for the next glyph. A full row of 80 followed by CR LF therefore ends one
        // row down, not two, and leaves no blank row between.
        if (pendingWrap) {
            pendingWrap = false;
            column = 0;
            ++row;
        }
        at(row)[static_cast<std::size_t>(column)] = WallCell{glyph, foreground, background};
        if (column == wallPageColumns - 1) pendingWrap = true;
        else ++column;
    }
    void clearFrom(int r, int c) {
        // Makes sure the row exists before the loop indexes it directly.
        at(r);
        for (int cc = c; cc < wallPageColumns; ++cc) rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(cc)] = blank();
    }
    // Cleared cells take the current colours, so clearing under a blue background paints blue.
    WallCell blank() const { return WallCell{' ', foreground, background}; }
    void sgr(int n) {
        if (n == 0) {
            bold = false;
            ansiForeground = 7;
            background = 0;
        } else if (n == 1) {
            bold = true;
        } else if (n == 22) {
            bold = false;
        } else if (n >= 30 && n <= 37) {
            ansiForeground = n - 30;
        } else if (n == 39) {
            ansiForeground = 7;
        } else if (n >= 40 && n <= 47) {
            background = pcOfAnsi[n - 40];
        } else if (n == 49) {
            background = 0;
        }
        // Worked out again after each number: ANSI yellow is 3, PC colour 6, and 14 with bold.
        // Numbers not handled above change nothing.
        foreground = static_cast<std::uint8_t>(pcOfAnsi[ansiForeground] + (bold ? 8 : 0));
    }
    // A pipe code sets the colour as a number, as the BBS's own display does.
    void pipeColour(long value) {
        if (value < 16) {
            foreground = static_cast<std::uint8_t>(value);
            // Bold and the ANSI colour follow the pipe colour, because the next SGR works the
            // foreground out from them. After "|12" they are bold and 1 (red), so a sequence that
            // sets just the background still ends at 4 + 8 = 12.
            bold = value >= 8;
            for (int a = 0; a < 8; ++a) {
                if (pcOfAnsi[a] == (value & 7)) ansiForeground = a;
            }
        } else if (value < 24) {
            background = static_cast<std::uint8_t>(value - 16);
        }
    }
    void sequence(char final, const std::vector<int>& params, bool given) {
        // A parameter that is missing or 0 counts as the default, so ESC[A and ESC[0A both move up
        // one row.
        auto p = [&](std::size_t i, int otherwise) {
            return i < params.size() && (given || params[i] != 0) && params[i] > 0 ? params[i] : otherwise;
        };
        switch (final) {
            case 'm':
                // ESC[m without a number is a reset.
                if (params.empty()) sgr(0);
                for (int n : params) sgr(n);
                break;
            case 'A': row = std::max(0, row - p(0, 1)); pendingWrap = false; break;
            // No lower limit, as the grid grows downwards; rows appear when something is drawn or
            // cleared there.
            case 'B': row += p(0, 1); pendingWrap = false; break;
            case 'C': column = std::min(wallPageColumns - 1, column + p(0, 1)); pendingWrap = false; break;
            case 'D': column = std::max(0, column - p(0, 1)); pendingWrap = false; break;
            case 'H':
            case 'f':
                // Positions count from 1 in the sequence and from 0 here: ESC[5;200H goes to row
                // 4, column 79.
                row = p(0, 1) - 1;
                column = std::min(wallPageColumns, p(1, 1)) - 1;
                pendingWrap = false;
                break;
            case 'J':
                if (!params.empty() && params[0] == 2) {
                    // Dropping the rows starts the page again and moves the cursor to the top
                    // left; the colours stay.
                    rows.clear();
                    row = column = 0;
                } else {
                    // Clears the rest of the cursor's row, then every row below it that exists.
                    clearFrom(row, column);
                    for (int r = row + 1; r < static_cast<int>(rows.size()); ++r) clearFrom(r, 0);
                }
                pendingWrap = false;
                break;
            case 'K': clearFrom(row, column); break;
            case 's': savedRow = row; savedColumn = column; break;
            case 'u': row = savedRow; column = savedColumn; pendingWrap = false; break;
            default: break;
        }
    }
};

// Makes one code page 437 byte fit for HTML text; the quotes are escaped as well as the markup
// characters.
void appendHtmlText(std::string& out, char glyph) {
    switch (glyph) {
        case '<': out += "&lt;"; return;
        case '>': out += "&gt;"; return;
        case '&': out += "&amp;"; return;
        case '"': out += "&quot;"; return;
        case '\'': out += "&#39;"; return;
        default: break;
    }
    // Every byte is its glyph, control bytes included, so nothing in a line
    // can become markup or a control character of the page.
    out += dosTextToUtf8(std::string_view(&glyph, 1));
}

// Empty when the bulletin can't be opened, which leads to a page with an empty wall rather than no
// page.
std::string bulletinBytes() {
    TextFile file;
    std::string bytes;
    if (textTryReset(file, bulletinFileName()) != 0) return bytes;
    char block[8192];
    while (std::size_t n = textReadBlock(file, block, sizeof block)) bytes.append(block, n);
    textClose(file);
    return bytes;
}

void replaceWith(std::string_view name, const std::string& bytes) {
    TextFile file;
    textRemoveStaleReplacements(name);
    textReplace(file, name);
    textWrite(file, bytes);
    textClose(file);
}

}  // namespace

// Plays the bytes one at a time: an escape sequence and a pipe code are each consumed whole, and
// the rest are controls or glyphs. An ESC without "[" after it is dropped, and the byte behind it
// is handled as usual.
std::vector<std::vector<WallCell>> wallBulletinCells(std::string_view bytes) {
    Grid g;
    String numberText;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        char c = bytes[i];
        if (c == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
            std::vector<int> params;
            int value = 0;
            // `any` is set by a digit or a ";", so ESC[;5H gives the parameters 0 and 5, while
            // ESC[H gives none.
            bool any = false, given = false;
            std::size_t j = i + 2;
            for (; j < bytes.size(); ++j) {
                char d = bytes[j];
                if (d >= '0' && d <= '9') {
                    // The cap keeps a long run of digits from overflowing the int.
                    value = std::min(value * 10 + (d - '0'), 9999);
                    any = given = true;
                } else if (d == ';') {
                    params.push_back(value);
                    value = 0;
                    any = true;
                } else if (d == '?' || d == '=' || d == ' ') {
                } else {
                    break;
                }
            }
            if (any) params.push_back(value);
            // A sequence cut off by the end of the bytes does nothing. Otherwise i stops on the
            // final byte and the loop steps past it.
            if (j < bytes.size()) g.sequence(bytes[j], params, given);
            i = j;
            continue;
        }
        if (c == '|') {
            g.pipeColour(pipeCodeValue(bytes, i, numberText));
            // One less than the code's length, since the loop adds the last step.
            i += pipeCodeLength - 1;
            continue;
        }
        switch (c) {
            case '\r': g.column = 0; g.pendingWrap = false; break;
            // Moves down without going back to column 0; "\r" does that. The row is made at once,
            // so later rows do not depend on a glyph being put here.
            case '\n': ++g.row; g.pendingWrap = false; g.at(g.row); break;
            case '\b': if (g.column > 0) --g.column; g.pendingWrap = false; break;
            // To the next multiple of 8: column 5 goes to 8, and 77 would go to 80 but stops at
            // 79.
            case '\t': g.column = std::min(wallPageColumns - 1, (g.column / 8 + 1) * 8); break;
            case '\f': g.rows.clear(); g.row = g.column = 0; break;
            case '\a': case '\x1a': case '\0': case '\x1b': break;
            // Other control bytes are drawn, as code page 437 has glyphs for them.
            default: g.put(c); break;
        }
    }
    // Rows past the last one drawn on are no part of the page.
    while (!g.rows.empty()) {
        const std::vector<WallCell>& last = g.rows.back();
        // Compares colours too, so a row of spaces on blue, or cleared in another foreground,
        // still counts as drawn. Empty rows above a drawn one stay, to keep the rows in place.
        bool empty = std::all_of(last.begin(), last.end(), [](const WallCell& cell) { return cell == WallCell{}; });
        if (!empty) break;
        g.rows.pop_back();
    }
    return g.rows;
}

std::string wallPageHtml(const std::vector<std::vector<WallCell>>& cells, std::string_view title) {
    std::string out =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">\n"
        "<title>";
    // Board names can hold markup characters, so the title is escaped like the cells.
    for (char c : title) appendHtmlText(out, c);
    out += "</title>\n<style>\n"
           "body { margin: 0; background: #000; }\n"
           // Cells of a fixed size in rows of a fixed height, so that the
           // grid stays 80 columns in any monospace font and each cell is at
           // a known place.
           ".wall { margin: 0; padding: 0; font: 16px/16px monospace; width: 800px; background: #000;"
           " color: #aaaaaa; }\n"
           ".wall div { height: 16px; white-space: pre; overflow: hidden; }\n"
           ".wall span { display: inline-block; width: 10px; height: 16px; overflow: hidden;"
           " text-align: center; vertical-align: top; line-height: 16px; }\n";
    // The class names must match those the cells use below: f0 to f15, and b0 to b7, as
    // backgrounds have eight colours. The 80 cells of 10px make up the 800px width of the wall.
    for (int i = 0; i < 16; ++i) {
        out += ".f" + std::to_string(i) + " { color: " + pcColourCss[i] + "; }\n";
        if (i < 8) out += ".b" + std::to_string(i) + " { background: " + pcColourCss[i] + "; }\n";
    }
    out += "</style>\n</head>\n<body>\n<div class=\"wall\">\n";
    for (const std::vector<WallCell>& row : cells) {
        out += "<div>";
        for (const WallCell& cell : row) {
            out += "<span class=\"f" + std::to_string(cell.foreground) + " b" + std::to_string(cell.background) + "\">";
            appendHtmlText(out, cell.glyph == '\0' ? ' ' : cell.glyph);
            out += "</span>";
        }
        out += "</div>\n";
    }
    out += "</div>\n</body>\n</html>\n";
    return out;
}

std::string wallListJson(const std::vector<std::string>& lines, const std::vector<WallLogEntry>& log) {
    // The indexes point into `log`, so the entries below must be taken from that same vector.
    std::vector<int> authors = wallLogAuthors(lines, log);
    std::string out = "{\"lines\": [";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out += i == 0 ? "\n  {" : ",\n  {";
        out += "\"line\": ";
        jsonAppendPageString(out, lines[i]);
        out += ", \"text\": ";
        std::string plain = pipeCodesRemoved(lines[i]);
        // Without the codes and the square in front of every door line.
        std::string_view shown = plain;
        std::string prefixShown = " \xFE ";
        // The prefix is looked for after the codes are gone, since they may stand between its
        // characters. A line without it is shown whole.
        if (shown.starts_with(prefixShown)) shown.remove_prefix(prefixShown.size());
        jsonAppendPageString(out, shown);
        // A line the log does not know goes out with its text alone.
        if (authors[i] >= 0) {
            const WallLogEntry& e = log[static_cast<std::size_t>(authors[i])];
            out += ", \"name\": ";
            jsonAppendPageString(out, e.name);
            if (!e.alias.empty()) {
                out += ", \"alias\": ";
                jsonAppendPageString(out, e.alias);
            }
            out += ", \"node\": " + std::to_string(e.node) + ", \"time\": \"" + utcTimeText(e.time) + "\"";
        }
        out += "}";
    }
    out += lines.empty() ? "]}\n" : "\n]}\n";
    return out;
}

void wallExportTo(const std::vector<std::string>& lines, std::string_view htmlName, std::string_view jsonName) {
    // An empty name skips that file. The bulletin is read just for the page, the log just for the
    // JSON.
    if (!htmlName.empty()) {
        std::string title = doorInfo.bbsName.empty() ? std::string("Oneliners") : doorInfo.bbsName.str();
        replaceWith(htmlName, wallPageHtml(wallBulletinCells(bulletinBytes()), title));
    }
    if (!jsonName.empty()) replaceWith(jsonName, wallListJson(lines, wallLogRead()));
}

void wallExport(const std::vector<std::string>& lines) {
    std::string dir(doorDir.view());
    // The joined names are temporaries that last until the call returns, which is as long as the
    // views on them are used.
    wallExportTo(lines, wallSettings.exportHtml ? dir + "VELTOR.html" : "", wallSettings.exportJson ? dir + "VELTOR.json" : "");
}
