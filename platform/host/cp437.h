// Code page 437, the PC's character set, and Unicode: the glyph of each of
// the 256 bytes (the symbols shown for 1-31 and 127 included) as UTF-8, and
// the way back for what a terminal sends.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The code point shown for a byte. Byte 0 shows as a blank, 255 as a
// no-break space.
char32_t cp437CodePoint(std::uint8_t byte);

// The glyph of a byte as UTF-8 (one to three bytes).
std::string_view cp437Utf8(std::uint8_t byte);

// A whole string of code page 437 bytes as UTF-8.
std::string cp437TextToUtf8(std::string_view bytes);

// The byte whose glyph is `codePoint`, or -1 when code page 437 has none.
// ASCII maps to itself; the symbols of the control bytes map back only when
// `controlGlyphs` is set, since a key must not turn into a control key.
int cp437FromCodePoint(char32_t codePoint, bool controlGlyphs = false);
