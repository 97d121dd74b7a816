// Numbers in configuration values, command-line switches and drop-file
// fields. A number is decimal with an optional "+" or "-", or hexadecimal
// after a "$"; leading blanks are skipped, and anything else in the text (a
// trailing blank included) makes the whole value 0. Fields keep the low bits
// of the value in their own width, without a range check.
#pragma once

#include <cstdint>
#include <string_view>

std::int64_t numberValue(std::string_view text);
// The same, but a number too large for 64 bits stays at the largest value
// (or, negative, the smallest) instead of keeping its low bits.
std::int64_t numberHeld(std::string_view text);
// numberHeld of the text before a decimal point ("3540.00" gives 3540), or
// of the whole text when it has none.
std::int64_t numberWholePart(std::string_view text);
std::uint8_t numberByte(std::string_view text);
std::uint16_t numberWord(std::string_view text);
std::int16_t numberInteger(std::string_view text);

// A one-character number: "0" to "9" give 0 to 9, anything else 0.
int digitNumber(char c);

// The text without blanks at either end.
std::string_view trimBlanks(std::string_view text);
