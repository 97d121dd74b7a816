// The local ANSI interpreter as scripts: bytes pushed, then the cells, the
// cursor and the colours that must result. Every script is pushed in one
// piece, in two pieces split at every position and one byte per call, since
// the file display feeds the interpreter a character at a time and a
// sequence may straddle two calls.
#include "kit/screen/ansi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/screen/music.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "support/testhost.h"
#include "support/host_fixture.h"
#include "support/splits.h"

namespace {

// Starts each test from a freshly initialised interpreter and a blank screen. The table tests hand
// their scripts to runScripts, which restores that state before every cut, pushes the pieces and
// compares the outcome. The later tests call the interpreter directly, because they change the
// window or text mode, or look at the speaker and the music state.
class AnsiTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        ansiInit();
        // Must follow ansiInit, which writes its "ANSI Driver installed." line on the screen; the
        // scripts count on blank cells and the cursor at 1,1.
        consoleClearScreen();
    }
};

// A run within one row: the column grows with each character and never wraps, so text that crosses
// column 80 needs a second entry.
struct Cells {
    int column, row;
    std::string text;   // CP437 bytes expected from that cell on
    int attr = -1;      // expected attribute of each of those cells, -1: not checked
};

struct Script {
    const char* name;
    std::string push;
    int column, row;    // cursor afterwards
    int attr;           // the console's text attribute afterwards, -1: not checked
    std::vector<Cells> cells = {};
};

// Uses only non-fatal checks, so one run reports every mismatch, each traced to the script and the
// cut that caused it.
void check(const Script& s, const char* how) {
    SCOPED_TRACE(std::string(s.name) + " (" + how + ")");
    EXPECT_EQ(consoleWhereX(), s.column);
    EXPECT_EQ(consoleWhereY(), s.row);
    if (s.attr >= 0) {
        EXPECT_EQ(consoleTextAttr(), s.attr);
    }
    for (const Cells& c : s.cells) {
        for (std::size_t i = 0; i < c.text.size(); ++i) {
            int column = c.column + static_cast<int>(i);
            // Without the cast, a CP437 byte above 127 would be negative where char is signed and
            // never match the cell.
            EXPECT_EQ(consoleCellChar(column, c.row), static_cast<std::uint8_t>(c.text[i]))
                << "cell " << column << "," << c.row;
            if (c.attr >= 0) {
                EXPECT_EQ(consoleCellAttr(column, c.row), c.attr) << "cell " << column << "," << c.row;
            }
        }
    }
}

// Repeats the fixture's start between cuts, which all run inside one test. Colours, bold, blink
// and the saved cursor must not leak: "u before any s" runs right after a script that saved 10,5.
void resetScreen() {
    testHostReset();
    ansiInit();
    consoleClearScreen();
}

void runScripts(const std::vector<Script>& scripts) {
    for (const Script& s : scripts) {
        forEachCut(s.push, [&](const Reads& reads, const std::string& how) {
            resetScreen();
            for (std::string_view read : reads) ansiWrite(read);
            check(s, how.c_str());
        });
    }
}

// A std::string rather than a literal, so that + can join it to the literals in the tables.
const std::string esc = "\x1b";

// The expected cursor is column first, while the sequence gives the row first: [12;40H ends at 40,
// 12. A relative move that would leave the screen is refused whole, not shortened: from column 5,
// 75 to the right reaches 80, but 79 would reach 84 and leaves the cursor at 5.
TEST_F(AnsiTest, CursorMovesAndPositions) {
    runScripts({
        {"H row and column", esc + "[12;40H", 40, 12, -1},
        {"H alone homes", esc + "[5;5H" + esc + "[H", 1, 1, -1},
        {"H with an empty row homes", esc + "[5;5H" + esc + "[;H", 1, 1, -1},
        {"H with a row only", esc + "[5H", 1, 5, -1},
        {"H with a column only", esc + "[;7H", 7, 1, -1},
        {"f is H", esc + "[3;9f", 9, 3, -1},
        {"a third row digit is not the separator", esc + "[123;5H", 1, 12, -1},
        {"a position outside the window is ignored", esc + "[4;4H" + esc + "[26;1H" + esc + "[0;0H", 4, 4, -1},
        {"C moves right", esc + "[1;5H" + esc + "[C" + esc + "[10C", 16, 1, -1},
        {"C to column 80 exactly", esc + "[1;5H" + esc + "[75C", 80, 1, -1},
        {"C past column 80 does nothing", esc + "[1;5H" + esc + "[79C", 5, 1, -1},
        {"a count reads two digits at most", esc + "[1;1H" + esc + "[123C", 13, 1, -1},
        {"a count of 0 moves nothing", esc + "[3;3H" + esc + "[0C" + esc + "[0A", 3, 3, -1},
        {"D moves left, not past column 1", esc + "[5;5H" + esc + "[5D" + esc + "[4D", 1, 5, -1},
        {"A moves up, not past row 1", esc + "[5;5H" + esc + "[5A" + esc + "[4A", 5, 1, -1},
        {"B moves down to row 25 at most", esc + "[20;1H" + esc + "[6B" + esc + "[5B", 1, 25, -1},
        {"s and u", esc + "[5;10H" + esc + "[s" + esc + "[1;1Hx" + esc + "[u", 10, 5, -1},
        {"u before any s goes nowhere", esc + "[3;4H" + esc + "[u", 4, 3, -1},
    });
}

// Attributes hold the foreground in the low four bits, the background in the next three and blink
// in the top one. ANSI and PC number colours differently: in [1;5;33m yellow is PC colour 6, bold
// adds 8 and blink 0x80, giving 0x8E. Digits are read in pairs, so [100m means 10 and then 0, and
// the 0 resets.
TEST_F(AnsiTest, ColoursOfMAndJ) {
    runScripts({
        {"reset, bold, blue background, white", esc + "[0;1;44;37m", 1, 1, 0x1F},
        {"bold alone brightens the foreground index", esc + "[1m", 1, 1, 0x08},
        {"a bare m brightens too", esc + "[34m" + esc + "[m", 1, 1, 0x09},
        {"bold and blink end bright without blinking", esc + "[0m" + esc + "[1;5m", 1, 1, 0x0F},
        {"bold, blink and a colour blink bright", esc + "[1;5;33m", 1, 1, 0x8E},
        {"blink waits for a colour", esc + "[5m", 1, 1, 0x07},
        {"blink stays for the next colour", esc + "[5m" + esc + "[32m", 1, 1, 0x82},
        {"reset and blink", esc + "[0;5m", 1, 1, 0x87},
        {"bold after a colour does not brighten it", esc + "[33;1m", 1, 1, 0x06},
        {"bold stays for later colours", esc + "[1;31m" + esc + "[34m", 1, 1, 0x09},
        {"a background with bold brightens", esc + "[0;31m" + esc + "[1;44m", 1, 1, 0x1C},
        {"reset with a background only", esc + "[1;31;42m" + esc + "[0;44m", 1, 1, 0x17},
        {"reset with a colour clears the background", esc + "[44m" + esc + "[0;32m", 1, 1, 0x02},
        {"0 J resets the colours", esc + "[1;31;44m" + esc + "[0J", 1, 1, 0x07},
        {"long digit runs are cut in twos", esc + "[1;31;44m" + esc + "[100m", 1, 1, 0x07},
        {"unknown parameters leave the sequence bare", esc + "[31m" + esc + "[7m", 1, 1, 0x0C},
        {"separators other than ; are skipped", esc + "[0:1x36m", 1, 1, 0x0B},
        {"ESC not followed by [ drops bold", esc + "[1m" + esc + "xy" + esc + "[31m", 3, 1, 0x04},
    });
}

// Parameters take effect from left to right: in [44;2m the blue background is set before the 2
// clears, so the blanks come out as 0x17. A form feed clears at once but leaves the collected text
// alone, so [3 and 1m still join to red.
TEST_F(AnsiTest, ClearsAndErasure) {
    runScripts({
        {"2 J clears the window and homes", "abc" + esc + "[4;4Hd" + esc + "[2J", 1, 1, -1,
         {{1, 1, "   "}, {4, 4, " "}}},
        {"2 in m clears too, in the colours so far", "abc" + esc + "[44;2m", 1, 1, 0x17, {{1, 1, "  ", 0x17}}},
        {"form feed clears, even inside a sequence", "abc" + esc + "[3\f1m", 1, 1, 0x04, {{1, 1, "   "}}},
        {"K clears to the end of the line", "abcdef" + esc + "[1;3H" + esc + "[K", 3, 1, -1, {{1, 1, "ab    "}}},
        {"K ignores its parameters", "abcdef" + esc + "[1;3H" + esc + "[2K", 3, 1, -1, {{1, 1, "ab    "}}},
        {"k is K", "abcdef" + esc + "[1;3H" + esc + "[k", 3, 1, -1, {{1, 1, "ab    "}}},
    });
}

// Collecting stops only at a final letter, a CR or the length limit. In [6nAB the n is collected
// and A ends the sequence as a move up by 6, from row 10 to row 4, where B is printed. The limit
// is 255 characters: the overlong script has 256, so 255 are shown, three full rows and 15 cells
// of row 4, and the line end leaves the cursor at 1,5.
TEST_F(AnsiTest, TextAndOddSequences) {
    runScripts({
        {"tab at column 1 goes to 8", "\t", 8, 1, -1, {{1, 1, "       ", 0x07}}},
        {"tab at column 8 goes to 16", esc + "[1;8H\t", 16, 1, -1},
        {"tab writes blanks in the current colours", esc + "[44m\tx", 9, 1, -1, {{1, 1, "       x", 0x17}}},
        {"tab inside a sequence", esc + "[3\t1m", 8, 1, 0x04},
        {"ESC x shows the ESC, the x is lost", esc + "xy", 3, 1, -1, {{1, 1, "\x1by"}}},
        {"ESC ESC [ is one sequence", esc + esc + "[31mz", 2, 1, 0x04, {{1, 1, "z"}}},
        {"CR abandons a sequence unseen", "ab" + esc + "[3\rm", 4, 1, 0x07, {{1, 1, "abm"}}},
        {"n is no final: the text runs on to the next final", esc + "[10;1H" + esc + "[6nAB", 2, 4, -1,
         {{1, 4, "B"}}},
        {"an interrupted sequence keeps its text", esc + "[1" + esc + "[31m", 1, 1, 0x0C},
        {"255 characters still end in their final", esc + "[" + std::string(251, ';') + "33m", 1, 1, 0x06},
        {"a longer sequence is shown with a line end", esc + "[" + std::string(254, ';') + "m", 1, 5, 0x07,
         {{1, 1, "[;;;"}, {14, 4, ";; "}}},
        {"a Ctrl-N outside a sequence is its symbol", "\x0e", 2, 1, -1, {{1, 1, "\x0e"}}},
        {"music that holds a final ends at it", esc + "[MEC\x0e", 3, 1, -1, {{2, 1, "\x0e"}}},
        {"control bytes other than CR LF BS BEL show", std::string("\x01\x19\x1a", 3), 4, 1, -1,
         {{1, 1, "\x01\x19\x1a"}}},
    });
}

TEST_F(AnsiTest, PositionsAreThoseOfTheWindow) {
    consoleWindow(1, 1, 80, 24);
    consoleClearScreen();
    ansiWrite(esc + "[24;2H");
    EXPECT_EQ(consoleWhereY(), 24);
    ansiWrite(esc + "[25;1H");   // the status line is outside the window
    EXPECT_EQ(consoleWhereY(), 24);
    ansiWrite(esc + "[20;1H" + esc + "[5B");
    EXPECT_EQ(consoleWhereY(), 20);
    ansiWrite(esc + "[4B");
    EXPECT_EQ(consoleWhereY(), 24);

    // In the 50-line mode a position may lie below row 25, but a move down
    // still ends at row 25.
    consoleSetTextMode(textModeCo80 + textModeFont8x8);
    consoleWindow(1, 1, 80, 49);
    ansiWrite(esc + "[40;1H");
    EXPECT_EQ(consoleWhereY(), 40);
    ansiWrite(esc + "[B");
    EXPECT_EQ(consoleWhereY(), 40);
    ansiWrite(esc + "[20;1H" + esc + "[5B" + esc + "[B");
    EXPECT_EQ(consoleWhereY(), 25);
}

// The tune avoids A to D, which are finals and would end the sequence as a cursor move. Events
// with frequency 0 are silence and are left out of the list of notes.
TEST_F(AnsiTest, MusicPlaysTheLetterAfterTheFirst) {
    ansiWrite(esc + "[MFEG\x0e" + "x");
    std::vector<int> tones;
    for (const SpeakerEvent& e : testSpeakerEvents())
        if (e.frequencyHz != 0) tones.push_back(e.frequencyHz);
    EXPECT_EQ(tones, (std::vector<int>{1400, 1320, 1568}));   // F, E, G of octave 4
    // The display waited for the music: three quarter notes at tempo 120.
    EXPECT_GE(dosMilliseconds(), 3 * 499);
    // The x lands in the first cell, so the music sequence drew nothing and did not move the
    // cursor.
    EXPECT_EQ(consoleCellChar(1, 1), 'x');
    EXPECT_EQ(testSpeakerEvents().back().frequencyHz, 0);
}

// The tempo is beats per minute, so T60 gives 60000 / 60 = 1000 ms a beat, and the 500 ms after
// ansiInit is tempo 120. The setting outlives its sequence until ansiInit restores it.
TEST_F(AnsiTest, MusicSettingsCarryOverAndInitResetsThem) {
    ansiWrite(esc + "[MFT60\x0e");
    EXPECT_EQ(musicState.beatMs, 1000);
    ansiInit();
    EXPECT_EQ(musicState.beatMs, 500);
    EXPECT_EQ(consoleRowText(1), "ANSI Driver installed.");
}

}  // namespace
