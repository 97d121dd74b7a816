// The sysop's terminal: what the renderer sends, read back through a real
// terminal emulator; raw mode and its restore on a pty; the console drawing
// there and taking keys from it.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "platform/bios.h"
#include "platform/console.h"
#include "platform/host/hooks.h"
#include "platform/host/terminal.h"
#include "platform/pc/video_memory.h"
#include "support/testhost.h"
#include "support/host_fixture.h"
#include "support/vterm_screen.h"

namespace {

void put(TerminalImage& image, int column, int row, std::uint8_t ch, std::uint8_t attr) {
    std::size_t at = (std::size_t(row) * videoColumns + column) * 2;
    image.cells[at] = ch;
    image.cells[at + 1] = attr;
}

TerminalImage blankImage() {
    TerminalImage image;
    for (int row = 0; row < videoMaxRows; ++row)
        for (int column = 0; column < videoColumns; ++column) put(image, column, row, ' ', 0x07);
    return image;
}

// Every cell of the emulator against the image: glyph, colours, blink.
void expectShows(const VtermScreen& screen, const TerminalImage& image) {
    for (int row = 0; row < image.rows && row < screen.rows(); ++row)
        for (int column = 0; column < videoColumns && column < screen.columns(); ++column) {
            std::size_t at = (std::size_t(row) * videoColumns + column) * 2;
            std::uint8_t ch = image.cells[at], attr = image.cells[at + 1];
            SCOPED_TRACE("column " + std::to_string(column + 1) + " row " + std::to_string(row + 1));
            ASSERT_EQ(screen.charAt(column + 1, row + 1), ch == 0 || ch == 255 ? ' ' : ch);  // blanks, no-break space
            ASSERT_EQ(screen.foregroundAt(column + 1, row + 1), attr & 0x0F);
            ASSERT_EQ(screen.backgroundAt(column + 1, row + 1), (attr >> 4) & 0x07);
            ASSERT_EQ(screen.blinkAt(column + 1, row + 1), (attr & 0x80) != 0);
        }
    EXPECT_EQ(screen.cursorColumn(), image.cursorColumn + 1);
    EXPECT_EQ(screen.cursorRow(), image.cursorRow + 1);
    EXPECT_EQ(screen.cursorVisible(), image.cursorVisible);
}

// A screen with every glyph and every colour in it.
TerminalImage sampleImage() {
    TerminalImage image = blankImage();
    for (int b = 0; b < 256; ++b) put(image, b % 80, 1 + b / 80, std::uint8_t(b), 0x07);
    for (int a = 0; a < 256; ++a) put(image, a % 80, 6 + a / 80, 'A' + a % 26, std::uint8_t(a));
    image.cursorColumn = 12;
    image.cursorRow = 20;
    return image;
}

TEST(TerminalRender, FullDrawShowsEveryGlyphColourAndTheCursor) {
    TerminalImage image = sampleImage();
    image.cursorVisible = false;
    VtermScreen screen(25, 80);
    screen.feed("garbage left by the shell\r\n");
    screen.feed(terminalRender(nullptr, image, 80, 25));
    expectShows(screen, image);
}

TEST(TerminalRender, SmallChangeSendsOnlyThatCell) {
    TerminalImage before = sampleImage();
    VtermScreen screen(25, 80);
    screen.feed(terminalRender(nullptr, before, 80, 25));

    EXPECT_EQ(terminalRender(&before, before, 80, 25), "");

    TerminalImage after = before;
    put(after, 39, 11, 0xDB, 0x1E);
    std::string bytes = terminalRender(&before, after, 80, 25);
    EXPECT_EQ(bytes.find("\x1b[2J"), std::string::npos);
    EXPECT_LT(bytes.size(), 40u) << bytes;
    screen.feed(bytes);
    expectShows(screen, after);

    // The cursor alone moves and hides.
    TerminalImage moved = after;
    moved.cursorColumn = 79;
    moved.cursorRow = 24;
    moved.cursorVisible = false;
    bytes = terminalRender(&after, moved, 80, 25);
    EXPECT_EQ(bytes, "\x1b[25;80H\x1b[?25l");
    screen.feed(bytes);
    expectShows(screen, moved);
}

// Rows of distinct text in colours, a status line on row 25.
TerminalImage textImage() {
    TerminalImage image = blankImage();
    for (int row = 0; row < 25; ++row) {
        std::string text = "line " + std::to_string(row) + std::string(std::size_t(row * 3), '=');
        for (std::size_t i = 0; i < text.size(); ++i) put(image, int(i), row, std::uint8_t(text[i]), std::uint8_t(1 + row % 15));
    }
    return image;
}

TEST(TerminalRender, TextScrollingUpABandOfRowsIsMovedByTheTerminal) {
    struct Case {
        int top, bottom, lines;   // 0-based rows of the band that moved up
    };
    for (Case c : {Case{0, 23, 1}, Case{0, 23, 3}, Case{5, 23, 1}, Case{0, 24, 2}, Case{2, 12, 4}}) {
        SCOPED_TRACE("band " + std::to_string(c.top) + "-" + std::to_string(c.bottom) + " by " + std::to_string(c.lines));
        TerminalImage before = textImage();
        TerminalImage after = before;
        for (int row = c.top; row <= c.bottom; ++row)
            for (int column = 0; column < 80; ++column) {
                std::size_t at = (std::size_t(row) * videoColumns + column) * 2;
                if (row + c.lines <= c.bottom) {
                    std::size_t from = (std::size_t(row + c.lines) * videoColumns + column) * 2;
                    after.cells[at] = before.cells[from];
                    after.cells[at + 1] = before.cells[from + 1];
                } else {
                    put(after, column, row, column < 8 ? 'N' : ' ', 0x07);   // the new lines
                }
            }
        VtermScreen screen(25, 80);
        screen.feed(terminalRender(nullptr, before, 80, 25));
        std::string bytes = terminalRender(&before, after, 80, 25);
        EXPECT_NE(bytes.find("\x1b[" + std::to_string(c.top + 1) + ";" + std::to_string(c.bottom + 1) + "r"),
                  std::string::npos);
        EXPECT_LT(bytes.size(), 150u * std::size_t(c.lines) + 60);
        screen.feed(bytes);
        expectShows(screen, after);
    }
}

TEST(TerminalRender, ColoursUseTheBrightCodesAndBlink) {
    EXPECT_EQ(terminalAttributeSgr(0x07), "\x1b[0;37;40m");
    EXPECT_EQ(terminalAttributeSgr(0x1E), "\x1b[0;93;44m");
    EXPECT_EQ(terminalAttributeSgr(0x08), "\x1b[0;90;40m");
    EXPECT_EQ(terminalAttributeSgr(0xC4), "\x1b[0;31;41;5m");
    EXPECT_EQ(terminalAttributeSgr(0x7F), "\x1b[0;97;47m");
}

TEST(TerminalRender, ASmallerTerminalGetsOnlyWhatFits) {
    TerminalImage image = sampleImage();
    image.cursorColumn = 5;
    image.cursorRow = 3;
    VtermScreen screen(10, 40);
    screen.feed(terminalRender(nullptr, image, 40, 10));
    // Nothing wrapped into the next row: row 2 ends at byte 39, row 3
    // starts with byte 80.
    EXPECT_EQ(screen.charAt(1, 3), 0x50);
    EXPECT_EQ(screen.charAt(40, 2), 39);
    EXPECT_EQ(screen.cursorColumn(), 6);
    EXPECT_EQ(screen.cursorRow(), 4);
}

// A pty whose slave stands for the sysop's terminal.
struct Pty {
    int master = -1, slave = -1;
    std::string name;
    Pty() {
        struct winsize size = {25, 80, 0, 0};
        char path[128];
        if (openpty(&master, &slave, path, nullptr, &size) == 0) name = path;
        fcntl(master, F_SETFL, O_NONBLOCK);
    }
    ~Pty() { closeMaster(); if (slave >= 0) close(slave); }
    // The far end goes away; the program's next look at its terminal sees it.
    void closeMaster() {
        if (master >= 0) close(master);
        master = -1;
        terminalWantKeys();
        terminalReadKeys();
    }
    // Everything the program has written so far.
    std::string read() {
        std::string out;
        char buffer[4096];
        for (;;) {
            struct pollfd p = {master, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) break;
            ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n <= 0) break;
            out.append(buffer, std::size_t(n));
        }
        return out;
    }
    // Types on the terminal and waits until the bytes can be read on its side.
    // The sysop types, and the program's next look at its terminal takes
    // the keys in.
    void type(std::string_view bytes) {
        ASSERT_EQ(write(master, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        struct pollfd p = {slave, POLLIN, 0};
        ASSERT_EQ(poll(&p, 1, 2000), 1);
        terminalWantKeys();
        terminalReadKeys();
    }
    termios modes() const {
        termios t{};
        tcgetattr(slave, &t);
        return t;
    }
};

bool sameModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag && a.c_cflag == b.c_cflag;
}

bool normalMode(const termios& t) { return (t.c_lflag & ICANON) && (t.c_lflag & ECHO) && (t.c_oflag & OPOST); }

class TerminalTest : public HostTest {};

TEST_F(TerminalTest, RawWhileOpenAndNormalAgainAfterTheRestore) {
    Pty pty;
    ASSERT_FALSE(pty.name.empty());
    termios normal = pty.modes();
    ASSERT_TRUE(terminalOpen(pty.name, false));
    termios raw = pty.modes();
    EXPECT_FALSE(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN));
    EXPECT_FALSE(raw.c_iflag & (ICRNL | IXON));
    EXPECT_FALSE(raw.c_oflag & OPOST);

    terminalSetExitSequence("\x1b[0m\x1b[?25h\x1b[3;1H\n");
    terminalRestore();
    EXPECT_TRUE(sameModes(pty.modes(), normal));
    EXPECT_EQ(pty.read(), "\x1b[0m\x1b[?25h\x1b[3;1H\r\n");   // output processing is back
    terminalRestore();   // a second restore on another way out does nothing
    EXPECT_EQ(pty.read(), "");

    terminalResume();
    EXPECT_FALSE(pty.modes().c_lflag & ICANON);
    EXPECT_FALSE(terminalScreenKnown());
    terminalClose();
    EXPECT_TRUE(sameModes(pty.modes(), normal));
    EXPECT_FALSE(terminalActive());

    EXPECT_FALSE(terminalOpen("/dev/null", false));
    EXPECT_FALSE(terminalOpen(dir() + "/missing", false));
}

TEST_F(TerminalTest, ConsoleDrawsOnTheTerminalDoorLocalNames) {
    Pty pty;
    testSetEnv("DOOR_LOCAL", pty.name);
    consoleInit();
    ASSERT_TRUE(terminalActive());
    VtermScreen screen(25, 80);

    consoleTextColor(14);
    consoleTextBackground(1);
    consoleWrite("Welcome \x01 to the door\r\n");
    consoleTextColor(7 + 128);
    consoleTextBackground(0);
    consoleWrite("\xb0\xb1\xb2\xdb");
    consoleFlush();
    screen.feed(pty.read());
    EXPECT_EQ(screen.rowText(1), "Welcome \x01 to the door");
    EXPECT_EQ(screen.foregroundAt(1, 1), 14);
    EXPECT_EQ(screen.backgroundAt(1, 1), 1);
    EXPECT_EQ(screen.rowText(2), "\xb0\xb1\xb2\xdb");
    EXPECT_TRUE(screen.blinkAt(1, 2));
    EXPECT_EQ(screen.cursorColumn(), 5);
    EXPECT_EQ(screen.cursorRow(), 2);

    // Many writes, one draw of what changed; a flush with no change sends nothing.
    for (int i = 0; i < 20; ++i) consoleWrite(".");
    consoleGotoXY(1, 10);
    consoleWrite("row ten");
    consoleFlush();
    std::string bytes = pty.read();
    EXPECT_EQ(bytes.find("\x1b[2J"), std::string::npos);
    screen.feed(bytes);
    EXPECT_EQ(screen.rowText(2), "\xb0\xb1\xb2\xdb" + std::string(20, '.'));
    EXPECT_EQ(screen.rowText(10), "row ten");
    consoleFlush();
    EXPECT_EQ(pty.read(), "");

    // A bell rings on the terminal; it takes no cell.
    consoleWrite("\a");
    consoleFlush();
    EXPECT_EQ(pty.read(), "\a");

    // What a program writes straight into video memory is drawn too.
    videoMemory(colorTextSegment)[2 * 80 * 4] = 'V';
    consoleFlush();
    screen.feed(pty.read());
    EXPECT_EQ(screen.charAt(1, 5), 'V');

    // Every cell as the console holds it.
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column) {
            ASSERT_EQ(screen.charAt(column, row), consoleCellChar(column, row));
            ASSERT_EQ(screen.foregroundAt(column, row), consoleCellAttr(column, row) & 0x0F);
        }

    // The end: normal mode, colours reset, cursor shown below what was drawn.
    termios normal{};
    consoleAtExit();
    normal = pty.modes();
    EXPECT_TRUE(normal.c_lflag & ICANON);
    EXPECT_TRUE(normal.c_lflag & ECHO);
    bytes = pty.read();
    EXPECT_EQ(bytes, "\x1b[0m\x1b[?25h\x1b[10;1H\r\n");
}

TEST_F(TerminalTest, LongOutputIsDrawnEveryThirtyMilliseconds) {
    Pty pty;
    testSetEnv("DOOR_LOCAL", pty.name);
    consoleInit();
    consoleFlush();
    pty.read();

    testClockAdvance(10);
    consoleWrite("first");
    EXPECT_EQ(pty.read(), "");   // too soon: only the cells change
    testClockAdvance(25);
    consoleWrite(" second");
    VtermScreen screen(25, 80);
    screen.feed(pty.read());
    EXPECT_EQ(screen.rowText(1), "first second");
    consoleWrite(" third");
    EXPECT_EQ(pty.read(), "");
}

TEST_F(TerminalTest, KeysTypedOnTheTerminalReachTheConsole) {
    Pty pty;
    testSetEnv("DOOR_LOCAL", pty.name);
    consoleInit();
    ASSERT_TRUE(terminalActive());

    EXPECT_FALSE(consoleKeyPressed());
    pty.type("\x1b[Ax\x03\r");
    EXPECT_TRUE(consoleKeyPressed());
    EXPECT_EQ(consoleReadKey(), 0);
    EXPECT_EQ(consoleReadKey(), 72);
    EXPECT_EQ(consoleReadKey(), 'x');
    EXPECT_EQ(consoleReadKey(), 3);   // Ctrl-C is a key: no signal in raw mode
    EXPECT_EQ(consoleReadKey(), 13);

    // A lone ESC arrives after a short wait for the rest of a sequence.
    pty.type("\x1b");
    EXPECT_TRUE(consoleKeyPressed());
    EXPECT_EQ(consoleReadKey(), 27);

    pty.type("ab\x7f" "c\r");
    EXPECT_EQ(consoleReadLine(), "ac");
}

TEST_F(TerminalTest, ATerminalThatHangsUpIsGivenUp) {
    Pty pty;
    testSetEnv("DOOR_LOCAL", pty.name);
    consoleInit();
    ASSERT_TRUE(terminalActive());
    pty.closeMaster();
    close(pty.slave);
    pty.slave = -1;
    EXPECT_FALSE(consoleKeyPressed());
    EXPECT_FALSE(terminalActive());
    consoleWrite("still here");
    consoleFlush();
    EXPECT_EQ(consoleRowText(1), "still here");
}

TEST_F(TerminalTest, ARemoteCallNeverDrawsOnTheCallersLine) {
    Pty pty;
    testSetEnv("DOOR_LOCAL", pty.name);
    consoleInit();
    consoleCallKnown(false);   // the caller is elsewhere: the sysop keeps the screen
    EXPECT_TRUE(terminalActive());

    hostRegisterLineFd(pty.slave);
    consoleCallKnown(false);
    hostUnregisterLineFd(pty.slave);
    EXPECT_FALSE(terminalActive());
    EXPECT_TRUE(normalMode(pty.modes()));
    pty.read();
    consoleWrite("local only");
    consoleFlush();
    EXPECT_EQ(pty.read(), "");
}

TEST_F(TerminalTest, TestsNeverTakeTheControllingTerminalAndNoneMeansHeadless) {
    consoleCallKnown(true);
    EXPECT_FALSE(terminalActive());

    testSetEnv("DOOR_LOCAL", "none");
    consoleInit();
    consoleCallKnown(true);
    EXPECT_FALSE(terminalActive());
}

}  // namespace
