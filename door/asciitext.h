// Text in ASCII as the mail network's kludges, file names, the wall's log
// and the block list write it: letters taken without their case, and a
// field of decimal digits read as a number. Bytes above 127 are never
// letters here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

std::string asciiLowerCase(std::string_view text);
bool asciiSameIgnoringCase(std::string_view a, std::string_view b);
bool asciiStartsIgnoringCase(std::string_view text, std::string_view prefix);
bool asciiEndsIgnoringCase(std::string_view text, std::string_view suffix);
// The text without blanks and tabs at either end.
std::string_view asciiTrimmed(std::string_view text);

// One to `maxDigits` decimal digits and nothing else (no sign, no blank):
// true, with their value in `value`. The value is built as the digits are
// read, so a field that fails at a later byte leaves what came before it.
bool asciiDigitsValue(std::string_view text, std::size_t maxDigits, int& value);
