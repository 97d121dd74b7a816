#include "door/pipecodes.h"

#include <string>

#include "kit/core/door.h"

namespace {

bool isDigit(char c, char highest) {
    return c >= '0' && c <= highest;
}

}  // namespace

long pipeCodeValue(std::string_view text, std::size_t pos, String& numberText) {
    char first = pos + 1 < text.size() ? text[pos + 1] : '\0';
    char second = pos + 2 < text.size() ? text[pos + 2] : '\0';
    if (isDigit(first, '3')) numberText = std::string_view(&first, 1);
    if (isDigit(second, '9')) numberText += second;
    // Read as a 16-bit integer; digits beyond its range read as 0.
    long value = 0;
    for (char c : numberText.view()) {
        value = value * 10 + (c - '0');
        if (value > 32767) return 0;
    }
    return value;
}

void pipeWrite(std::string_view text) {
    String numberText;
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (text[pos] != '|') {
            writeText(text.substr(pos, 1));
            ++pos;
            continue;
        }
        long value = pipeCodeValue(text, pos, numberText);
        // A background number above 15 has no colour; setBackground leaves
        // such a code without effect.
        if (value < 16)
            setForeground(static_cast<int>(value));
        else
            setBackground(static_cast<int>(value - 16));
        pos += pipeCodeLength;
    }
}

std::string pipeCodesRemoved(std::string_view line) {
    std::string out;
    for (std::size_t pos = 0; pos < line.size();) {
        if (line[pos] == '|') {
            pos += pipeCodeLength;
            continue;
        }
        out += line[pos++];
    }
    return out;
}

std::string pipeCodesToAnsi(std::string_view line) {
    String numberText;
    std::string ansi;
    bool coloured = false;
    std::size_t pos = 0;
    while (pos < line.size()) {
        std::size_t bar = line.find('|', pos);
        if (bar == std::string_view::npos) bar = line.size();
        ansi.append(line.substr(pos, bar - pos));
        if (bar == line.size()) break;
        long value = pipeCodeValue(line, bar, numberText);
        std::string sequence = value < 16 ? ansiForegroundSequence(static_cast<int>(value))
                                          : ansiBackgroundSequence(static_cast<int>(value - 16));
        coloured = coloured || !sequence.empty();
        ansi += sequence;
        pos = bar + pipeCodeLength;
    }
    if (coloured) ansi += "\x1b[0m";
    return ansi;
}

void pipeWriteLine(std::string_view text) {
    pipeWrite(text);
    writeLine("");
}
