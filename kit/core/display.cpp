#include "kit/core/display.h"

#include <algorithm>
#include <string>

#include "kit/comm/port.h"
#include "kit/core/colour.h"
#include "kit/core/doorinfo.h"
#include "kit/core/input.h"
#include "kit/core/output.h"
#include "kit/screen/video.h"
#include "platform/console.h"
#include "platform/controlchars.h"
#include "platform/dos.h"
#include "platform/shortstring.h"

const char* const displayExtensions[5] = {"", "", ".ASC", ".ANS", ".MUS"};

namespace {

constexpr char musicEnd = ctrlN;
constexpr int linesPerPage = 23;
constexpr std::size_t blockSize = 4096;
constexpr std::size_t maxRun = 255;     // the most writeText takes at once
constexpr std::string_view morePrompt = "[C]ontinue, (S)top, (N)on-stop ? ";

// The kit variables a display changes while it runs, put back on every way
// out of it.
struct SavedOutputState {
    bool pagePause = pagePauseOn;
    bool ansi = localAnsi;
    void restore() const {
        pagePauseOn = pagePause;
        localAnsi = ansi;
    }
};

// Picks the file for a name: a name with a dot is taken as it is; otherwise
// the best variant for the caller's graphics level that exists. Returns
// false when there is none.
bool chooseFile(std::string_view name, String& chosen, bool& nonStop) {
    nonStop = false;
    if (name.find('.') != std::string_view::npos) {
        chosen = name;
        return true;
    }
    int level = doorInfo.graphicsMode > 4 ? 4 : doorInfo.graphicsMode;
    if (level < 1) level = 1;
    for (; level >= 1; --level) {
        String candidate = name;
        candidate += displayExtensions[level];
        if (textFileExists(candidate)) {
            chosen = candidate;
            nonStop = level == 2 || level == 3;
            return true;
        }
    }
    return false;
}

// The more-prompt; returns the key that answered it.
char askMore() {
    writeText(morePrompt);
    char key = getKey();
    writeText(std::string(morePrompt.size(), '\b'));
    consoleClearEol();
    return key;
}

}  // namespace

void displayFile(std::string_view name) {
    SavedOutputState saved;
    pagePauseOn = false;
    localAnsi = true;

    String chosen;
    bool nonStop = false;
    TextFile file;
    if (!chooseFile(name, chosen, nonStop) || textTryReset(file, chosen) != 0) {
        writeLine(std::string(name) + " not found!");
        saved.restore();
        return;
    }

    // The file is read in blocks and shown in runs: every character still
    // has its own key check before it is written, and the run of checked
    // characters, block[runStart, at), is written out before anything else
    // happens (a key acted on, the more-prompt, the end of the block), so
    // both sides see the same as with one write per character.
    char block[blockSize];
    std::size_t at = 0, held = 0, runStart = 0;
    auto writeRun = [&] {
        if (at > runStart) writeText(std::string_view(block + runStart, at - runStart));
        runStart = at;
    };
    // A key pressed before a character; true when the user has aborted the
    // display (and all is put back).
    auto actOnKey = [&] {
        writeRun();
        char key = getKey();
        if (key == ctrlS) key = getKey();   // held until any key
        if (key != ctrlK && key != ctrlC) return false;
        textClose(file);
        if (!doorInfo.localMode) purgeOutput();
        writeLine("");
        saved.restore();
        return true;
    };

    // Lines are counted while a more-prompt can still come; it comes before
    // the character that follows the page's last line feed.
    bool counting = !nonStop && saved.pagePause && !doorInfo.morePromptOff;
    int lineCount = 1;
    for (;;) {
        if (at == held) {
            writeRun();
            held = textReadBlock(file, block, sizeof block);
            at = runStart = 0;
            if (held == 0) break;   // the end, or the first Ctrl-Z
        }
        if (lineCount == linesPerPage + 1) {
            writeRun();
            lineCount = 1;
            char answer = askMore();
            if (answer == 'S' || answer == 's') {
                if (keyAvailable() && actOnKey()) return;
                break;      // one more character read, but not shown
            }
            if (answer == 'N' || answer == 'n') counting = false;
        }
        std::size_t runEnd = std::min(held, runStart + maxRun);
        // The run is checked with its own index, which stays in a register;
        // `at` follows it when a key is acted on and at the run's end.
        std::size_t next = at;
        // Checks that would find nothing: nothing but the checks runs until
        // the run ends, and no input can come before the next one that
        // looks. Those characters pass in bulk, and only a byte that may end
        // the run is looked at among them.
        int quiet = 0;
        while (next < runEnd) {
            if (quiet == 0) {
                if (keyAvailable()) {
                    at = next;
                    if (actOnKey()) return;
                } else {
                    quiet = keyChecksQuiet();
                }
            } else {
                std::size_t spanEnd = next + std::min(static_cast<std::size_t>(quiet), runEnd - next);
                std::size_t from = next;
                while (next < spanEnd && static_cast<unsigned char>(block[next]) > static_cast<unsigned char>(musicEnd))
                    ++next;
                quiet -= static_cast<int>(next - from);
                if (next == spanEnd) continue;
                --quiet;    // the check of the byte found below
            }
            char c = block[next++];
            // Only a line feed or the end of music can end a run early, and
            // both come before any printable byte.
            if (static_cast<unsigned char>(c) > static_cast<unsigned char>(musicEnd)) continue;
            if (c == '\n' && counting && ++lineCount == linesPerPage + 1) break;
            // Music plays as its sequence ends; what follows waits for it.
            if (c == musicEnd) break;
        }
        at = next;
        if (at - runStart == maxRun || block[at - 1] == musicEnd) writeRun();
    }
    writeRun();

    textClose(file);
    saved.restore();
    setForeground(defaultForeground);
}
