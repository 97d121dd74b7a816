// The console's cost: text through the window with scrolling, and the bytes
// the sysop's terminal is sent for a whole screen, a small change and a
// scrolled screen.

#include <benchmark/benchmark.h>

#include <string>

#include "platform/console.h"
#include "platform/host/terminal.h"
#include "platform/pc/video_memory.h"

namespace {

// Gives 79 bytes that run from 0xB0 to 0xDF and start again at 0xB0 after 48. One column short of
// the 80-column screen, the line stays clear of a wrap at the right edge.
std::string busyLine() {
    std::string line;
    for (int i = 0; i < 79; ++i) line += char(0xB0 + i % 48);
    return line;
}

void BM_ConsoleWriteLinesScrolling(benchmark::State& state) {
    consoleInit();
    consoleWindow(1, 1, 80, 24);
    std::string line = busyLine();
    for (auto _ : state) {
        consoleWriteLine(line);
    }
    // The 2 stands for the line end that consoleWriteLine adds, so one iteration counts as 81
    // bytes.
    state.SetBytesProcessed(state.iterations() * std::int64_t(line.size() + 2));
}
BENCHMARK(BM_ConsoleWriteLinesScrolling);

void BM_ConsoleWriteCharByChar(benchmark::State& state) {
    consoleInit();
    // Here the line end is part of the string, so size() already gives the 81 bytes.
    std::string line = busyLine() + "\r\n";
    for (auto _ : state) {
        for (char c : line) consoleWriteChar(c);
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(line.size()));
}
BENCHMARK(BM_ConsoleWriteCharByChar);

// Takes a copy of the cells, so an image stays as it was while the console is written to again.
// That lets the benchmarks below hold a before and an after. Console positions start at 1 and
// those of the image at 0: (10, 12) becomes column 9, row 11.
TerminalImage imageOfConsole() {
    TerminalImage image;
    const std::uint8_t* cells = videoCells();
    std::copy(cells, cells + videoBytes, image.cells);
    image.rows = consoleRows();
    image.cursorColumn = consoleWhereX() - 1;
    image.cursorRow = consoleWhereY() - 1;
    return image;
}

// A screen of colourful art: every cell a block glyph in its own colours.
void fillArt() {
    consoleInit();
    consoleWindow(1, 1, 80, 25);
    for (int row = 1; row <= 25; ++row) {
        consoleGotoXY(1, row);
        // Row 25 stops at column 79, because a character in the bottom right cell would scroll the
        // art up a row.
        for (int column = 1; column <= (row == 25 ? 79 : 80); ++column) {
            // The modulo keeps the top attribute bit clear: row 25, column 79 gives 254 % 128 =
            // 126. Neighbours in a row always differ in attribute.
            consoleSetTextAttr(std::uint8_t((row * 7 + column) % 128));
            consoleWriteChar(char(0xB0 + (row + column) % 48));
        }
    }
}

// Renders in every iteration and counts the bytes the terminal is sent.
template <typename Render>
void renderEach(benchmark::State& state, Render render) {
    // Keeps the size of the last render only, which is enough as each iteration renders the same
    // images.
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string out = render();
        bytes = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.counters["bytesSent"] = double(bytes);
}

void BM_RenderWholeScreen(benchmark::State& state) {
    fillArt();
    TerminalImage image = imageOfConsole();
    // With no earlier image to compare against, the whole screen has to be sent.
    renderEach(state, [&] { return terminalRender(nullptr, image, 80, 25); });
}
BENCHMARK(BM_RenderWholeScreen);

void BM_RenderOneLineTyped(benchmark::State& state) {
    fillArt();
    // Must be taken before the text is written, so that the two images differ by its 19 cells and
    // the cursor.
    TerminalImage before = imageOfConsole();
    consoleGotoXY(10, 12);
    consoleSetTextAttr(0x0F);
    consoleWrite("typed by the caller");
    TerminalImage after = imageOfConsole();
    renderEach(state, [&] { return terminalRender(&before, after, 80, 25); });
}
BENCHMARK(BM_RenderOneLineTyped);

void BM_RenderAfterScroll(benchmark::State& state) {
    fillArt();
    // Leaves row 25 outside the window, so the scroll moves rows 1 to 24 and the bottom row stays
    // put.
    consoleWindow(1, 1, 80, 24);
    TerminalImage before = imageOfConsole();
    // From the window's last row the line feed has nowhere to go but to scroll by one.
    consoleGotoXY(1, 24);
    consoleWrite("\r\n");
    TerminalImage after = imageOfConsole();
    renderEach(state, [&] { return terminalRender(&before, after, 80, 25); });
}
BENCHMARK(BM_RenderAfterScroll);

}  // namespace

BENCHMARK_MAIN();
