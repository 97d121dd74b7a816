#include "kit/config/dropfiles/dorinfo.h"

#include <string>

#include "kit/config/dropfiles/droplines.h"
#include "kit/config/dropfiles/fields.h"
#include "kit/config/numbers.h"
#include "kit/core/doorinfo.h"
#include "kit/screen/video.h"

namespace {

// Line 5 is the speed and the line settings, "2400 BAUD,N,8,1". The speed
// is the text before the blank ahead of "BAUD"; some packages write the bare
// speed ("57600"), which is then the number at the start of the line.
std::uint16_t speedOf(std::string_view line, bool& local) {
    std::string upper = upperCase(line);
    std::size_t baud = upper.find("BAUD");
    if (baud == std::string::npos) {
        std::string_view text = upper;
        std::size_t start = text.find_first_not_of(' ');
        if (start == std::string_view::npos) return 0;
        text.remove_prefix(start);
        std::size_t end = 0;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
        return numberWord(text.substr(0, end));
    }
    std::string text = upper.substr(0, baud == 0 ? 0 : baud - 1);
    if (!text.empty() && text[0] == ' ') text.erase(0, 1);
    if (text == "LOCA" || text == "LOCAL") local = true;
    return numberWord(text);
}

}  // namespace

void readDorinfo() { readDorinfoFile("DORINFO" + std::to_string(doorInfo.nodeNumber) + ".DEF"); }

void readDorinfoFile(std::string_view fileName) {
    std::string name(fileName);
    DropLines file = readDropLines(name, "Can't open " + name, 12);
    doorInfo.localMode = false;

    std::string_view port = file.line(4);
    doorInfo.comPort = static_cast<std::uint8_t>(port.size() >= 4 ? digitNumber(port[3]) : 0);
    if (doorInfo.comPort == 0) doorInfo.localMode = true;

    bool local = false;
    doorInfo.baudRate = speedOf(file.line(5), local);
    if (local || doorInfo.baudRate == 0) doorInfo.localMode = true;

    doorInfo.userFirstName = file.line(7);
    doorInfo.userLastName = file.line(8);
    doorInfo.graphicsMode = static_cast<std::uint8_t>(numberByte(trimBlanks(file.line(10))) + 1 + (doorInfo.color1 ? 1 : 0));
    doorInfo.securityLevel = numberWord(trimBlanks(file.line(11)));
    doorInfo.timeLeft = minutesWithinMaxTime(numberHeld(trimBlanks(file.line(12))));

    doorInfo.userFirstName = upperCase(doorInfo.userFirstName);
    doorInfo.userLastName = upperCase(doorInfo.userLastName);
}
