#include "door/ftntext.h"

#include <cstdint>
#include <initializer_list>

#include "door/asciitext.h"
#include "platform/system.h"

namespace {

// The length of the well-formed UTF-8 character at `at` (its shortest
// form, no surrogate, nothing past U+10FFFF), or 0 when none starts there.
std::size_t utf8CharLength(std::string_view bytes, std::size_t at) {
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    std::uint8_t lead = byte(at);
    if (lead < 0x80) return 1;
    std::size_t extra = lead >= 0xC0 && lead < 0xE0 ? 1 : lead >= 0xE0 && lead < 0xF0 ? 2 : lead >= 0xF0 && lead < 0xF8 ? 3 : 0;
    if (extra == 0 || at + extra >= bytes.size()) return 0;
    char32_t value = lead & (0x7Fu >> (extra + 1));
    for (std::size_t k = 1; k <= extra; ++k) {
        if ((byte(at + k) & 0xC0) != 0x80) return 0;
        value = (value << 6) | (byte(at + k) & 0x3Fu);
    }
    constexpr char32_t smallest[] = {0, 0x80, 0x800, 0x10000};
    if (value < smallest[extra] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    return extra + 1;
}

// UTF-8 from the network: each byte that starts no well-formed character is
// a "?" of its own and the reading goes on at the next byte, so a broken
// sequence costs as many "?" as it has bytes; the well-formed runs between
// are converted as the run-time converts any UTF-8 text.
std::string utf8ToCp437(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t length = utf8CharLength(bytes, i);
        if (length != 0) {
            i += length;
            continue;
        }
        out += utf8ToDosText(bytes.substr(runStart, i - runStart));
        out += '?';
        runStart = ++i;
    }
    out += utf8ToDosText(bytes.substr(runStart));
    return out;
}

// Latin-1's bytes are its code points: as UTF-8 they go the same way.
std::string latin1ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        auto b = static_cast<std::uint8_t>(c);
        if (b < 0x80) {
            out += c;
            continue;
        }
        out += static_cast<char>(0xC0 | (b >> 6));
        out += static_cast<char>(0x80 | (b & 0x3F));
    }
    return out;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A pipe colour code: a bar and two digits, 00 to 15 for the colour, 16 to
// 31 for the background.
bool pipeCodeAt(std::string_view text, std::size_t i) {
    if (i + 2 >= text.size() || text[i] != '|' || !isDigit(text[i + 1]) || !isDigit(text[i + 2])) return false;
    return (text[i + 1] - '0') * 10 + (text[i + 2] - '0') <= 31;
}

}  // namespace

FtnCharset ftnCharsetFromChrs(std::string_view chrsValue) {
    while (!chrsValue.empty() && chrsValue.front() == ' ') chrsValue.remove_prefix(1);
    std::string_view name = chrsValue.substr(0, chrsValue.find(' '));
    auto named = [name](std::initializer_list<std::string_view> names) {
        for (std::string_view each : names) {
            if (asciiSameIgnoringCase(name, each)) return true;
        }
        return false;
    };
    if (named({"CP437", "IBMPC", "IBM437", "PC-8"})) return FtnCharset::cp437;
    if (named({"UTF-8", "UTF8"})) return FtnCharset::utf8;
    if (named({"LATIN-1", "ISO-8859-1", "ISO8859-1", "CP1252"})) return FtnCharset::latin1;
    return FtnCharset::ascii;
}

std::string ftnToCp437(std::string_view bytes, FtnCharset charset) {
    switch (charset) {
    case FtnCharset::cp437:
        return std::string(bytes);
    case FtnCharset::utf8:
        return utf8ToCp437(bytes);
    case FtnCharset::latin1:
        return utf8ToDosText(latin1ToUtf8(bytes));
    case FtnCharset::ascii:
        break;
    }
    std::string out(bytes);
    for (char& c : out) {
        if (static_cast<std::uint8_t>(c) >= 0x80) c = '?';
    }
    return out;
}

std::string ftnCleanText(std::string_view cp437, bool keepPipeCodes, std::size_t maxBytes) {
    std::string out;
    for (std::size_t i = 0; i < cp437.size(); ++i) {
        auto b = static_cast<std::uint8_t>(cp437[i]);
        if (b == 27) {
            // ESC [ parameters and a final byte, or ESC and one byte.
            if (i + 1 < cp437.size() && cp437[i + 1] == '[') {
                i += 2;
                while (i < cp437.size() && (static_cast<std::uint8_t>(cp437[i]) < 0x40 || static_cast<std::uint8_t>(cp437[i]) > 0x7E)) ++i;
            } else {
                ++i;
            }
            continue;
        }
        if (b == '\t') {
            out += ' ';
            continue;
        }
        if (b < 32 || b == 127 || b == 255) continue;
        if (b == '|') {
            if (keepPipeCodes && pipeCodeAt(cp437, i)) {
                out.append(cp437.substr(i, 3));
                i += 2;
            }
            continue;
        }
        out += cp437[i];
    }
    std::size_t start = out.find_first_not_of(' ');
    if (start == std::string::npos) return {};
    out.erase(0, start);
    if (out.size() > maxBytes) {
        std::size_t cut = maxBytes;
        // A code stands whole or not at all.
        for (std::size_t back = 1; back <= 2 && back <= cut; ++back) {
            if (pipeCodeAt(out, cut - back)) {
                cut -= back;
                break;
            }
        }
        out.resize(cut);
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::size_t ftnVisibleWidth(std::string_view text) {
    std::size_t width = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (pipeCodeAt(text, i)) {
            i += 2;
            continue;
        }
        ++width;
    }
    return width;
}
