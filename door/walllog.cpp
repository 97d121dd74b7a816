/*
 * Turns wall events into lines of JSON and back, appends them to the log file and works out which
 * post stored which list line. Reading goes through a small cursor-based parser that takes one
 * flat object a line and turns its UTF-8 strings into code page 437, the form the list lines have.
 * That common form is what lets a logged post be compared byte for byte with a line on the wall.
 * The failure flag and its error number are shared state, reset by wallLogInit and set by the
 * first append that fails.
 */
#include "door/walllog.h"

#include "door/asciitext.h"
#include "door/jsontext.h"
#include "door/listfiles.h"
#include "kit/core/utctime.h"
#include "platform/dos.h"
#include "platform/system.h"

bool wallLogFailed = false;
int wallLogError = 0;

namespace {

// Starts with a comma, so it can't write an object's first field; the value is escaped, the name
// goes out as given.
void appendField(std::string& out, std::string_view name, std::string_view value) {
    out += ",\"";
    out += name;
    out += "\":";
    jsonAppendString(out, value);
}

// A cursor over one line. The methods return false at the first thing that does not fit, and `at`
// is then left where the parse stopped, so a failed Reader is not to be used further.
struct Reader {
    std::string_view text;
    std::size_t at = 0;

    void blanks() {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r')) ++at;
    }
    // Blanks before `c` are skipped even when `c` is not there; the character that did not match
    // stays for the next call.
    bool take(char c) {
        blanks();
        if (at < text.size() && text[at] == c) {
            ++at;
            return true;
        }
        return false;
    }
    // A JSON string, its escapes undone, as UTF-8.
    bool string(std::string& out) {
        if (!take('"')) return false;
        out.clear();
        while (at < text.size()) {
            char c = text[at++];
            if (c == '"') return true;
            // JSON wants control characters escaped, so a raw one makes the line invalid.
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at >= text.size()) return false;
            char e = text[at++];
            switch (e) {
                case '"': case '\\': case '/': out += e; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    unsigned code = 0;
                    if (!hex4(code)) return false;
                    // A pair of surrogates is one character.
                    if (code >= 0xD800 && code < 0xDC00 && at + 1 < text.size() && text[at] == '\\' &&
                        text[at + 1] == 'u') {
                        at += 2;
                        unsigned low = 0;
                        if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
                        // Each half carries 10 bits: D83D DE00 gives 0x10000 + (0x3D << 10) +
                        // 0x200 = 0x1F600.
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    }
                    utf8(out, code);
                    break;
                }
                default: return false;
            }
        }
        return false;
    }
    // Takes exactly four hex digits; the length is checked first, so the loop can't run past the
    // end of the text.
    bool hex4(unsigned& code) {
        if (at + 4 > text.size()) return false;
        code = 0;
        for (int i = 0; i < 4; ++i) {
            char c = text[at++];
            unsigned v = c >= '0' && c <= '9' ? unsigned(c - '0')
                         : c >= 'a' && c <= 'f' ? unsigned(c - 'a' + 10)
                         : c >= 'A' && c <= 'F' ? unsigned(c - 'A' + 10)
                                                : 16;
            if (v == 16) return false;
            code = code * 16 + v;
        }
        return true;
    }
    // Writes one code point in one to four bytes: U+25A0 becomes E2 96 A0. A lone surrogate has no
    // UTF-8 form and turns into "?".
    static void utf8(std::string& out, unsigned code) {
        if (code >= 0xD800 && code < 0xE000) code = '?';
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    // A value the door does not keep: a number, true, false or null (nested
    // values are not part of the log's shape).
    bool scalar(std::string& out) {
        blanks();
        // Collects a run of characters that can occur in such a value without checking its
        // grammar. "[" and "{" are not among them, so a nested value leaves the run empty and
        // fails the line.
        std::size_t start = at;
        auto scalarChar = [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '-' || c == '+' || c == '.' || c == 'E';
        };
        while (at < text.size() && scalarChar(text[at])) ++at;
        out = text.substr(start, at - start);
        return at > start;
    }
};

}  // namespace

void wallLogInit() {
    wallLogFailed = false;
    wallLogError = 0;
}

std::string wallLogLine(const WallLogEntry& entry) {
    // The time is written directly because it opens the object; what follows brings its own comma.
    std::string out = "{\"time\":\"" + utcTimeText(entry.time) + "\"";
    appendField(out, "event", entry.event);
    out += ",\"node\":" + std::to_string(entry.node);
    appendField(out, "name", entry.name);
    // The alias and the reason are left out when empty, while name, bbs and line are written even
    // then. Reading gives "" for a missing field, so both forms come back the same.
    if (!entry.alias.empty()) appendField(out, "alias", entry.alias);
    appendField(out, "bbs", entry.bbs);
    appendField(out, "line", entry.line);
    if (!entry.reason.empty()) appendField(out, "reason", entry.reason);
    out += '}';
    return out;
}

bool wallParseLogLine(std::string_view text, WallLogEntry& entry) {
    // Cleared first, since wallLogRead passes the same entry for line after line and a missing
    // alias must not keep the one before.
    entry = WallLogEntry{};
    Reader r{text};
    if (!r.take('{')) return false;
    bool timed = false;
    // An empty object skips the loop and then fails for want of a time.
    if (!r.take('}')) {
        do {
            std::string key, value;
            if (!r.string(key)) return false;
            if (!r.take(':')) return false;
            r.blanks();
            bool quoted = r.at < text.size() && text[r.at] == '"';
            if (quoted ? !r.string(value) : !r.scalar(value)) return false;
            // Unquoted values are kept as they are. The time is parsed from the raw value below,
            // not from this converted text.
            std::string cp437 = quoted ? utf8ToDosText(value) : value;
            if (key == "time") timed = quoted && utcParseTime(value, entry.time);
            else if (key == "event") entry.event = cp437;
            else if (key == "node") asciiDigitsValue(value, 9, entry.node);
            else if (key == "name") entry.name = cp437;
            else if (key == "alias") entry.alias = cp437;
            else if (key == "bbs") entry.bbs = cp437;
            else if (key == "line") entry.line = cp437;
            else if (key == "reason") entry.reason = cp437;
        } while (r.take(','));
        if (!r.take('}')) return false;
    }
    r.blanks();
    // Anything but blanks after the closing brace fails the line; blanks() counts "\r" as one, so
    // CR LF line ends are accepted.
    return timed && r.at == text.size();
}

String wallLogFileName() { return String(std::string(doorDir.view()) + "VELTOR.log"); }

void wallLogAppend(const std::vector<WallLogEntry>& entries) {
    if (entries.empty()) return;
    std::string text;
    // The entries are joined into one text and handed over in a single append call.
    for (const WallLogEntry& entry : entries) text += wallLogLine(entry) + "\n";
    int error = fileTryAppend(wallLogFileName(), text);
    // Later failures leave the number alone, so wallLogError keeps telling about the first one.
    if (error != 0 && !wallLogFailed) {
        wallLogFailed = true;
        wallLogError = error;
    }
}

std::vector<WallLogEntry> wallLogRead() {
    std::vector<WallLogEntry> entries;
    TextFile file;
    if (textTryReset(file, wallLogFileName()) != 0) return entries;
    std::string line;
    char block[8192];
    WallLogEntry entry;
    // Blocks end anywhere, so `line` carries an unfinished line over into the next block.
    while (std::size_t n = textReadBlock(file, block, sizeof block)) {
        for (std::size_t i = 0; i < n; ++i) {
            if (block[i] != '\n') {
                // A line far longer than any the door writes is no entry.
                if (line.size() < 64 * 1024) line += block[i];
                continue;
            }
            if (wallParseLogLine(line, entry)) entries.push_back(std::move(entry));
            line.clear();
        }
    }
    textClose(file);
    // The last line may lack its line end. If it had one, `line` is empty here and the parse
    // fails, so nothing is added twice.
    if (wallParseLogLine(line, entry)) entries.push_back(std::move(entry));
    return entries;
}

// Both loops run from the newest end. With "hi" posted as entries 0 and 5 and on the list once,
// the line gets 5; were it there twice, the older line would get 0. The results are indexes into
// `entries`, so they hold for that same vector alone.
std::vector<int> wallLogAuthors(const std::vector<std::string>& lines, const std::vector<WallLogEntry>& entries) {
    std::vector<int> authors(lines.size(), -1);
    std::vector<bool> used(entries.size(), false);
    for (std::size_t i = lines.size(); i-- > 0;) {
        for (std::size_t e = entries.size(); e-- > 0;) {
            if (used[e] || entries[e].event != "post" || entries[e].line != lines[i]) continue;
            // Taken out of the running, or equal lines would all get the same post.
            used[e] = true;
            authors[i] = static_cast<int>(e);
            break;
        }
    }
    return authors;
}
