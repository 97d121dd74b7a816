#include "kit/config/numbers.h"

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::int64_t numberValue(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    unsigned base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    }
    if (i == text.size()) return 0;
    // Unsigned arithmetic wraps, so an overlong number keeps its low bits
    // instead of overflowing.
    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
        int digit = base == 16 ? hexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (digit < 0) return 0;
        value = value * base + static_cast<unsigned>(digit);
    }
    if (negative) value = 0 - value;
    return static_cast<std::int64_t>(value);
}

std::uint8_t numberByte(std::string_view text) {
    return static_cast<std::uint8_t>(numberValue(text));
}

std::uint16_t numberWord(std::string_view text) {
    return static_cast<std::uint16_t>(numberValue(text));
}

std::int16_t numberInteger(std::string_view text) {
    return static_cast<std::int16_t>(numberValue(text));
}

int digitNumber(char c) {
    return c >= '0' && c <= '9' ? c - '0' : 0;
}

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}
