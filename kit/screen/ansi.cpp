#include "kit/screen/ansi.h"

#include <array>
#include <cstdint>

#include "kit/screen/music.h"
#include "platform/console.h"
#include "platform/controlchars.h"

AnsiState ansiState;

const bool announceAnsi = true;

const int ansiColors[8] = {0, 4, 2, 6, 1, 5, 3, 7};
const int ansiBrightColors[8] = {8, 12, 10, 14, 9, 13, 11, 15};

namespace {

constexpr char musicEnd = ctrlN;

// The bytes that end a sequence.
constexpr bool isFinal(char ch) {
    switch (ch) {
    case musicEnd:
    case 'A':
    case 'B':
    case 'C':
    case 'D':
    case 'H':
    case 'J':
    case 'K':
    case 'f':
    case 'k':
    case 'm':
    case 's':
    case 'u':
        return true;
    default:
        return false;
    }
}

// Cursor moves never go further than this, whatever the window.
constexpr int ansiMaxColumn = 80;
constexpr int ansiMaxRow = 25;

// What one "m" or "J" sequence has seen, cleared after it.
struct SequenceFlags {
    bool resetSeen = false;
    bool attributeSeen = false;
    bool foregroundSeen = false;
    bool backgroundSeen = false;
};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The character at a 1-based position of the collected text, or 0 past its end.
char charAt(const String& text, std::size_t position) {
    return position >= 1 && position <= text.size() ? text[position - 1] : '\0';
}

// One or two digits at a 1-based position; a third digit is not part of it.
// Gives the default when there is no digit there; `digits` says how many
// were read.
int readCount(const String& text, std::size_t position, int defaultValue, int& digits) {
    char first = charAt(text, position);
    if (!isDigit(first)) {
        digits = 0;
        return defaultValue;
    }
    int value = first - '0';
    digits = 1;
    char second = charAt(text, position + 1);
    if (isDigit(second)) {
        value = value * 10 + (second - '0');
        digits = 2;
    }
    return value;
}

int readCount(const String& text, std::size_t position, int defaultValue) {
    int digits = 0;
    return readCount(text, position, defaultValue, digits);
}

// A position outside the window is left alone, as the console would.
void moveCursor(int column, int row) {
    int width = consoleWindowRight() - consoleWindowLeft() + 1;
    int height = consoleWindowBottom() - consoleWindowTop() + 1;
    if (column < 1 || column > width || row < 1 || row > height) return;
    consoleGotoXY(column, row);
}

void ansiAttribute(int parameter, SequenceFlags& flags) {
    AnsiState& s = ansiState;
    if (parameter == 0) {
        flags.resetSeen = true;
        flags.attributeSeen = true;
        s.blink = false;
        s.bold = false;
    } else if (parameter == 1) {
        s.bold = true;
    } else if (parameter == 2) {
        consoleClearScreen();
        flags.attributeSeen = true;
    } else if (parameter == 5) {
        s.blink = true;
        flags.attributeSeen = true;
    } else if (parameter >= 30 && parameter <= 37) {
        flags.attributeSeen = true;
        flags.foregroundSeen = true;
        s.foregroundIndex = parameter - 30;
        int color = s.bold ? ansiBrightColors[s.foregroundIndex] : ansiColors[s.foregroundIndex];
        consoleTextColor(color + (s.blink ? 128 : 0));
    } else if (parameter >= 40 && parameter <= 47) {
        flags.attributeSeen = true;
        flags.backgroundSeen = true;
        consoleTextBackground(ansiColors[parameter - 40]);
    }
}

// After the last parameter of an "m" or "J" sequence.
void ansiFinishAttributes(const SequenceFlags& flags) {
    AnsiState& s = ansiState;
    if (flags.resetSeen) {
        if (!flags.foregroundSeen && !flags.backgroundSeen) {
            consoleTextColor(7);
            consoleTextBackground(0);
            s.foregroundIndex = 7;
        }
        if (!flags.foregroundSeen && flags.backgroundSeen) {
            consoleTextColor(7);
            s.foregroundIndex = 7;
        }
        if (s.bold && !flags.foregroundSeen) consoleTextColor(ansiBrightColors[s.foregroundIndex]);
        if (s.blink && !flags.foregroundSeen) consoleTextColor(ansiColors[s.foregroundIndex] + 128);
        if (s.blink && s.bold && !flags.foregroundSeen)
            consoleTextColor(ansiBrightColors[s.foregroundIndex] + 128);
        if (flags.foregroundSeen && !flags.backgroundSeen) consoleTextBackground(0);
    }
    if (!flags.attributeSeen) consoleTextColor(ansiBrightColors[s.foregroundIndex]);
    if (s.bold && !flags.foregroundSeen) consoleTextColor(ansiBrightColors[s.foregroundIndex]);
}

// The parameters of "m" and "J": runs of digits between the "[" and the
// final, cut into pieces of at most two digits from the left.
void ansiParameterList(const String& text) {
    SequenceFlags flags;
    std::size_t end = text.size() - 1;  // 0-based index of the final
    std::size_t i = 1;
    while (i < end) {
        if (!isDigit(text[i])) {
            ++i;
            continue;
        }
        int value = text[i] - '0';
        if (i + 1 < end && isDigit(text[i + 1])) {
            value = value * 10 + (text[i + 1] - '0');
            i += 2;
        } else {
            i += 1;
        }
        ansiAttribute(value, flags);
    }
    ansiFinishAttributes(flags);
}

void ansiGotoFromText(const String& text) {
    int rowDigits = 0;
    int row = readCount(text, 2, 1, rowDigits);
    // The column starts after exactly one separator.
    std::size_t columnPosition = 3 + static_cast<std::size_t>(rowDigits);
    int column = 1;
    if (columnPosition < text.size()) column = readCount(text, columnPosition, 1);
    moveCursor(column, row);
}

void ansiExecute(const String& text) {
    char final = text[text.size() - 1];
    int column = consoleWhereX();
    int row = consoleWhereY();
    switch (final) {
    case 'K':
    case 'k':
        consoleClearEol();
        break;
    case 's':
        ansiState.savedColumn = column;
        ansiState.savedRow = row;
        break;
    case 'u':
        moveCursor(ansiState.savedColumn, ansiState.savedRow);
        break;
    case 'C': {
        int n = readCount(text, 2, 1);
        if (column + n <= ansiMaxColumn) moveCursor(column + n, row);
        break;
    }
    case 'D': {
        int n = readCount(text, 2, 1);
        if (column - n >= 1) moveCursor(column - n, row);
        break;
    }
    case 'A': {
        int n = readCount(text, 2, 1);
        if (row - n >= 1) moveCursor(column, row - n);
        break;
    }
    case 'B': {
        int n = readCount(text, 2, 1);
        if (row + n <= ansiMaxRow) moveCursor(column, row + n);
        break;
    }
    case 'H':
    case 'f':
        ansiGotoFromText(text);
        break;
    case 'm':
    case 'J':
        ansiParameterList(text);
        break;
    case musicEnd:
        // "[", the letter after it and the closing Ctrl-N are not music.
        playMusic(text.size() > 3 ? text.view().substr(2, text.size() - 3) : std::string_view());
        break;
    default:
        // The text stopped growing before its final arrived: show it.
        consoleWriteLine(text.view());
        break;
    }
}

}  // namespace

bool ansiIsFinal(char ch) { return isFinal(ch); }

void ansiInit() {
    if (announceAnsi) consoleWriteLine("ANSI Driver installed.");
    musicReset();
    ansiState = AnsiState{};
}

namespace {

// What ends a stretch of plain text, and what ends a stretch of a
// sequence's parameters: one look-up a byte.
enum : std::uint8_t { endsPlain = 1, endsParameters = 2 };

constexpr auto stretchEnds = [] {
    std::array<std::uint8_t, 256> table{};
    for (char c : {escape, formFeed, tab}) table[std::uint8_t(c)] = endsPlain | endsParameters;
    table[std::uint8_t(carriageReturn)] = endsParameters;
    for (int c = 0; c < 256; ++c)
        if (isFinal(char(c))) table[std::size_t(c)] |= endsParameters;
    return table;
}();

// The end of the stretch of plain text from `from`.
std::size_t plainEnd(std::string_view text, std::size_t from) {
    while (from < text.size() && !(stretchEnds[std::uint8_t(text[from])] & endsPlain)) ++from;
    return from;
}

}  // namespace

void ansiWrite(std::string_view text) {
    AnsiState& s = ansiState;
    std::size_t i = 0;
    while (i < text.size()) {
        // Plain text goes to the console in stretches, and a sequence's
        // parameters are collected in stretches, not byte by byte.
        if (!s.inSequence) {
            std::size_t end = plainEnd(text, i);
            if (end > i) consoleWrite(text.substr(i, end - i));
            i = end;
        } else if (!s.afterEscape) {
            // Byte by byte: a parameter stretch is a few bytes, shorter
            // than a block copy is worth.
            while (i < text.size() && !(stretchEnds[std::uint8_t(text[i])] & endsParameters))
                s.sequenceText += text[i++];
        }
        if (i == text.size()) break;
        char ch = text[i++];
        // One look-up tells a form feed, tab or ESC and a final apart from
        // the rest.
        std::uint8_t ends = stretchEnds[std::uint8_t(ch)];
        if (ends & endsPlain) {
            if (ch == formFeed) {
                consoleClearScreen();
            } else if (ch == tab) {
                // At least one blank, up to a column that is a multiple of 8. The
                // bound keeps a window narrower than 8 columns from looping.
                int limit = consoleWindowRight() - consoleWindowLeft() + 1 + 8;
                do {
                    consoleWriteChar(' ');
                } while (consoleWhereX() % 8 != 0 && --limit > 0);
            } else {
                s.inSequence = true;
                s.afterEscape = true;
                // Nearly always the "[" follows: taken here as the loop would.
                if (i < text.size() && text[i] == '[') {
                    s.afterEscape = false;
                    s.sequenceText += text[i++];
                }
            }
        } else if (s.afterEscape && ch != '[') {
            // Not a sequence after all: the ESC shows, the byte is lost.
            s.blink = false;
            s.bold = false;
            s.inSequence = false;
            s.afterEscape = false;
            s.sequenceText.clear();
            consoleWriteChar(escape);
        } else {
            s.afterEscape = false;
            s.sequenceText += ch;
            if (ch == carriageReturn) {
                s.inSequence = false;
                s.sequenceText.clear();
            } else if (ends & endsParameters) {     // a final
                s.inSequence = false;
                ansiExecute(s.sequenceText);
                s.sequenceText.clear();
            }
        }
    }
}
