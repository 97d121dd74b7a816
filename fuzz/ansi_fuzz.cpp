// The local ANSI interpreter and its music player on any bytes, in any
// window, cut into calls at any places (the file display hands it one
// character at a time). The cursor stays inside the window, no cell outside
// it changes, the collected sequence stays within its 255 characters, and
// the speaker plays only notes of the table, in time order, and is silent
// whenever a call returns.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "kit/screen/ansi.h"
#include "kit/screen/music.h"
#include "platform/console.h"

namespace {

struct Window {
    int left, top, right, bottom;
};

// The kit's own window above the status line, the whole screen, a small one
// in the middle and one too narrow for a tab stop.
constexpr Window windows[] = {
    {1, 1, 80, 24},
    {1, 1, 80, 25},
    {11, 5, 40, 12},
    {70, 20, 74, 22},
};

bool isNote(int frequencyHz) {
    return std::find(std::begin(noteFrequencies), std::end(noteFrequencies), frequencyHz) !=
           std::end(noteFrequencies);
}

void checkScreen(const Window& w) {
    int width = w.right - w.left + 1;
    int height = w.bottom - w.top + 1;
    int column = consoleWhereX();
    int row = consoleWhereY();
    if (column < 1 || column > width || row < 1 || row > height) std::abort();
    if (ansiState.sequenceText.size() > 255) std::abort();
    if (ansiState.foregroundIndex < 0 || ansiState.foregroundIndex > 7) std::abort();
}

// Events from `checked` on; the ones before were checked after an earlier call.
void checkSpeaker(std::size_t& checked) {
    const auto& events = testSpeakerEvents();
    for (std::size_t i = checked; i < events.size(); ++i) {
        if (events[i].frequencyHz != 0 && (events[i].frequencyHz <= 18 || !isNote(events[i].frequencyHz)))
            std::abort();
        if (i > 0 && events[i].atMs < events[i - 1].atMs) std::abort();
    }
    if (!events.empty() && events.back().frequencyHz != 0) std::abort();
    checked = events.size();
}

bool outside(const Window& w, int column, int row) {
    return column < w.left || column > w.right || row < w.top || row > w.bottom;
}

// The cells outside the window, row by row, character and attribute.
std::vector<std::uint8_t> cellsOutside(const Window& w) {
    std::vector<std::uint8_t> cells;
    for (int row = 1; row <= consoleRows(); ++row)
        for (int column = 1; column <= consoleColumns; ++column)
            if (outside(w, column, row)) {
                cells.push_back(consoleCellChar(column, row));
                cells.push_back(consoleCellAttr(column, row));
            }
    return cells;
}

// The first byte picks the window, the text mode and how the bytes are cut.
void run(const std::uint8_t* data, std::size_t size) {
    std::uint8_t setup = size > 0 ? data[0] : 0;
    const Window& w = windows[setup & 3];
    if (setup & 4) consoleSetTextMode(textModeCo80 + textModeFont8x8);
    consoleWindow(w.left, w.top, w.right, w.bottom);
    ansiInit();
    const std::vector<std::uint8_t> before = cellsOutside(w);
    std::size_t cut = (setup >> 3) == 0 ? size : (setup >> 3);
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!text.empty()) text.remove_prefix(1);
    std::size_t checked = 0;
    while (!text.empty()) {
        std::size_t n = std::min(cut, text.size());
        ansiWrite(text.substr(0, n));
        text.remove_prefix(n);
        checkScreen(w);
        checkSpeaker(checked);
    }
    if (cellsOutside(w) != before) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    testHostReset();
    int exitCode = testRunUntilHalt([&] { run(data, size); });
    // Music is never waited for by a key, so a very long piece runs into the
    // test host's limit on time without input; anything else that ends the
    // program is a fault.
    if (exitCode != -1 && exitCode != 254) std::abort();
    return 0;
}
