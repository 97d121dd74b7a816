// The console on video memory: output, wrap and scroll inside a window,
// colours, clearing, text modes, line input; and the BIOS video services.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/bios.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/host/hooks.h"
#include "support/testhost.h"
#include "support/host_fixture.h"

namespace {

class ConsoleTest : public HostTest {};

// Rows of a rectangle of the screen as text, blanks kept.
std::vector<std::string> screenRows(int left, int top, int right, int bottom) {
    std::vector<std::string> rows;
    for (int row = top; row <= bottom; ++row) {
        std::string text;
        for (int column = left; column <= right; ++column) text += char(consoleCellChar(column, row));
        rows.push_back(text);
    }
    return rows;
}

struct WriteCase {
    const char* name;
    std::string text;
    std::vector<std::string> rows;   // the 6 x 3 window at columns 3-8, rows 2-4
    int whereX, whereY;
};

// Output in a small window: the frame around it (dots) must stay untouched.
TEST_F(ConsoleTest, WriteActsOnControlsWrapsAndScrollsInsideTheWindow) {
    const std::vector<WriteCase> cases = {
        {"plain", "abc", {"abc   ", "      ", "      "}, 4, 1},
        {"carriage return", "abc\rX", {"Xbc   ", "      ", "      "}, 2, 1},
        {"line feed keeps the column", "ab\ncd", {"ab    ", "  cd  ", "      "}, 5, 2},
        {"line end", "ab\r\ncd", {"ab    ", "cd    ", "      "}, 3, 2},
        {"backspace moves without erasing, stops at the edge", "ab\b\b\bX", {"Xb    ", "      ", "      "}, 2, 1},
        {"bell does not show", "a\ab", {"ab    ", "      ", "      "}, 3, 1},
        {"other controls show as glyphs", std::string("\x01\x1b\x0c", 3), {"\x01\x1b\x0c   ", "      ", "      "}, 4, 1},
        {"wrap at the right edge", "abcdefgh", {"abcdef", "gh    ", "      "}, 3, 2},
        {"exactly full row moves to the next", "abcdef", {"abcdef", "      ", "      "}, 1, 2},
        {"last cell of the last row scrolls", "abcdefghijklmnopqr", {"ghijkl", "mnopqr", "      "}, 1, 3},
        {"line feed at the bottom scrolls", "1\r\n2\r\n3\n", {"2     ", "3     ", "      "}, 2, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        consoleInit();
        consoleTextBackground(0);
        consoleTextColor(7);
        consoleWindow(1, 1, 80, 25);
        for (int row = 1; row <= 5; ++row) consoleWrite(std::string(10, '.') + "\r\n");
        consoleWindow(3, 2, 8, 4);
        consoleClearScreen();
        consoleWrite(c.text);
        EXPECT_EQ(screenRows(3, 2, 8, 4), c.rows);
        EXPECT_EQ(consoleWhereX(), c.whereX);
        EXPECT_EQ(consoleWhereY(), c.whereY);
        // The frame around the window.
        EXPECT_EQ(consoleRowText(1), "..........");
        EXPECT_EQ(consoleRowText(5), "..........");
        for (int row = 2; row <= 4; ++row) {
            EXPECT_EQ(consoleCellChar(2, row), '.');
            EXPECT_EQ(consoleCellChar(9, row), '.');
        }
    }
}

TEST_F(ConsoleTest, ColoursGoIntoTheCellsAndBlanksTakeTheCurrentAttribute) {
    consoleTextColor(14);
    consoleTextBackground(1);
    EXPECT_EQ(consoleTextAttr(), 0x1E);
    consoleTextColor(4 + 128);
    EXPECT_EQ(consoleTextAttr(), 0x94);
    consoleTextColor(20);   // above 15: the low four bits, and blink
    EXPECT_EQ(consoleTextAttr(), 0x94);
    consoleTextBackground(9);   // only 0-7
    EXPECT_EQ(consoleTextAttr(), 0x94);

    consoleSetTextAttr(0x1E);
    consoleWrite("A");
    EXPECT_EQ(consoleCellChar(1, 1), 'A');
    EXPECT_EQ(consoleCellAttr(1, 1), 0x1E);

    // A scroll blanks the new bottom row in the current attribute.
    consoleWindow(1, 1, 80, 2);
    consoleSetTextAttr(0x47);
    consoleWrite("\r\n\r\n");
    EXPECT_EQ(consoleCellChar(1, 1), ' ');
    EXPECT_EQ(consoleCellAttr(1, 2), 0x47);
    EXPECT_EQ(consoleCellAttr(80, 2), 0x47);
    EXPECT_EQ(consoleCellAttr(1, 3), 0x07);   // below the window
}

TEST_F(ConsoleTest, ClearScreenAndClearEolStayInTheWindow) {
    for (int row = 1; row <= 25; ++row) {
        consoleGotoXY(1, row);
        consoleWrite(std::string(row == 25 ? 79 : 80, 'x'));
    }
    consoleWindow(11, 6, 20, 8);
    consoleSetTextAttr(0x20);
    consoleGotoXY(4, 2);
    consoleClearEol();
    EXPECT_EQ(consoleRowText(7).substr(10, 10), "xxx       ");
    EXPECT_EQ(consoleCellChar(21, 7), 'x');
    EXPECT_EQ(consoleCellAttr(13, 7), 0x07);
    EXPECT_EQ(consoleCellAttr(14, 7), 0x20);
    EXPECT_EQ(consoleWhereX(), 4);   // the cursor stays

    consoleGotoXY(5, 3);
    consoleClearScreen();
    EXPECT_EQ(consoleWhereX(), 1);
    EXPECT_EQ(consoleWhereY(), 1);
    for (int row = 6; row <= 8; ++row) {
        EXPECT_EQ(consoleRowText(row).substr(10, 10), "          ");
        EXPECT_EQ(consoleCellAttr(20, row), 0x20);
        EXPECT_EQ(consoleCellChar(10, row), 'x');
        EXPECT_EQ(consoleCellChar(21, row), 'x');
    }
    EXPECT_EQ(consoleRowText(5), std::string(80, 'x'));
    EXPECT_EQ(consoleRowText(9), std::string(80, 'x'));
}

TEST_F(ConsoleTest, WindowAndGotoRejectWhatDoesNotFit) {
    consoleWindow(5, 3, 40, 10);
    EXPECT_EQ(consoleWhereX(), 1);
    EXPECT_EQ(consoleWhereY(), 1);
    consoleGotoXY(36, 7);
    consoleWrite("Z");
    EXPECT_EQ(consoleCellChar(40, 9), 'Z');
    EXPECT_EQ(consoleWhereX(), 1);
    EXPECT_EQ(consoleWhereY(), 8);

    // Positions outside the window are ignored.
    consoleGotoXY(3, 4);
    for (auto [column, row] : std::vector<std::pair<int, int>>{{0, 1}, {37, 1}, {1, 0}, {1, 9}}) {
        consoleGotoXY(column, row);
        EXPECT_EQ(consoleWhereX(), 3);
        EXPECT_EQ(consoleWhereY(), 4);
    }
    // So are windows that do not fit the screen or are turned round.
    for (auto w : std::vector<std::vector<int>>{{0, 1, 80, 25}, {1, 1, 81, 25}, {1, 1, 80, 26}, {10, 1, 9, 25}, {1, 5, 80, 4}}) {
        consoleWindow(w[0], w[1], w[2], w[3]);
        EXPECT_EQ(consoleWindowLeft(), 5);
        EXPECT_EQ(consoleWindowTop(), 3);
        EXPECT_EQ(consoleWindowRight(), 40);
        EXPECT_EQ(consoleWindowBottom(), 10);
    }
}

TEST_F(ConsoleTest, TextModeSwitchesBetween25And50Rows) {
    EXPECT_EQ(consoleTextMode(), textModeCo80);
    EXPECT_EQ(consoleRows(), 25);
    consoleWrite("old");
    consoleSetTextAttr(0x1F);

    consoleSetTextMode(textModeCo80 + textModeFont8x8);
    EXPECT_EQ(consoleTextMode(), textModeCo80 + textModeFont8x8);
    EXPECT_EQ(consoleRows(), 50);
    EXPECT_EQ(consoleWindowBottom(), 50);
    EXPECT_EQ(consoleTextAttr(), 0x07);
    EXPECT_EQ(consoleRowText(1), "");
    consoleWindow(1, 1, 80, 49);
    EXPECT_EQ(consoleWindowBottom(), 49);
    consoleGotoXY(1, 49);
    consoleWrite("row 49");
    EXPECT_EQ(consoleRowText(49), "row 49");

    consoleSetTextMode(textModeCo80);
    EXPECT_EQ(consoleRows(), 25);
    EXPECT_EQ(consoleWindowBottom(), 25);
    consoleWindow(1, 1, 80, 49);   // does not fit 25 rows
    EXPECT_EQ(consoleWindowBottom(), 25);
}

TEST_F(ConsoleTest, ReadLineEchoesEditsAndCuts) {
    struct Case {
        const char* keys;
        int maxLength;
        std::string line, echo;
    };
    const std::vector<Case> cases = {
        {"sysop\r", 255, "sysop", "sysop"},
        {"ab\bc\r", 255, "ac", "ac"},
        {"\b\ba\r", 255, "a", "a"},
        {"abcdef\r", 3, "abc", "abc"},
        {"a\x01\x1b" "b\r", 255, "ab", "ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        testHostReset();
        testKeyboardType(c.keys);
        EXPECT_EQ(consoleReadLine(c.maxLength), c.line);
        EXPECT_EQ(consoleRowText(1), c.echo);
        EXPECT_EQ(consoleWhereX(), 1);   // Enter echoes a line end
        EXPECT_EQ(consoleWhereY(), 2);
    }
    // An extended key (0 and its scan code) adds nothing.
    testHostReset();
    testKeyboardType("x");
    testKeyboardExtended(72);
    testKeyboardType("y\r");
    EXPECT_EQ(consoleReadLine(), "xy");
}

TEST_F(ConsoleTest, ReadKeyWaitsForAKeyThatComesLater) {
    std::int64_t due = dosMilliseconds() + 5000;
    testKeyboardTypeAt(due, "k");
    EXPECT_FALSE(consoleKeyPressed());
    EXPECT_EQ(consoleReadKey(), 'k');
    EXPECT_GE(dosMilliseconds(), due);
    testKeyboardExtended(59);
    EXPECT_TRUE(consoleKeyPressed());
    EXPECT_EQ(consoleReadKey(), 0);
    EXPECT_EQ(consoleReadKey(), 59);
}

TEST_F(ConsoleTest, CursorShapeAndDirectVideo) {
    EXPECT_TRUE(consoleCursorVisible());
    Registers r;
    r.ax = 0x0100;
    r.cx = 0x2000;
    biosVideo(r);
    EXPECT_FALSE(consoleCursorVisible());
    r.ax = 0x0100;
    r.cx = 0x0E0F;
    biosVideo(r);
    EXPECT_TRUE(consoleCursorVisible());

    consoleSetDirectVideo(false);
    EXPECT_FALSE(consoleDirectVideo());
    consoleWrite("bios");
    EXPECT_EQ(consoleRowText(1), "bios");
}

TEST_F(ConsoleTest, BiosAnswersAsAVgaWithAColourDisplay) {
    Registers ega;
    ega.ax = 0x1200;
    ega.bx = 0x0010;
    biosVideo(ega);
    EXPECT_NE(ega.bx, 0x0010);
    EXPECT_EQ(ega.bh(), 0);
    EXPECT_EQ(ega.bl(), 3);

    Registers font;
    font.ax = 0x1130;
    biosVideo(font);
    EXPECT_EQ(font.cx, 16);
    consoleSetTextMode(textModeCo80 + textModeFont8x8);
    font.ax = 0x1130;
    biosVideo(font);
    EXPECT_EQ(font.cx, 8);

    EXPECT_EQ((biosEquipmentWord() >> 4) & 3, 2);   // 80 x 25 colour

    // An unknown function leaves the registers alone.
    Registers other;
    other.ax = 0x4F00;
    other.bx = 0x1234;
    biosVideo(other);
    EXPECT_EQ(other.ax, 0x4F00);
    EXPECT_EQ(other.bx, 0x1234);
}

TEST_F(ConsoleTest, VideoMemorySegmentsAreTheConsoleCells) {
    std::uint8_t* color = videoMemory(colorTextSegment);
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(videoMemory(monoTextSegment), color);
    EXPECT_EQ(videoMemory(0xA000), nullptr);

    consoleGotoXY(3, 2);
    consoleSetTextAttr(0x4E);
    consoleWrite("Q");
    std::size_t at = (80 * 1 + 2) * 2;
    EXPECT_EQ(color[at], 'Q');
    EXPECT_EQ(color[at + 1], 0x4E);

    // The screen save copies 4000 bytes aside and back.
    std::vector<std::uint8_t> saved(color, color + 4000);
    consoleClearScreen();
    std::copy(saved.begin(), saved.end(), color);
    EXPECT_EQ(consoleCellChar(3, 2), 'Q');
    EXPECT_EQ(consoleCellAttr(3, 2), 0x4E);
    // In the 50-row mode the rows past 25 follow the first 4000 bytes.
    consoleSetTextMode(textModeCo80 + textModeFont8x8);
    consoleGotoXY(1, 26);
    consoleWrite("R");
    EXPECT_EQ(color[4000], 'R');
}

}  // namespace

namespace {

// Runs `body` in a child on the real host (no controlling terminal, standard
// error on a pipe) and returns what it wrote to standard error.
std::string standardErrorOfChild(void (*body)()) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return "pipe failed";
    pid_t pid = fork();
    if (pid == 0) {
        setsid();
        dup2(pipeFds[1], 2);
        close(pipeFds[0]);
        close(pipeFds[1]);
        unsetenv("DOOR_LOCAL");
        testHostRemove();
        consoleInit();
        body();
        consoleAtExit();
        _exit(0);
    }
    close(pipeFds[1]);
    std::string out;
    char buffer[512];
    ssize_t n;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) out.append(buffer, std::size_t(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return out;
}

TEST(ConsoleAtExit, ANeverDrawnScreenGoesToStandardErrorButNotToTheCallersLine) {
    EXPECT_EQ(standardErrorOfChild([] {
                  consoleCallKnown(true);   // no terminal to draw on
                  consoleWriteLine("Runtime error 2: file not found");
                  consoleGotoXY(5, 4);
                  consoleWrite("\xdb caf\x82");
              }),
              "Runtime error 2: file not found\n    \u2588 caf\u00e9\n");
    EXPECT_EQ(standardErrorOfChild([] {
                  hostRegisterLineFd(2);
                  consoleCallKnown(false);
                  hostUnregisterLineFd(2);
                  consoleWriteLine("Runtime error 2: file not found");
              }),
              "");
}

}  // namespace
