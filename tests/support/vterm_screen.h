// A terminal screen for tests, over libvterm: feed it the bytes a program
// sends and read back the cells a real terminal would show. Positions are
// 1-based (column, row), as on the PC console.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

// How the bytes fed to the screen are taken: utf8 for the sysop's terminal
// (the console draws CP437 glyphs as UTF-8), cp437 for a caller's BBS
// terminal (every byte from 80h up is a CP437 glyph, not a C1 control).
enum class VtermEncoding { utf8, cp437 };

class VtermScreen {
public:
    VtermScreen(int rows = 25, int columns = 80, VtermEncoding encoding = VtermEncoding::utf8);
    ~VtermScreen();
    VtermScreen(const VtermScreen&) = delete;
    VtermScreen& operator=(const VtermScreen&) = delete;

    void feed(std::string_view bytes);
    void reset();

    int rows() const { return rows_; }
    int columns() const { return columns_; }

    // The cell's character as a CP437 byte (a blank for an empty cell, "?"
    // for a glyph that has no CP437 form), and its Unicode code point.
    std::uint8_t charAt(int column, int row) const;
    std::uint32_t codePointAt(int column, int row) const;
    // Colours as PC colour numbers: foreground 0-15 (bold lifts 0-7 to
    // 8-15), background 0-15; the terminal's defaults read as 7 and 0.
    int foregroundAt(int column, int row) const;
    int backgroundAt(int column, int row) const;
    bool blinkAt(int column, int row) const;

    // A row as CP437 bytes, trailing blanks removed.
    std::string rowText(int row) const;
    // Every row joined with "\n", trailing blanks of each removed.
    std::string text() const;
    // The first row (1-based) whose text contains the CP437 text, or 0.
    int findRow(std::string_view cp437Text) const;
    bool contains(std::string_view cp437Text) const { return findRow(cp437Text) != 0; }
    // The column (1-based) where the text starts on that row, or 0.
    int findColumn(int row, std::string_view cp437Text) const;
    bool isBlank() const;
    // Blank but for rows that begin with `rowStart` (a line the program
    // left on the terminal after clearing it).
    bool isBlankBut(std::string_view rowStart) const;

    int cursorColumn() const;
    int cursorRow() const;
    bool cursorVisible() const { return cursorVisible_; }

    // What the terminal answers (cursor reports and the like) is collected
    // here; the owner sends it back to the program.
    std::string takeReplies();

private:
    friend struct VtermScreenAccess;
    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    int rows_;
    int columns_;
    VtermEncoding encoding_;
    bool cursorVisible_ = true;
    std::string replies_;
};

// CP437 <-> Unicode for tests (code points of the PC glyphs, 0-31 and 127
// included).
std::uint32_t cp437ToUnicode(std::uint8_t byte);
// -1 when the code point has no CP437 glyph.
int unicodeToCp437(std::uint32_t codePoint);
std::string cp437ToUtf8(std::string_view cp437);
