/*
 * Decides whether a wall line may be stored, and reads the block words used for that. The caller's
 * own limits come first, counted from the "post" entries of the log; the text is looked at after
 * them. The first check that fails supplies the refusal, and an empty reason means none did.
 */
#include "door/walllimits.h"

#include "door/asciitext.h"
#include "door/pipecodes.h"
#include "kit/config/textlines.h"

namespace {

// An empty name matches nobody, so posts logged without a name do not count against each other.
bool sameCaller(std::string_view a, std::string_view b) { return !a.empty() && asciiSameIgnoringCase(a, b); }

std::string waitText(std::int64_t seconds) {
    if (seconds > 120) {
        // Rounded up, so the caller is not told too short a wait: 121 seconds give (121 + 59) / 60
        // = 3 minutes. The result is 3 or more here, so the plural fits.
        std::int64_t minutes = (seconds + 59) / 60;
        return std::to_string(minutes) + " |12more minutes";
    }
    return std::to_string(seconds) + " |12more second" + (seconds == 1 ? "" : "s");
}

}  // namespace

WallRefusal wallCheckLimits(std::string_view line, std::string_view name, std::int64_t now,
                            const std::vector<std::string>& lines, const std::vector<WallLogEntry>& log,
                            const WallSettings& settings, const std::vector<std::string>& blockWords) {
    if (settings.postGapSeconds > 0 || settings.postsPerDay > 0) {
        // -1 stands for no post by this caller, which passes the gap check.
        std::int64_t latest = -1;
        std::int64_t today = 0;
        for (const WallLogEntry& entry : log) {
            if (entry.event != "post" || !sameCaller(entry.name, name)) continue;
            if (entry.time > latest) latest = entry.time;
            // A post exactly 86400 seconds old has left the window.
            if (entry.time > now - 86400 && entry.time <= now) ++today;
        }
        if (settings.postGapSeconds > 0 && latest >= 0 && now - latest < settings.postGapSeconds) {
            return {"postgap", "|04P|12lease wait |15" + waitText(settings.postGapSeconds - (now - latest)) +
                                   " before your next oneliner|04!"};
        }
        if (settings.postsPerDay > 0 && today >= settings.postsPerDay) {
            return {"postsperday", "|04Y|12ou have posted |15" + std::to_string(today) + " |12" +
                                       (today == 1 ? "oneliner" : "oneliners") +
                                       " in the last 24 hours, the most this wall takes|04!"};
        }
    }
    // Without a BLOCKWORDS name the repeat check below is off too.
    if (line.empty() || settings.blockWordsFile.empty()) return {};
    // Codes go before the search, so a colour change inside a word does not hide it.
    std::string shown = asciiLowerCase(pipeCodesRemoved(line));
    for (const std::string& word : blockWords) {
        // Matches inside longer words as well: "cat" is found in "concatenate".
        if (shown.find(word) != std::string::npos)
            return {"blockwords", "|04T|12hat line has a word this wall does not take|04!"};
    }
    if (!lines.empty() && asciiTrimmed(shown) == asciiTrimmed(asciiLowerCase(pipeCodesRemoved(lines.back()))))
        return {"repeat", "|04T|12hat line is on the wall already|04!"};
    return {};
}

std::vector<std::string> wallReadBlockWords(std::string_view fileName) {
    std::vector<std::string> words;
    LineFile file;
    if (fileName.empty() || lineFileOpen(file, fileName) != 0) return words;
    while (!file.ended) {
        String line = lineFileRead(file);
        // Lower case because the search runs on lower-cased text; trimmed first, so an indented
        // ";" still marks a comment.
        std::string word = asciiLowerCase(asciiTrimmed(line.view()));
        if (!word.empty() && word[0] != ';') words.push_back(word);
    }
    lineFileClose(file);
    return words;
}
