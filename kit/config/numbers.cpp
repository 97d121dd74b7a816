#include "kit/config/numbers.h"

#include <limits>

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The value of the text; beyond 64 bits a number keeps its low bits, or,
// when `hold`, stays at the largest value its sign allows.
std::int64_t parseNumber(std::string_view text, bool hold) {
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
    bool tooLarge = false;
    constexpr std::uint64_t largest = std::uint64_t{1} << 63;
    for (; i < text.size(); ++i) {
        int digit = base == 16 ? hexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (digit < 0) return 0;
        if (value > (largest - static_cast<unsigned>(digit)) / base) tooLarge = true;
        value = value * base + static_cast<unsigned>(digit);
    }
    if (hold && (tooLarge || value > largest - (negative ? 0 : 1))) {
        return negative ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    }
    if (negative) value = 0 - value;
    return static_cast<std::int64_t>(value);
}

}  // namespace

std::int64_t numberValue(std::string_view text) { return parseNumber(text, false); }

std::int64_t numberHeld(std::string_view text) { return parseNumber(text, true); }

std::int64_t numberWholePart(std::string_view text) {
    std::size_t point = text.find('.');
    return numberHeld(point == std::string_view::npos ? text : text.substr(0, point));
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
