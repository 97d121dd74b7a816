#include "platform/host/utf8.h"

#include <cstring>
#include <string_view>

#include "platform/host/cp437.h"

namespace {

constexpr std::uint8_t unknownChar = '?';

// The smallest code point that needs a sequence of each length: anything
// below it is an overlong form, which is invalid.
constexpr std::uint32_t smallestOfLength[5] = {0, 0, 0x80, 0x800, 0x10000};

std::uint8_t fromCodePoint(std::uint32_t cp, std::uint8_t length) {
    if (cp < smallestOfLength[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return unknownChar;
    }
    int byte = cp437FromCodePoint(static_cast<char32_t>(cp));
    return byte < 0 ? unknownChar : static_cast<std::uint8_t>(byte);
}

}  // namespace

std::size_t utf8DecodeToCp437(Utf8Input& state, const std::uint8_t* from, std::size_t n,
                              std::uint8_t* to) {
    std::size_t out = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t b = from[i];
        if (state.length) {
            if ((b & 0xC0) == 0x80) {
                state.codePoint = (state.codePoint << 6) | (b & 0x3Fu);
                if (++state.seen == state.length) {
                    to[out++] = fromCodePoint(state.codePoint, state.length);
                    state = Utf8Input{};
                }
                continue;
            }
            // Cut short: the unfinished character is unknown, and this byte
            // starts afresh.
            to[out++] = unknownChar;
            state = Utf8Input{};
        }
        if (b < 0x80) {
            to[out++] = b;
        } else if (b >= 0xC2 && b <= 0xDF) {
            state = Utf8Input{b & 0x1Fu, 2, 1};
        } else if (b >= 0xE0 && b <= 0xEF) {
            state = Utf8Input{b & 0x0Fu, 3, 1};
        } else if (b >= 0xF0 && b <= 0xF4) {
            state = Utf8Input{b & 0x07u, 4, 1};
        } else {
            to[out++] = unknownChar;    // a stray continuation byte, or no lead byte at all
        }
    }
    return out;
}

std::size_t cp437EncodeUtf8(const std::uint8_t* from, std::size_t n, std::uint8_t* to) {
    std::size_t out = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t b = from[i];
        if (b < 0x80) {
            to[out++] = b;
            continue;
        }
        std::string_view glyph = cp437Utf8(b);
        std::memcpy(to + out, glyph.data(), glyph.size());
        out += glyph.size();
    }
    return out;
}
