/*
 * Turns the arguments of veltor-setup into checked options, and those options into the exact bytes
 * and words that the program writes or prints, without opening a file. Arguments are parsed first:
 * names go from UTF-8 to code page 437 and BBS types are looked up in one constant table, and the
 * first mistake ends the parse with an error text. The config text is then built from the options
 * as they stand, so it relies on the parse having refused bad names and unknown types. The
 * remaining functions are small tests and conversions that keep no state between calls.
 */
#include "setup/setup.h"

#include <optional>

#include "platform/host/cp437.h"
#include "setup/hostentry.h"

namespace {

// Changes only a to z, whatever the locale, and leaves bytes above 127 alone, so code page 437 and
// UTF-8 bytes pass through unaltered.
char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

std::string upperText(std::string_view text) {
    std::string result;
    for (char c : text) result += upperAscii(c);
    return result;
}

// Drops spaces only, not tabs. The result is a view into `text`, so it must not outlive the string
// behind it; text of nothing but spaces gives an empty view.
std::string_view trimmedBlanks(std::string_view text) {
    std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    std::size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// The code points of UTF-8 text; nothing when it is not well formed
// (overlong forms, surrogates and values past U+10FFFF included).
std::optional<std::u32string> decodeUtf8(std::string_view text) {
    std::u32string points;
    for (std::size_t i = 0; i < text.size();) {
        auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits give the sequence's length; 0 marks a byte that cannot start
        // one, such as a stray continuation byte. Checking the length against the text's end here
        // is what lets the loop below index without a test of its own.
        std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size()) return std::nullopt;
        // Keeps the lead byte's payload bits, to which each continuation byte adds six. C3 A9
        // gives 3, then 3 * 64 + 41 = 233, which is U+00E9.
        char32_t cp = length == 1 ? lead : length == 2 ? (lead & 0x1Fu) : length == 3 ? (lead & 0x0Fu) : (lead & 0x07u);
        for (std::size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            cp = (cp << 6) | (next & 0x3Fu);
        }
        // Indexed by sequence length: the least code point that needs that many bytes. C0 80
        // decodes to 0, below the 0x80 that two bytes require, and is refused as overlong.
        constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < smallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
        points += cp;
        i += length;
    }
    return points;
}

// One BBSTYPE word and the text shown for its drop file. That text is a file name except for AUTO,
// where it is a phrase, and for the local types, where it is empty.
struct TypeInfo {
    std::string_view word;
    std::string_view dropFile;
};

// Every word BBSTYPE takes, with the file the door then reads.
constexpr TypeInfo typeTable[] = {
    {"AUTO", "whichever the BBS writes"}, {"BBSDEV", "BBSDEV.DRP"},
    {"DOORSYS", "DOOR.SYS"},      {"DOOR32", "DOOR32.SYS"},   {"RBBS", "DORINFO1.DEF"},
    {"QUICK", "DORINFO1.DEF"},    {"WWIV", "CHAIN.TXT"},      {"PCB12", "PCBOARD.SYS"},
    {"PCB14", "PCBOARD.SYS"},     {"PHOENIX", "INFO.BBS"},    {"WILDCAT", "CALLINFO.BBS"},
    {"SPITFIRE", "SFDOORS.DAT"},  {"2AM", "JUMPER.DAT"},      {"LOCAL", ""},
    {"SYSOP", ""},
};

// Compares exactly, so callers must pass the word in upper case; setupParseArgs converts it first.
// The pointer leads into the constant table and stays valid.
const TypeInfo* findType(std::string_view word) {
    for (const TypeInfo& info : typeTable)
        if (info.word == word) return &info;
    return nullptr;
}

std::string typeList() {
    std::string list;
    for (const TypeInfo& info : typeTable) {
        if (!list.empty()) list += ", ";
        list += info.word;
    }
    return list;
}

// Matches `name` alone or followed by "=". With "--host=wwiv" the value is "wwiv"; "--hosts" does
// not match, as the character after the name must be "=". Both outputs are left untouched when
// nothing matches, so a caller can try several names in turn on the same variables.
bool isOption(std::string_view arg, std::string_view name, std::string_view& inlineValue, bool& hasInline) {
    if (arg == name) {
        hasInline = false;
        return true;
    }
    if (arg.size() > name.size() && arg.substr(0, name.size()) == name && arg[name.size()] == '=') {
        inlineValue = arg.substr(name.size() + 1);
        hasInline = true;
        return true;
    }
    return false;
}

}  // namespace

// Built on the first call and kept for the program's life. Its views point at the table's
// literals, and its order is the table's.
const std::vector<std::string_view>& setupBbsTypes() {
    static const std::vector<std::string_view> words = [] {
        std::vector<std::string_view> all;
        for (const TypeInfo& info : typeTable) all.push_back(info.word);
        return all;
    }();
    return words;
}

// A valid result is never empty by accident of an error: the two cases are told apart by `error`,
// which is set only on failure and not cleared on success, so the caller must pass it in empty. A
// name of blanks alone returns "" with no error.
std::string setupConfigName(std::string_view utf8, std::size_t maxLength, std::string& error) {
    std::optional<std::u32string> points = decodeUtf8(utf8);
    if (!points) {
        error = "is not UTF-8 text";
        return {};
    }
    std::string cp437;
    for (char32_t cp : *points) {
        // Refusing line ends keeps a name on its own line of VELTOR.CFG; one holding CR LF could
        // otherwise start a further keyword line.
        if (cp < 32 || cp == 127 || (cp >= 0x80 && cp < 0xA0)) {
            error = "holds a control character (a tab or a line end, say)";
            return {};
        }
        int byte = cp437FromCodePoint(cp);
        if (byte < 0) {
            error = "holds a character that the door's character set (code page 437) lacks";
            return {};
        }
        cp437 += static_cast<char>(byte);
    }
    std::string name(trimmedBlanks(cp437));
    // Measured after conversion and trimming, so the limit counts one byte a character: 77 letters
    // of two UTF-8 bytes each still fit a limit of 77.
    if (name.size() > maxLength) {
        error = "is longer than the " + std::to_string(maxLength) + " characters the door keeps";
        return {};
    }
    return name;
}

// Reads left to right and stops at the first mistake; a repeated option replaces the earlier
// value. On failure the options read so far are returned too, so `error` must be looked at before
// them.
SetupParse setupParseArgs(const std::vector<std::string>& args) {
    SetupParse result;
    SetupOptions& options = result.options;
    bool directoryGiven = false;
    bool optionsEnded = false;
    auto fail = [&result](std::string message) {
        result.error = std::move(message);
        return result;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        // A lone "-" and an empty argument fall through to the directory handling below, as does
        // everything after "--".
        if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            if (arg == "--") {
                optionsEnded = true;
                continue;
            }
            if (arg == "--help" || arg == "-h") {
                options.help = true;
                continue;
            }
            if (arg == "--version") {
                options.version = true;
                continue;
            }
            std::string_view inlineValue;
            bool hasInline = false;
            std::string_view name;
            for (std::string_view known : {"--bbstype", "--bbsname", "--sysop", "--host"}) {
                if (isOption(arg, known, inlineValue, hasInline)) name = known;
            }
            if (name.empty()) return fail("unknown option " + std::string(arg));
            std::string_view value = inlineValue;
            // "--bbsname=" counts as a given, empty value and does not take the next argument.
            // Without "=", the next argument is the value even when it starts with "-".
            if (!hasInline) {
                if (i + 1 >= args.size()) return fail(std::string(name) + " needs a value");
                value = args[++i];
            }
            std::string error;
            options.settingsGiven = true;
            if (name == "--bbstype") {
                std::string word = upperText(trimmedBlanks(value));
                if (!findType(word))
                    return fail("--bbstype: unknown BBS type \"" + std::string(value) + "\" (known: " + typeList() + ")");
                options.bbsType = word;
                options.bbsTypeGiven = true;
            } else if (name == "--host") {
                const SetupHost* host = setupFindHost(trimmedBlanks(value));
                if (!host)
                    return fail("--host: unknown host \"" + std::string(value) + "\" (known: " + setupHostWords() + ")");
                options.host = host->word;
                options.bulletin = host->bulletin;
            } else if (name == "--bbsname") {
                options.bbsName = setupConfigName(value, setupBbsNameMax, error);
                if (!error.empty()) return fail("--bbsname: the name " + error);
                if (options.bbsName.empty()) return fail("--bbsname: the name is empty");
            } else {
                // The wide limit of 255 is for the whole name; each half is held to its own limit
                // once split.
                std::string full = setupConfigName(value, 255, error);
                if (!error.empty()) return fail("--sysop: the name " + error);
                if (full.empty()) return fail("--sysop: the name is empty");
                // The first blank divides the name: "Ann van Berg" gives "Ann" and "van Berg".
                // Blanks at the ends are already gone, so the first name cannot be empty here.
                std::size_t blank = full.find(' ');
                std::string_view fullView = full;
                options.sysopFirst = fullView.substr(0, blank);
                options.sysopLast = blank == std::string::npos ? "" : trimmedBlanks(fullView.substr(blank));
                if (options.sysopFirst.size() > setupSysopNameMax || options.sysopLast.size() > setupSysopNameMax)
                    return fail("--sysop: first and last name may have " + std::to_string(setupSysopNameMax) +
                                " characters each");
                options.sysopGiven = true;
            }
            continue;
        }
        if (directoryGiven) return fail("one directory only (\"" + options.directory + "\" and \"" + std::string(arg) + "\")");
        if (arg.empty()) return fail("the directory is an empty name");
        options.directory = arg;
        directoryGiven = true;
    }
    if (!directoryGiven && !options.help && !options.version) return fail("no directory given");
    // Settled after the loop so that --bbstype wins whichever side of --host it stands on. The
    // lookup uses the word taken from a host already found.
    if (!options.host.empty() && !options.bbsTypeGiven) options.bbsType = setupFindHost(options.host)->bbsType;
    return result;
}

// A string with its length in front, in a record otherwise all zero bytes. For "DATA\", byte 41
// holds 5 and bytes 42 to 46 the characters.
std::string setupRenegadeRecord(std::string_view doorDir) {
    std::string record(setupRenegadeRecordSize, '\0');
    // One byte holds the length, so anything past 255 characters is cut.
    std::string_view dir = doorDir.substr(0, 255);
    record[setupRenegadeLengthAt] = static_cast<char>(static_cast<unsigned char>(dir.size()));
    record.replace(setupRenegadeLengthAt + 1, dir.size(), dir);
    return record;
}

std::string setupRenegadeDoorDir(std::string_view record) {
    if (record.size() < setupRenegadeRecordSize) return {};
    // Read as unsigned, since a length above 127 could turn negative as a plain char. At most 42 +
    // 255 = 297 bytes are reached, well inside a full record.
    auto length = static_cast<unsigned char>(record[setupRenegadeLengthAt]);
    return std::string(record.substr(setupRenegadeLengthAt + 1, length));
}

// Values are written as they are, with no check here. Optional limits go in as commented examples,
// while STACKING OFF is a live line.
std::string setupConfigText(const SetupOptions& options) {
    std::string text;
    auto line = [&text](std::string_view s) {
        text += s;
        text += "\r\n";
    };
    line("; The oneliner door's settings, written by veltor-setup. Every keyword,");
    line("; and the words BBSTYPE takes, is in the door's docs/configuration.md.");
    line("BBSTYPE " + options.bbsType);
    line("BBSNAME " + (options.bbsName.empty() ? std::string("Board Name") : options.bbsName));
    // A one-word sysop name leaves the last name empty ("SYSOPLAST" alone).
    std::string first = options.sysopGiven ? options.sysopFirst : "SYSOP";
    std::string last = options.sysopGiven ? options.sysopLast : "NAME";
    line("SYSOPFIRST " + first);
    line(last.empty() ? std::string("SYSOPLAST") : "SYSOPLAST " + last);
    // These are the types for which the door may read a DORINFO file, AUTO among them because it
    // may find one.
    if (options.bbsType == "RBBS" || options.bbsType == "QUICK" || options.bbsType == "AUTO") {
        line("; Today's hosts write 1 on DORINFO's graphics line for an ANSI caller.");
        line("COLOR1");
    }
    line("; How the bulletin VELTOR.ans carries the list's colours: PIPE keeps the");
    line("; pipe codes as typed, for hosts that read them when they show a file;");
    line("; ANSI turns them into ANSI colours, for hosts that show the file as it is.");
    line("BULLETIN " + options.bulletin);
    line("; Most minutes a call may use (the drop file's time is cut to it):");
    line("; MAXTIME 60");
    line("; Seconds a silent caller may hold the node (0: no limit):");
    line("; INACTIVITY 300");
    line("; A \";\" in a caller's line is kept as typed. Without this line it splits");
    line("; the line, and only the part before the first \";\" is stored:");
    line("STACKING OFF");
    return text;
}

// An unknown word gives "", the same as a local type, and AUTO gives a phrase rather than a name,
// so callers that need a real file name must treat AUTO apart.
std::string_view setupDropFileName(std::string_view bbsType) {
    const TypeInfo* info = findType(bbsType);
    return info ? info->dropFile : std::string_view();
}

bool setupIsLocalType(std::string_view bbsType) { return bbsType == "LOCAL" || bbsType == "SYSOP"; }

// The node number picks which DORINFOn.DEF is read, so the types that can lead to that file need
// it.
bool setupNeedsNodeSwitch(std::string_view bbsType) {
    return bbsType == "RBBS" || bbsType == "QUICK" || bbsType == "AUTO";
}

// Case counts here: "VELTOR.12" passes, while "VELTOR.", "VELTOR.dat" and "veltor.1" do not.
// Because only digits may follow, headerScreensIn can sort by length and then by text to put 2
// before 10.
bool setupIsHeaderScreenName(std::string_view name) {
    constexpr std::string_view stem = "VELTOR.";
    if (name.size() <= stem.size() || name.substr(0, stem.size()) != stem) return false;
    for (char c : name.substr(stem.size()))
        if (c < '0' || c > '9') return false;
    return true;
}

// Folds ASCII letters only; other bytes must be identical.
bool setupSameNameNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upperAscii(a[i]) != upperAscii(b[i])) return false;
    return true;
}

// An empty word becomes '' so that it still counts as an argument. Inside single quotes a shell
// has no escape, so a quote closes the string, adds an escaped quote and opens it again: O'Neil
// becomes 'O'\''Neil'.
std::string setupShellQuote(std::string_view word) {
    constexpr std::string_view safe =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_@%+=:,./-";
    if (!word.empty() && word.find_first_not_of(safe) == std::string_view::npos) return std::string(word);
    std::string quoted = "'";
    for (char c : word) {
        if (c == '\'') quoted += "'\\''";
        else quoted += c;
    }
    return quoted + "'";
}
