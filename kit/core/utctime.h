// Times of day in UTC, as the newer drop files and the wall's log write
// them: ISO 8601, "2026-12-26T07:40:00Z".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The time now, in seconds since 1970, UTC.
std::int64_t utcNow();
// "2026-12-26T07:40:00Z".
std::string utcTimeText(std::int64_t time);
// A date and time: "YYYY-MM-DDTHH:MM:SS" (a blank for the T is taken too),
// optional fractions of a second, then "Z", "+HH:MM", "-HH:MM" or nothing
// (UTC). False for anything else, a date that does not exist included.
bool utcParseTime(std::string_view text, std::int64_t& time);
