/*
 * Writes the door's remembered state as lines of a keyword and its values, reads such lines back,
 * and works out the order of the wall from posting times. Reading adds ids through ftnRemember, so
 * the limits hold for a file of any length. ftnTimesOf gives plain lines their times, which is the
 * form ftnMergeLines needs to sort them with new arrivals.
 */
#include "door/ftnstate.h"

#include <algorithm>

namespace {

constexpr std::string_view signature = "VELTOR FTN 1";

// Sixteen digits at most, so even sixteen hex digits just fill the 64 bits and nothing overflows.
// Signs, spaces and capital hex digits are refused. After a failure the value may hold a partial
// number.
bool unsignedNumber(std::string_view text, std::uint64_t& value, int base) {
    if (text.empty() || text.size() > 16) return false;
    value = 0;
    for (char c : text) {
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' && base == 16 ? c - 'a' + 10 : -1;
        if (digit < 0) return false;
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    }
    return true;
}

std::string hex(std::uint32_t value) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (int shift = 28; shift >= 0; shift -= 4) s += digits[(value >> shift) & 0xF];
    return s;
}

}  // namespace

std::string ftnStateText(const FtnState& s) {
    std::string t;
    auto line = [&t](std::string_view text) {
        t += text;
        t += "\r\n";
    };
    line(signature);
    line("SERIAL " + hex(s.serial));
    line("JAM " + std::to_string(s.jamCreated) + " " + std::to_string(s.jamLast));
    line("MSG " + std::to_string(s.msgLast));
    // Ids go out oldest first; reading appends them in file order, which brings the same order
    // back.
    for (const std::string& id : s.own) line("OWN " + id);
    for (const std::string& id : s.seen) line("SEEN " + id);
    // A negative time is written as 0, since the reader takes no minus sign and would drop the
    // line.
    for (const FtnTimedLine& l : s.times) line("TIME " + std::to_string(std::max<std::int64_t>(l.postedUtc, 0)) + " " + l.line);
    return t;
}

FtnState ftnParseState(std::string_view text) {
    FtnState s;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // CR LF counts as one line end, while a lone CR or LF works too.
        if (start < text.size() && text[end] == '\r' && text[start] == '\n') ++start;
        std::size_t space = line.find(' ');
        std::string_view word = line.substr(0, space);
        std::string_view rest = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
        std::uint64_t a = 0, b = 0;
        if (word == "SERIAL" && unsignedNumber(rest, a, 16) && a <= 0xFFFFFFFFu) {
            s.serial = static_cast<std::uint32_t>(a);
        } else if (word == "JAM") {
            std::size_t gap = rest.find(' ');
            // Both numbers must be good before either is stored, so the pair can't be half
            // updated.
            if (gap != std::string_view::npos && unsignedNumber(rest.substr(0, gap), a, 10) &&
                unsignedNumber(rest.substr(gap + 1), b, 10) && a <= 0xFFFFFFFFu && b <= 0xFFFFFFFFu) {
                s.jamCreated = static_cast<std::uint32_t>(a);
                s.jamLast = static_cast<std::uint32_t>(b);
            }
        } else if (word == "MSG" && unsignedNumber(rest, a, 10) && a <= 0xFFFFFFFFu) {
            s.msgLast = static_cast<unsigned long>(a);
        } else if (word == "OWN" && !rest.empty()) {
            ftnRemember(s.own, rest, ftnOwnKept);
        } else if (word == "SEEN" && !rest.empty()) {
            ftnRemember(s.seen, rest, ftnSeenKept);
        } else if (word == "TIME") {
            std::size_t gap = rest.find(' ');
            // The split is at the first space after the time, so the spaces of the wall's line
            // survive. The bound keeps the cast to a signed time in range.
            if (gap != std::string_view::npos && unsignedNumber(rest.substr(0, gap), a, 10) && a < (1ull << 40)) {
                s.times.push_back({static_cast<std::int64_t>(a), std::string(rest.substr(gap + 1))});
            }
        }
    }
    return s;
}

// An id already present is added again rather than moved, and each copy counts toward the limit.
void ftnRemember(std::deque<std::string>& ids, std::string_view id, std::size_t limit) {
    ids.emplace_back(id);
    while (ids.size() > limit) ids.pop_front();
}

bool ftnRemembers(const std::deque<std::string>& ids, std::string_view id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// With "hi" known at 100 and again at 200, the list "hi", "new", "hi" gets 100, 100 and 200: the
// new line takes its time from the line before it.
std::vector<FtnTimedLine> ftnTimesOf(const std::vector<std::string>& list, const std::vector<FtnTimedLine>& known) {
    std::vector<FtnTimedLine> out;
    std::vector<bool> used(known.size(), false);
    std::int64_t previous = 0;
    for (const std::string& line : list) {
        std::int64_t t = previous;
        for (std::size_t k = 0; k < known.size(); ++k) {
            // A remembered entry is used up by its first match, so a repeated line moves on to the
            // next entry.
            if (!used[k] && known[k].line == line) {
                used[k] = true;
                t = known[k].postedUtc;
                break;
            }
        }
        out.push_back({t, line});
        previous = t;
    }
    return out;
}

std::vector<FtnTimedLine> ftnMergeLines(const std::vector<FtnTimedLine>& list, const std::vector<FtnTimedLine>& arriving,
                                        std::size_t keep) {
    std::vector<FtnTimedLine> all = list;
    all.insert(all.end(), arriving.begin(), arriving.end());
    // The sort must be stable: with the list placed before the arrivals, that is what keeps lines
    // of equal time in order.
    std::stable_sort(all.begin(), all.end(),
                     [](const FtnTimedLine& a, const FtnTimedLine& b) { return a.postedUtc < b.postedUtc; });
    // The earliest go first. With 5 lines and a keep of 3 the first 2 are erased, and an arrival
    // older than the rest may be among them.
    if (all.size() > keep) all.erase(all.begin(), all.end() - static_cast<std::ptrdiff_t>(keep));
    return all;
}
