// UTF-8 on a host line, as filters over byte buffers: the door's code page
// 437 goes to the caller as UTF-8, and what a UTF-8 terminal sends comes
// back as code page 437. Bytes below 128 pass as they are both ways, so
// control codes and escape sequences are untouched. The input filter keeps a
// character split between two reads in a small state and decodes it whole.
#pragma once

#include <cstddef>
#include <cstdint>

struct Utf8Input {
    std::uint32_t codePoint = 0;    // the bits gathered so far
    std::uint8_t length = 0;        // bytes of the character being read (0: none)
    std::uint8_t seen = 0;          // of which this many have come
};

// Decodes n bytes of UTF-8 into code page 437: a character that code page
// 437 lacks, an invalid byte and an unfinished character that another byte
// interrupts each become "?". Writes to `to` at most n + 1 bytes (the one
// more is the "?" of a character that an earlier call began and this one
// cuts short) and returns the length written. `to` may be one byte before
// `from`: a buffer is decoded in place with a byte to spare at its start.
std::size_t utf8DecodeToCp437(Utf8Input& state, const std::uint8_t* from, std::size_t n,
                              std::uint8_t* to);

// Encodes n bytes of code page 437 as UTF-8: each byte above 127 becomes its
// glyph's two or three bytes. Writes to `to` (room for 3n) and returns the
// length written. The output never holds 0xFF.
std::size_t cp437EncodeUtf8(const std::uint8_t* from, std::size_t n, std::uint8_t* to);
