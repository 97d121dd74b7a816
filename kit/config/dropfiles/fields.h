// What the drop-file readers share: names and minutes brought into
// doorInfo's form, and the error that ends a read.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/shortstring.h"

// The caller's whole name into userFirstName (up to the first blank) and
// userLastName (everything after it, blanks dropped), in upper case.
void splitFullName(std::string_view full);

// The same rule into any two names, without upper-casing; with zeroIsBlank a
// zero byte separates as a blank does.
void splitNameInto(std::string_view full, ShortString<30>& first, ShortString<30>& last, bool zeroIsBlank = false);

// Minutes of a drop file as timeLeft holds them: cut to maxTime before they
// are narrowed, so that a large value never wraps into a small or negative
// one. A negative value stays (down to the smallest timeLeft).
std::int16_t minutesWithinMaxTime(std::int64_t minutes);

// "\aERROR: " and the message on the local screen, a pause, and the end of
// the program with exit code 0.
[[noreturn]] void dropFileError(std::string_view message);
