#include "door/ftntext.h"

#include <array>
#include <cstdint>

namespace {

// The glyphs of bytes 128 to 255 of code page 437.
constexpr std::array<char32_t, 128> highGlyphs = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

char cp437Of(char32_t codePoint) {
    if (codePoint < 0x80) return static_cast<char>(codePoint);
    for (std::size_t i = 0; i < highGlyphs.size(); ++i) {
        if (highGlyphs[i] == codePoint) return static_cast<char>(0x80 + i);
    }
    return '?';
}

std::string upperAscii(std::string_view text) {
    std::string out;
    for (char c : text) out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    return out;
}

// One UTF-8 character from `at`; false for a bad or overlong sequence, of
// which one byte is then skipped.
bool decodeUtf8(std::string_view bytes, std::size_t& at, char32_t& codePoint) {
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    std::uint8_t lead = byte(at);
    if (lead < 0x80) {
        codePoint = lead;
        ++at;
        return true;
    }
    std::size_t extra = lead >= 0xC0 && lead < 0xE0 ? 1 : lead >= 0xE0 && lead < 0xF0 ? 2 : lead >= 0xF0 && lead < 0xF8 ? 3 : 0;
    if (extra == 0 || at + extra >= bytes.size()) {
        ++at;
        return false;
    }
    char32_t value = lead & (0x7Fu >> (extra + 1));
    for (std::size_t k = 1; k <= extra; ++k) {
        if ((byte(at + k) & 0xC0) != 0x80) {
            ++at;
            return false;
        }
        value = (value << 6) | (byte(at + k) & 0x3Fu);
    }
    constexpr char32_t smallest[] = {0, 0x80, 0x800, 0x10000};
    if (value < smallest[extra] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        ++at;
        return false;
    }
    at += extra + 1;
    codePoint = value;
    return true;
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
    std::string name = upperAscii(chrsValue.substr(0, chrsValue.find(' ')));
    if (name == "CP437" || name == "IBMPC" || name == "IBM437" || name == "PC-8") return FtnCharset::cp437;
    if (name == "UTF-8" || name == "UTF8") return FtnCharset::utf8;
    if (name == "LATIN-1" || name == "ISO-8859-1" || name == "ISO8859-1" || name == "CP1252") return FtnCharset::latin1;
    return FtnCharset::ascii;
}

std::string ftnToCp437(std::string_view bytes, FtnCharset charset) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        auto b = static_cast<std::uint8_t>(bytes[i]);
        if (b < 0x80 || charset == FtnCharset::cp437) {
            out += bytes[i++];
            continue;
        }
        switch (charset) {
        case FtnCharset::utf8: {
            char32_t codePoint = 0;
            out += decodeUtf8(bytes, i, codePoint) ? cp437Of(codePoint) : '?';
            break;
        }
        case FtnCharset::latin1:
            out += cp437Of(b);
            ++i;
            break;
        default:
            out += '?';
            ++i;
            break;
        }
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
