/*
 * Parses and runs the sysop's commands on the wall. wallParseArgs fills a WallCommand or returns a
 * mistake; wallRunCommand then acts on the global wallCommand, so parsing must come first and the
 * current directory must already be the door's. Each command first checks that directory and loads
 * its settings. Removals go through one callback run by the store's rebuild, while list and export
 * only read. Failures leave through halt, and an exit procedure settles the messages and the final
 * exit code.
 */
#include "wall/wall.h"

#include <algorithm>
#include <iostream>
#include <set>

#include "door/asciitext.h"
#include "door/ftn.h"
#include "door/listfiles.h"
#include "door/pipecodes.h"
#include "door/store.h"
#include "door/walllog.h"
#include "door/wallpage.h"
#include "door/wallsettings.h"
#include "kit/core/utctime.h"
#include "platform/dos.h"
#include "platform/system.h"

const char wallUsage[] =
    "usage: veltor-wall DIR COMMAND\n"
    "The sysop's side of the oneliner wall in the door directory DIR (the one\n"
    "veltor-setup made, with RENEGADE.DAT in it).\n"
    "\n"
    "Commands:\n"
    "  list [--plain]        the list, numbered 1-9, with who wrote each line and\n"
    "                        when where DATA/VELTOR.log knows it; in colour on a\n"
    "                        terminal, plain with --plain or into a file or pipe\n"
    "  delete N...           takes lines N... (as list numbers them) off the wall\n"
    "  purge --user NAME     takes every line of that caller off the wall\n"
    "  export --html FILE    writes the wall as a web page\n"
    "  export --json FILE    writes the wall as JSON\n"
    "  sync                  merges the lines of other boards that the tosser\n"
    "                        put where FTNINCOMING says (run it after each toss)\n"
    "\n"
    "delete and purge rebuild the list and the bulletin as the door's own store\n"
    "does, under the lock every node takes, and record the removal in the log.\n"
    "\n"
    "  --help, -h            this text\n"
    "  --version             the program's name and version\n"
    "\n"
    "Exit codes: 0 success, 1 failure (nothing changed; or output that could not\n"
    "be written, the command done), 2 a usage mistake.\n";

// Global because the run-time starts wallRunCommand without arguments.
WallCommand wallCommand;
// Output goes through these pointers so that a test can catch it. The streams must live until
// wallExit has flushed them.
std::ostream* wallOut = &std::cout;
std::ostream* wallErr = &std::cerr;

namespace {

// At most two characters, so the sum cannot overflow. "09" counts as 9, while "10" is read as 10
// and then refused by the range check. The number may have been changed even when the result is
// false.
bool parseLineNumber(const std::string& word, int& number) {
    if (word.empty() || word.size() > 2) return false;
    number = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + (c - '0');
    }
    return number >= 1 && number <= listLimit;
}

// For failures the command finds itself. The message is flushed before halt, which runs the exit
// chain and so still passes through wallExit.
[[noreturn]] void fail(const std::string& message) {
    *wallErr << "veltor-wall: " << message << "\n";
    wallErr->flush();
    halt(1);
}

// A run-time error (a file that cannot be read or written) ends the
// command with exit code 1 and says so.
ExitProc previousExit = nullptr;
void wallExit() {
    // An exit procedure first puts back the one before it, so the chain goes on from there and
    // this one does not run again.
    exitProc = previousExit;
    if (int number = runErrorNumber()) {
        *wallErr << "veltor-wall: " << runtimeErrorReport(number) << "\n";
        exitCode = 1;
    }
    // What the command did stands, but output that never arrived (standard
    // output on a full disk) is a failure too, named unless another was.
    wallOut->flush();
    // Only a command that succeeded so far gets this message. After an earlier failure its own
    // message and exit code stand.
    if (!*wallOut && exitCode == 0) {
        *wallErr << "veltor-wall: the command's output could not be written to standard output\n";
        exitCode = 1;
    }
}

// The PC's colours on an ANSI terminal: SGR colour numbers in the PC's order.
constexpr int sgrColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// A list line for the sysop's terminal: pipe codes as the BBS reads them
// turned into SGR colours (left out when plain), every byte shown as its
// glyph in UTF-8, control bytes included, so a line can never drive the
// terminal itself.
std::string terminalLine(std::string_view line, bool plain) {
    // Text between pipe codes is copied through the glyph conversion, and each code changes the
    // colours and writes a new pen. The line opens with light grey on black and, in colour, ends
    // with a reset so nothing carries over to what follows.
    std::string out;
    String numberText;
    int foreground = 7, background = 0;
    // Each pen starts from a reset, since bold left by a bright colour would otherwise stay on for
    // a dark one. Foreground 12 gives "1;" for the bright bit and 12 & 7 = 4, which maps to 31.
    auto pen = [&] {
        if (plain) return;
        out += "\x1b[0;";
        if (foreground >= 8) out += "1;";
        out += std::to_string(30 + sgrColour[foreground & 7]) + ";" + std::to_string(40 + sgrColour[background]) + "m";
    };
    pen();
    std::size_t pos = 0;
    while (pos < line.size()) {
        if (line[pos] != '|') {
            std::size_t end = std::min(line.find('|', pos), line.size());
            out += dosTextToUtf8(line.substr(pos, end - pos));
            pos = end;
            continue;
        }
        long value = pipeCodeValue(line, pos, numberText);
        // Values 0 to 15 set the foreground and 16 to 31 the background, whose bright half is
        // folded onto the dark one: 28 - 16 = 12, & 7 = 4, red. Higher values change no colour,
        // but their code is left out of the text all the same.
        if (value < 16) foreground = static_cast<int>(value);
        else if (value < 32) background = static_cast<int>(value - 16) & 7;
        pen();
        pos += pipeCodeLength;
    }
    if (!plain) out += "\x1b[0m";
    return out;
}

std::string whoAndWhen(const WallLogEntry& entry) {
    std::string who = entry.name.empty() ? std::string(1, '?') : dosTextToUtf8(entry.name);
    if (!entry.alias.empty()) who += " (" + dosTextToUtf8(entry.alias) + ")";
    // The date is taken from the first 10 characters and the time from the 5 at offset 11, so the
    // text must keep that layout. substr throws if it is shorter than 11.
    std::string when = utcTimeText(entry.time);
    // "2026-12-26 07:40 UTC"
    return who + ", node " + std::to_string(entry.node) + ", " + when.substr(0, 10) + " " + when.substr(11, 5) + " UTC";
}

// The order matters: the list's path depends on the directory readDoorDir takes from RENEGADE.DAT,
// so the list can only be looked for afterwards. The settings are loaded for every command,
// because a rebuild also exports as VELTOR.CFG asks.
void checkDoorDirectory() {
    if (!fileExists("RENEGADE.DAT")) fail(wallCommand.dir + " is not a door directory (no RENEGADE.DAT in it)");
    readDoorDir();
    wallSettingsInit();
    wallReadSettings("VELTOR.CFG");
    if (!fileExists(listFileName()))
        fail(wallCommand.dir + " is not a door directory (no list " + std::string(listFileName().view()) + ")");
}

// Lines off the wall: the ones `chosen` picks from the list as it is under
// the lock, each removal recorded in the log with the line's author where
// the log knows it.
void removeLines(const std::string& event,
                 const std::function<std::vector<std::size_t>(const std::vector<std::string>&,
                                                              const std::vector<WallLogEntry>&)>& chosen,
                 std::string& error, std::size_t& removed) {
    // Done before the rebuild, so the new bulletin keeps the header the present one has.
    chooseHeaderOfBulletin();
    wallRebuild([&](WallChange& change) {
        // The log is read inside the callback, so it is matched against the same list the lock
        // protects. Read earlier, it could miss a line another node has just stored.
        std::vector<WallLogEntry> entries = wallLogRead();
        std::vector<int> authors = wallLogAuthors(change.lines, entries);
        std::vector<std::size_t> picked = chosen(change.lines, entries);
        // Every index is checked before anything is changed, so one bad number refuses the whole
        // request: with 1 line on the wall, "delete 1 2" removes nothing.
        for (std::size_t index : picked) {
            if (index >= change.lines.size()) {
                error = "no line " + std::to_string(index + 1) + " on the wall (it has " +
                        std::to_string(change.lines.size()) + "); nothing removed";
                change.rewrite = false;
                return;
            }
        }
        std::int64_t now = utcNow();
        std::vector<std::string> kept;
        // Walking the list rather than the picks keeps the remaining lines in order, logs removals
        // in list order and takes a line once even if it was picked twice.
        for (std::size_t i = 0; i < change.lines.size(); ++i) {
            if (std::find(picked.begin(), picked.end(), i) == picked.end()) {
                kept.push_back(change.lines[i]);
                continue;
            }
            WallLogEntry entry;
            // A copy of the author's entry keeps the name, alias and node. The fields set below
            // then describe the removal instead of the store. Without a known author the entry
            // starts with its default values.
            if (authors[i] >= 0) entry = entries[static_cast<std::size_t>(authors[i])];
            entry.time = now;
            entry.event = event;
            entry.line = change.lines[i];
            entry.reason = "veltor-wall " + event;
            change.log.push_back(entry);
            ++removed;
        }
        // With nothing picked the files are not rewritten, so a purge without a match leaves them
        // untouched.
        change.rewrite = removed > 0;
        change.lines = kept;
    });
}

}  // namespace

// Returns the mistake as text, or "" when the command is complete. The command is cleared first,
// but after a mistake it may be partly filled and must not be run.
std::string wallParseArgs(const std::vector<std::string>& args, WallCommand& command) {
    command = WallCommand{};
    if (args.empty()) return "no door directory given (veltor-wall --help tells more)";
    command.dir = args[0];
    // An option in the directory's place is refused, so a directory whose name starts with a dash
    // has to be given as ./-name.
    if (command.dir.starts_with("-")) return "unknown option " + command.dir;
    if (args.size() < 2) return "no command given: list, delete, purge, export or sync";
    command.verb = args[1];
    std::vector<std::string> rest(args.begin() + 2, args.end());
    if (command.verb == "list") {
        for (const std::string& word : rest) {
            if (word != "--plain") return "list takes --plain only, not " + word;
            command.plain = true;
        }
        return "";
    }
    if (command.verb == "delete") {
        if (rest.empty()) return "delete needs the numbers of the lines, 1 to 9";
        for (const std::string& word : rest) {
            int number = 0;
            if (!parseLineNumber(word, number)) return "not a line number (1 to 9): " + word;
            if (std::find(command.numbers.begin(), command.numbers.end(), number) == command.numbers.end())
                command.numbers.push_back(number);
        }
        return "";
    }
    if (command.verb == "purge") {
        if (rest.size() != 2 || rest[0] != "--user" || rest[1].empty()) return "purge needs --user NAME";
        command.user = rest[1];
        return "";
    }
    if (command.verb == "sync") {
        if (!rest.empty()) return "sync takes nothing more, not " + rest[0];
        return "";
    }
    if (command.verb == "export") {
        // Options come in pairs with their file. The missing file is checked first, so even an
        // unknown option standing last is told that it needs a file name. When an option is
        // repeated, the last file counts.
        for (std::size_t i = 0; i < rest.size(); i += 2) {
            if (i + 1 >= rest.size() || rest[i + 1].empty()) return rest[i] + " needs a file name";
            if (rest[i] == "--html") command.htmlFile = rest[i + 1];
            else if (rest[i] == "--json") command.jsonFile = rest[i + 1];
            else return "export takes --html FILE and --json FILE, not " + rest[i];
        }
        if (command.htmlFile.empty() && command.jsonFile.empty()) return "export needs --html FILE or --json FILE";
        return "";
    }
    return "unknown command " + command.verb + " (list, delete, purge, export or sync)";
}

// authors runs parallel to lines: each value is an index into entries, or negative when the log
// does not know the line. The printed numbers start at 1 and are the ones delete takes.
std::string wallListText(bool plain) {
    std::vector<std::string> lines = readListLines(static_cast<std::size_t>(listLimit));
    std::vector<WallLogEntry> entries = wallLogRead();
    std::vector<int> authors = wallLogAuthors(lines, entries);
    std::string out;
    if (lines.empty()) out += "The wall is empty.\n";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out += std::to_string(i + 1) + " " + terminalLine(lines[i], plain) + "\n";
        if (authors[i] >= 0) out += "    " + whoAndWhen(entries[static_cast<std::size_t>(authors[i])]) + "\n";
    }
    return out;
}

void wallRunCommand() {
    previousExit = exitProc;
    // Hooked in before the directory is checked, so a run-time error while its files are read is
    // reported as well.
    exitProc = wallExit;
    checkDoorDirectory();
    const WallCommand& c = wallCommand;
    if (c.verb == "list") {
        *wallOut << wallListText(c.plain);
        return;
    }
    std::string error;
    std::size_t removed = 0;
    if (c.verb == "delete") {
        removeLines(
            "delete",
            [&](const std::vector<std::string>&, const std::vector<WallLogEntry>&) {
                std::vector<std::size_t> picked;
                // The command counts lines from 1, the list from 0. Whether the line exists is
                // left to removeLines, which knows the list under the lock.
                for (int n : c.numbers) picked.push_back(static_cast<std::size_t>(n - 1));
                return picked;
            },
            error, removed);
        // The callback only notes the error. The program halts here, after wallRebuild has
        // returned, and not from inside the rebuild.
        if (!error.empty()) fail(error);
        *wallOut << "Removed " << removed << (removed == 1 ? " line.\n" : " lines.\n");
        return;
    }
    if (c.verb == "purge") {
        // The log holds names in the DOS character set, so the name from the command line is
        // converted before it is compared. The report below prints it as typed.
        std::string user = utf8ToDosText(c.user);
        removeLines(
            "purge",
            [&](const std::vector<std::string>& lines, const std::vector<WallLogEntry>& entries) {
                std::vector<int> authors = wallLogAuthors(lines, entries);
                std::vector<std::size_t> picked;
                for (std::size_t i = 0; i < lines.size(); ++i) {
                    // A line whose author the log does not know is never purged, whatever its text
                    // says. Known ones match by name or by alias.
                    if (authors[i] < 0) continue;
                    const WallLogEntry& e = entries[static_cast<std::size_t>(authors[i])];
                    if (asciiSameIgnoringCase(e.name, user) || (!e.alias.empty() && asciiSameIgnoringCase(e.alias, user)))
                        picked.push_back(i);
                }
                return picked;
            },
            error, removed);
        if (!error.empty()) fail(error);
        *wallOut << "Removed " << removed << (removed == 1 ? " line" : " lines") << " of " << c.user << ".\n";
        return;
    }
    if (c.verb == "sync") {
        if (!ftnReadSettings("VELTOR.CFG", error)) fail(error);
        if (ftnConfig.incoming == FtnIncomingKind::none) fail("FTNINCOMING is not set in VELTOR.CFG: nothing to merge");
        // As with a removal, the header is chosen before the merge may rebuild the bulletin.
        chooseHeaderOfBulletin();
        // The sysop's command may wait longer than a call for a tosser
        // that holds the base.
        mergeFromNetwork(30000);
        // The notes describe what the merge did, so they are fetched after it. Empty notes mean
        // that it had nothing to tell.
        std::string notes = ftnNotes();
        *wallOut << (notes.empty() ? "Nothing new from " + ftnConfig.area : notes) << ".\n";
        return;
    }
    if (c.verb == "export") {
        std::vector<std::string> lines = readListLines(static_cast<std::size_t>(listLimit));
        // The current directory is the door's by now, so the main program has made the file names
        // absolute before changing to it.
        wallExportTo(lines, c.htmlFile, c.jsonFile);
        return;
    }
}
