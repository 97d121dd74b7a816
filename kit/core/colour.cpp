#include "kit/core/colour.h"

#include <string>

#include "kit/comm/port.h"
#include "kit/core/doorinfo.h"
#include "platform/console.h"

std::uint8_t currentForeground = 7, currentBackground = 0;
std::uint8_t defaultForeground = 7, defaultBackground = 0;
std::uint8_t localForeground = 7, localBackground = 0;

namespace {

// SGR codes per PC colour; from 100 up the code is sent bold, 100 taken off.
constexpr int ansiForegroundCodes[16] = {30,  34,  32,  36,  31,  35,  33,  37,
                                         130, 134, 132, 136, 131, 135, 133, 137};
constexpr int ansiBackgroundCodes[8] = {40, 44, 42, 46, 41, 45, 43, 47};

// Straight to the port: colours sit below input and output (the line
// editor colours its field).
void sendToCaller(const std::string& sequence) {
    sendBlock(reinterpret_cast<const std::uint8_t*>(sequence.data()), sequence.size());
}

}  // namespace

void colourInit() {
    currentForeground = defaultForeground = localForeground = 7;
    currentBackground = defaultBackground = localBackground = 0;
}

std::string ansiForegroundSequence(int color) {
    if (color < 0 || color > 15) return "";
    int code = ansiForegroundCodes[color];
    if (code < 100) return "\x1b[0;" + std::to_string(code) + "m";
    return "\x1b[1;" + std::to_string(code - 100) + "m";
}

std::string ansiBackgroundSequence(int color) {
    if (color < 0 || color > 15) return "";
    return "\x1b[" + std::to_string(ansiBackgroundCodes[color & 7]) + "m";
}

// A colour outside 0 to 15 has no code and changes nothing on either side.
void setForeground(int color) {
    if (!doorInfo.ansiMode || color < 0 || color > 15) return;
    setLocalForeground(color);
    currentForeground = static_cast<std::uint8_t>(color);
    if (doorInfo.localMode) return;
    sendToCaller(ansiForegroundSequence(color));
}

void setBackground(int color) {
    if (!doorInfo.ansiMode || color < 0 || color > 15) return;
    if (color >= 8) color -= 8;
    setLocalBackground(color);
    currentBackground = static_cast<std::uint8_t>(color);
    if (doorInfo.localMode) return;
    sendToCaller(ansiBackgroundSequence(color));
}

void setLocalForeground(int color) {
    if (doorInfo.localColor) consoleTextColor(color);
    localForeground = static_cast<std::uint8_t>(color);
}

void setLocalBackground(int color) {
    if (doorInfo.localColor) consoleTextBackground(color);
    localBackground = static_cast<std::uint8_t>(color);
}
