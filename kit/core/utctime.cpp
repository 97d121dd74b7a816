/*
 * Converts between a count of seconds since 1970 and ISO 8601 text, with the calendar work left to
 * std::chrono. Parsing checks the fixed 19-character part first, then walks an index over an
 * optional fraction and zone, and must end exactly at the end of the text. Nothing is shared
 * between calls, and the caller's result is written only on success.
 */
#include "kit/core/utctime.h"

#include <chrono>

namespace {

bool digits(std::string_view text, std::size_t at, std::size_t count, int& value) {
    // This bound also covers the caller's later look at any character before the end of the field.
    if (at + count > text.size()) return false;
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

}  // namespace

std::int64_t utcNow() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

std::string utcTimeText(std::int64_t time) {
    using namespace std::chrono;
    sys_seconds at{seconds(time)};
    // floor, not truncation, keeps the clock part positive before 1970: -1 gives the day before,
    // 23:59:59.
    sys_days day = floor<days>(at);
    year_month_day date{day};
    hh_mm_ss clock{at - day};
    int y = int(date.year());
    if (y < 0 || y > 9999) y = 0;
    // Filled in place, digits from the right of each field.
    char text[] = "0000-00-00T00:00:00Z";
    // `end` is the index of the field's last digit: put(6, 12, 2) writes '2' at 6, then '1' at 5.
    auto put = [&text](std::size_t end, long value, int width) {
        for (int i = 0; i < width; ++i, value /= 10) text[end - static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
    };
    put(3, y, 4);
    put(6, long(unsigned(date.month())), 2);
    put(9, long(unsigned(date.day())), 2);
    put(12, long(clock.hours().count()), 2);
    put(15, long(clock.minutes().count()), 2);
    put(18, long(clock.seconds().count()), 2);
    return text;
}

bool utcParseTime(std::string_view text, std::int64_t& time) {
    using namespace std::chrono;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (!digits(text, 0, 4, y) || text.size() < 19 || text[4] != '-' || !digits(text, 5, 2, mo) ||
        text[7] != '-' || !digits(text, 8, 2, d) || (text[10] != 'T' && text[10] != 't' && text[10] != ' ') ||
        !digits(text, 11, 2, h) || text[13] != ':' || !digits(text, 14, 2, mi) || text[16] != ':' ||
        !digits(text, 17, 2, s))
        return false;
    std::size_t at = 19;
    // A fraction needs at least one digit and is dropped, not rounded.
    if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
        ++at;
        std::size_t start = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
        if (at == start) return false;
    }
    int offsetMinutes = 0;
    if (at < text.size()) {
        char sign = text[at];
        if (sign == 'Z' || sign == 'z') {
            ++at;
        } else if (sign == '+' || sign == '-') {
            int oh = 0, om = 0;
            if (!digits(text, at + 1, 2, oh) || at + 3 >= text.size() || text[at + 3] != ':' ||
                !digits(text, at + 4, 2, om) || oh > 23 || om > 59)
                return false;
            offsetMinutes = (oh * 60 + om) * (sign == '+' ? 1 : -1);
            at += 6;
        }
    }
    if (at != text.size()) return false;
    year_month_day date{year(y), month(static_cast<unsigned>(mo)), day(static_cast<unsigned>(d))};
    // Second 60, a leap second, is taken and rolls into the next minute.
    if (!date.ok() || h > 23 || mi > 59 || s > 60) return false;
    // Local time minus its offset is UTC: 07:40 at +02:00 becomes 05:40.
    sys_seconds at0 = sys_days(date) + hours(h) + minutes(mi) + seconds(s) - minutes(offsetMinutes);
    time = at0.time_since_epoch().count();
    return true;
}
