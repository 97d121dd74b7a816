// What the door remembers between calls about the mail network, kept in a
// small text file beside the list: the serial of its last MSGID, how far it
// has read the incoming area, the MSGIDs it posted and merged, and when each
// line of the list was posted (the wall is ordered by that time).
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

struct FtnTimedLine {
    std::int64_t postedUtc = 0;
    std::string line;     // as in the list file
};

struct FtnState {
    std::uint32_t serial = 0;
    std::uint32_t jamCreated = 0, jamLast = 0;
    unsigned long msgLast = 0;
    std::deque<std::string> own;    // this board's posts, newest last
    std::deque<std::string> seen;   // messages already merged, newest last
    std::vector<FtnTimedLine> times;
};

constexpr std::size_t ftnOwnKept = 500;
constexpr std::size_t ftnSeenKept = 2000;

std::string ftnStateText(const FtnState& state);
// Whatever of the file makes sense; a line that does not is left out.
FtnState ftnParseState(std::string_view text);

// Adds an id as the newest, the oldest giving way past `limit`.
void ftnRemember(std::deque<std::string>& ids, std::string_view id, std::size_t limit);
bool ftnRemembers(const std::deque<std::string>& ids, std::string_view id);

// The time of each line of the list: the time remembered for the same
// text (in order, so repeated lines each keep theirs), else the time of the
// line before it, else 0.
std::vector<FtnTimedLine> ftnTimesOf(const std::vector<std::string>& list, const std::vector<FtnTimedLine>& known);

// The list after new lines arrive: all lines ordered by the time each was
// posted (lines of equal time keep their order, the list's first), the last
// `keep` of them.
std::vector<FtnTimedLine> ftnMergeLines(const std::vector<FtnTimedLine>& list, const std::vector<FtnTimedLine>& arriving,
                                        std::size_t keep);
