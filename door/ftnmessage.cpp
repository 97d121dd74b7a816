#include "door/ftnmessage.h"

#include "door/asciitext.h"
#include "door/ftntext.h"

namespace {

constexpr std::size_t nameWidth = 30;   // what the wall keeps of an author or a board
constexpr std::size_t textWidth = 70;   // what a caller may type
constexpr std::size_t joinedLimit = 4096;  // of a post's lines read at all

// The lines of a text: CR, LF or CR LF end one.
template <typename Visit>
void eachLine(std::string_view text, Visit visit) {
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '\r' && text[i] != '\n') continue;
        if (!visit(text.substr(start, i - start))) return;
        if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
}

std::int64_t daysFromCivil(int y, int m, int d) {
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return static_cast<std::int64_t>(era) * 146097 + doe - 719468;
}

// A hash of what a message without a MSGID says, so that it is still taken
// only once.
std::string contentKey(const FtnNetLine& line) {
    std::uint32_t h = 2166136261u;
    for (std::string_view part : {std::string_view(line.author), std::string_view("\n"), std::string_view(line.board),
                                  std::string_view("\n"), std::string_view(line.text)}) {
        for (char c : part) h = (h ^ static_cast<std::uint8_t>(c)) * 16777619u;
    }
    static const char digits[] = "0123456789abcdef";
    std::string key = "text ";
    for (int shift = 28; shift >= 0; shift -= 4) key += digits[(h >> shift) & 0xF];
    return key;
}

}  // namespace

bool ftnKludge(const FtnMessage& message, std::string_view name, std::string& value) {
    auto matches = [&](std::string_view kludge) {
        if (!asciiStartsIgnoringCase(kludge, name) || kludge.size() <= name.size() || kludge[name.size()] != ':') return false;
        value = std::string(asciiTrimmed(kludge.substr(name.size() + 1)));
        return true;
    };
    for (const std::string& kludge : message.kludges) {
        if (matches(kludge)) return true;
    }
    bool found = false;
    eachLine(message.text, [&](std::string_view line) {
        if (!line.empty() && line[0] == '\x01' && matches(line.substr(1))) found = true;
        return !found;
    });
    return found;
}

bool ftnParseDate(std::string_view text, std::int64_t& seconds) {
    // Words: "DD Mon YY HH:MM:SS" or "Www DD Mon YY HH:MM".
    std::string_view words[6];
    int count = 0;
    for (std::size_t i = 0; i < text.size() && count < 6;) {
        if (text[i] == ' ' || text[i] == '\0') {
            ++i;
            continue;
        }
        std::size_t end = text.find_first_of(" ", i);
        if (end == std::string_view::npos) end = text.size();
        words[count++] = text.substr(i, end - i);
        i = end;
    }
    int first = (count >= 1 && words[0].size() == 3 && !(words[0][0] >= '0' && words[0][0] <= '9')) ? 1 : 0;
    if (count < first + 4) return false;
    int day = 0, year = 0, month = -1;
    if (!asciiDigitsValue(words[first], 4, day) || !asciiDigitsValue(words[first + 2], 4, year)) return false;
    for (std::size_t m = 0; m < ftnMonthNames.size(); ++m) {
        if (asciiSameIgnoringCase(words[first + 1], ftnMonthNames[m])) month = static_cast<int>(m) + 1;
    }
    std::string_view clock = words[first + 3];
    int hour = 0, minute = 0, second = 0;
    if (clock.size() < 5 || clock[2] != ':' || !asciiDigitsValue(clock.substr(0, 2), 2, hour) ||
        !asciiDigitsValue(clock.substr(3, 2), 2, minute))
        return false;
    if (clock.size() >= 8 && (clock[5] != ':' || !asciiDigitsValue(clock.substr(6, 2), 2, second))) return false;
    if (month < 0 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return false;
    if (year < 100) year += year >= 80 ? 1900 : 2000;
    seconds = daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    return true;
}

bool ftnParseTzutc(std::string_view text, int& minutes) {
    text = asciiTrimmed(text);
    int sign = 1;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        sign = text[0] == '-' ? -1 : 1;
        text.remove_prefix(1);
    }
    int hhmm = 0;
    if (text.size() != 4 || !asciiDigitsValue(text, 4, hhmm) || hhmm % 100 > 59 || hhmm / 100 > 14) return false;
    minutes = sign * (hhmm / 100 * 60 + hhmm % 100);
    return true;
}

FtnVerdict ftnReadOneliner(const FtnMessage& message, std::int64_t nowUtc, FtnNetLine& line, std::string& why) {
    if (!asciiSameIgnoringCase(asciiTrimmed(message.toName), ftnOnelinerTo) ||
        !asciiSameIgnoringCase(asciiTrimmed(message.subject), ftnOnelinerSubject)) {
        return FtnVerdict::other;
    }
    line = FtnNetLine{};
    std::string chrs;
    FtnCharset charset = ftnKludge(message, "CHRS", chrs) ? ftnCharsetFromChrs(chrs) : FtnCharset::cp437;

    std::string author, board, joined;
    bool sawOneliner = false;
    eachLine(message.text, [&](std::string_view raw) {
        if (raw.empty() || raw[0] == '\x01') return true;
        if (line.area.empty() && joined.empty() && asciiStartsIgnoringCase(raw, "AREA:")) {
            line.area = std::string(asciiTrimmed(raw.substr(5)));
            return true;
        }
        if (asciiStartsIgnoringCase(raw, "Author:") && author.empty()) {
            author = std::string(asciiTrimmed(raw.substr(7)).substr(0, 256));
        } else if (asciiStartsIgnoringCase(raw, "Source:") && board.empty()) {
            board = std::string(asciiTrimmed(raw.substr(7)).substr(0, 256));
        } else if (asciiStartsIgnoringCase(raw, "Oneliner:")) {
            std::string_view part = asciiTrimmed(raw.substr(9));
            sawOneliner = true;
            if (!part.empty() && joined.size() < joinedLimit) {
                if (!joined.empty()) joined += ' ';
                joined.append(part.substr(0, joinedLimit));
            }
        }
        return true;
    });
    if (author.empty()) author = message.fromName;

    line.text = ftnCleanText(ftnToCp437(joined, charset), true, textWidth);
    line.author = ftnCleanText(ftnToCp437(author, charset), false, nameWidth);
    line.board = ftnCleanText(ftnToCp437(board, charset), false, nameWidth);
    if (!sawOneliner) {
        why = "no Oneliner line";
        return FtnVerdict::bad;
    }
    if (ftnVisibleWidth(line.text) == 0) {
        why = "nothing printable in its line";
        return FtnVerdict::bad;
    }
    if (line.author.empty()) line.author.assign(1, '?');
    if (line.board.empty()) line.board.assign(1, '?');

    std::int64_t posted = 0;
    int offset = 0;
    std::string tz;
    bool known = false;
    if (message.localSeconds >= 0) {
        posted = message.localSeconds;
        known = true;
    } else {
        known = ftnParseDate(message.dateText, posted);
    }
    if (known && ftnKludge(message, "TZUTC", tz) && ftnParseTzutc(tz, offset)) posted -= offset * 60;
    line.postedUtc = known && posted < nowUtc ? posted : nowUtc;

    std::string msgid;
    if (ftnKludge(message, "MSGID", msgid) && !msgid.empty()) {
        line.msgid = ftnCleanText(msgid, false, 80);
    }
    if (line.msgid.empty()) line.msgid = contentKey(line);
    return FtnVerdict::oneliner;
}

std::string ftnWallText(const FtnNetLine& line, std::size_t width) {
    std::string text = line.text;
    std::size_t used = ftnVisibleWidth(text);
    // " " + dim "a@b" at the least.
    std::size_t room = width > used + 4 ? width - used - 1 : 3;
    std::string author = line.author, board = line.board;
    while (author.size() + 1 + board.size() > room) {
        if (author.size() >= board.size() && author.size() > 1) author.pop_back();
        else if (board.size() > 1) board.pop_back();
        else break;
    }
    while (!author.empty() && author.back() == ' ') author.pop_back();
    while (!board.empty() && board.back() == ' ') board.pop_back();
    // A background the text set would run on under the name and into the
    // next line of the bulletin.
    bool background = false;
    for (std::size_t i = 0; i + 2 < text.size(); ++i) {
        if (text[i] == '|' && (text[i + 1] == '1' || text[i + 1] == '2' || text[i + 1] == '3') &&
            text[i + 2] >= '0' && text[i + 2] <= '9' && !(text[i + 1] == '1' && text[i + 2] < '6')) {
            background = true;
        }
    }
    return text + (background ? "|16" : "") + " |08" + author + "@" + board;
}
