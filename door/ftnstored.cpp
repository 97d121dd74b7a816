/*
 * Reads a stored message file's fixed-width fields and text into an FtnMessage, and gets a
 * message's number from its file name.
 */
#include "door/ftnstored.h"

namespace {

constexpr std::size_t headerSize = 190;

// A field that fills its width has no NUL and is taken whole. The offset must lie within the
// bytes, which the caller's size check ensures.
std::string fixedField(std::string_view bytes, std::size_t at, std::size_t width) {
    std::string_view f = bytes.substr(at, width);
    return std::string(f.substr(0, f.find('\0')));
}

}  // namespace

bool ftnParseStoredMessage(std::string_view bytes, FtnMessage& m, std::string& why) {
    m = FtnMessage{};
    if (bytes.size() < headerSize) {
        why = "shorter than a message header";
        return false;
    }
    m.fromName = fixedField(bytes, 0, 36);
    m.toName = fixedField(bytes, 36, 36);
    m.subject = fixedField(bytes, 72, 72);
    m.dateText = fixedField(bytes, 144, 20);
    std::string_view text = bytes.substr(headerSize);
    // Text without a closing NUL runs to the end of the file.
    m.text = std::string(text.substr(0, text.find('\0')));
    return true;
}

unsigned long ftnStoredMessageNumber(std::string_view name) {
    std::size_t dot = name.find('.');
    // Nine digits at most keep the number within 32 bits. The length test refuses "1.2.msg", whose
    // first dot isn't followed by exactly three characters.
    if (dot == 0 || dot == std::string_view::npos || dot > 9 || name.size() != dot + 4) return 0;
    std::string_view ext = name.substr(dot + 1);
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(ext[0]) != 'm' || lower(ext[1]) != 's' || lower(ext[2]) != 'g') return 0;
    unsigned long n = 0;
    for (char c : name.substr(0, dot)) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + static_cast<unsigned long>(c - '0');
    }
    return n;
}
