#include "door/asciitext.h"

namespace {

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string asciiLowerCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = lowerAscii(c);
    return out;
}

bool asciiSameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    }
    return true;
}

bool asciiStartsIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && asciiSameIgnoringCase(text.substr(0, prefix.size()), prefix);
}

bool asciiEndsIgnoringCase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && asciiSameIgnoringCase(text.substr(text.size() - suffix.size()), suffix);
}

std::string_view asciiTrimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool asciiDigitsValue(std::string_view text, std::size_t maxDigits, int& value) {
    if (text.empty() || text.size() > maxDigits) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}
