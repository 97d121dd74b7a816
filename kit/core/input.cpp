#include "kit/core/input.h"

#include <algorithm>
#include <cstdint>

#include "kit/comm/port.h"
#include "kit/core/colour.h"
#include "kit/core/doorinfo.h"
#include "kit/core/endreason.h"
#include "kit/core/output.h"
#include "kit/core/status.h"
#include "platform/console.h"
#include "platform/controlchars.h"
#include "platform/dos.h"
#include "platform/idle.h"
#include "platform/ports.h"
#include "platform/system.h"

String stuffedKeys;
String keyMacro;
char pushedBackKey = 0;
bool lastKeyRemote = false;
String stackedInput;

namespace {

constexpr std::uint8_t scanCursorUp = 72;
constexpr std::uint8_t scanCursorDown = 80;

// The status line is refreshed on the first pass of every wait and then
// once a second.
constexpr int statusRefreshMs = 1000;
// With the status line off nothing is due; the wait still wakes up now and
// then, and at once for a key, a byte from the caller or a hang-up.
constexpr int idleWaitMs = 60000;

constexpr int keyPauseMs = 20;

// The last look of keyAvailable found nothing, at this count of arrivals.
bool nothingWaiting = false;
std::uint32_t nothingSince = 0;

SysopKeyHandler sysopKeyHandler = nullptr;

// Most terminals send DEL for their Backspace key.
constexpr char deleteKey = 127;

// When the silent caller of a remote call is let go (dosMilliseconds).
std::int64_t inactivityDeadline = 0;

bool inactivityWatched() {
    return !doorInfo.localMode && doorInfo.inactivitySeconds != 0;
}

void restartInactivityClock() {
    inactivityDeadline = dosMilliseconds() + std::int64_t{doorInfo.inactivitySeconds} * 1000;
}

// Unless the message could not be sent, the line is kept a moment for the
// caller to read it.
[[noreturn]] void endForInactivity(bool messageSent = true) {
    // Given first, so that a signal during the message still names it.
    doorSetEndReason(endInactivity);
    pagePauseOn = false;   // no "more" prompt that waits for the silent caller again
    writeLine("");
    writeLine("*** Inactive too long, back to BBS ***");
    // Drawn now: the exit handler clears the local screen without a wait.
    consoleFlush();
    if (messageSent) doorHoldLastMessage();
    halt(0);
}

// While output waits for a remote caller who does not take it: the limits
// of the key wait hold there too. The caller would not read the message,
// so what the line does not take at once of it is dropped.
void checkWhileOutputWaits(std::int64_t stalledMs) {
    if (doorInfo.localMode || runtimeEnding()) return;
    bool inactive = inactivityWatched() && stalledMs >= std::int64_t{doorInfo.inactivitySeconds} * 1000;
    bool timeUp = doorInfo.statusLineOn && timeIsUp();
    if (!inactive && !timeUp) return;
    portsAbandonOutput();
    pagePauseOn = false;
    if (inactive) endForInactivity(false);
    timeOut(false);
}

bool inInputFilter(unsigned char c) {
    return (c >= 1 && c <= 7) || c == 10 || c == 11 || c == 12 || (c >= 14 && c <= 31) || c == 127 ||
           c == 255;
}

char filteredKey(char c) {
    return inInputFilter(static_cast<unsigned char>(c)) ? '.' : c;
}

// Step 3 of a pass: a key from the local keyboard, 0 when it was taken by a
// sysop key or there was none.
char localKey() {
    char key = consoleReadKey();
    if (key != 0 || !consoleKeyPressed()) return key;
    auto scan = static_cast<std::uint8_t>(consoleReadKey());
    if (sysopKeyHandler != nullptr) sysopKeyHandler(scan);
    if (scan == scanCursorUp) {
        timeAdjust += 2;
        scan = 0;
    } else if (scan == scanCursorDown) {
        timeAdjust -= 2;
        scan = 0;
    }
    return static_cast<char>(scan);
}

// The caller's terminal sends its function keys as control sequences:
// ESC [ (or ESC O) with parameter bytes, then intermediate bytes, then one
// final byte.
bool isParameterByte(char c) { return c >= 0x30 && c <= 0x3F; }
bool isIntermediateByte(char c) { return c >= 0x20 && c <= 0x2F; }
bool isFinalByte(char c) { return c >= 0x40 && c <= 0x7E; }

// The cursor keys, whatever modifiers came with them, are the only keys of
// the caller's the kit gives a code of its own.
char cursorKeyCode(char finalByte) {
    switch (finalByte) {
    case 'A': return 5;
    case 'B': return 24;
    case 'C': return 4;
    case 'D': return 19;
    default: return 0;
    }
}

// The rest of a sequence after ESC [ or ESC O, read to its final byte: the
// cursor key it stands for, or 0 when it is dropped whole. A byte that can
// belong to no sequence (a control character, DEL, a character above 127)
// cuts it short: what came before is dropped and that byte is the next key.
// The rest of a sequence started is waited for, as a slow line may bring it
// late; the wait watches the carrier and the time as any other.
char readSequenceRest(bool introducedByBracket) {
    char c = waitKey();
    if (introducedByBracket && c == '[') {
        // The Linux console's F1 to F5: ESC [ [ and a letter.
        c = waitKey();
        if (!isFinalByte(c)) pushedBackKey = c;
        return 0;
    }
    // Digits and ";" (or ":") between the parts: a key with modifiers,
    // "ESC [ 1 ; 5 C" for Ctrl and cursor right.
    bool keyParameters = true;
    for (;; c = waitKey()) {
        if (isFinalByte(c)) return keyParameters ? cursorKeyCode(c) : 0;
        if (isParameterByte(c)) {
            if (c > ';') keyParameters = false;
        } else if (isIntermediateByte(c)) {
            keyParameters = false;
        } else {
            pushedBackKey = c;
            return 0;
        }
    }
}

// What follows an ESC: a lone ESC, ESC and a key of its own (kept for the
// next read), or a whole sequence (its cursor key, or 0 when it is dropped).
char afterEscape() {
    // An ESC may be the start of a sequence whose rest is still on its way:
    // give it a moment, but only then, so that typed-ahead and pasted keys
    // are taken at once.
    if (!keyAvailable()) dosDelay(keyPauseMs);
    if (!keyAvailable()) return escape;
    char k2 = waitKey();
    if (k2 == '[') return readSequenceRest(true);
    if (k2 == 'O') {
        // ESC and a capital O typed by hand stay two keys when nothing
        // follows them at once.
        if (!keyAvailable()) dosDelay(keyPauseMs);
        if (keyAvailable()) return readSequenceRest(false);
    }
    pushedBackKey = k2;
    return escape;
}

}  // namespace

void inputInit() {
    portsAddOutputWaitCheck(checkWhileOutputWaits);
    stuffedKeys.clear();
    keyMacro.clear();
    pushedBackKey = 0;
    lastKeyRemote = false;
    stackedInput.clear();
    nothingWaiting = false;
}

void setSysopKeyHandler(SysopKeyHandler handler) { sysopKeyHandler = handler; }

char waitKey() {
    lastKeyRemote = false;
    bool firstPass = true;
    std::int64_t nextRefresh = 0;
    bool watchInactivity = inactivityWatched();
    if (watchInactivity) restartInactivityClock();
    for (;;) {
        if (!doorInfo.localMode && !carrierPresent()) {
            doorSetEndReason(doorCarrierLostReason());
            consoleWriteLine("");
            consoleLogLine("*** No carrier, back to BBS ***");
            halt(0);
        }
        char key = 0;
        bool activity = false;
        // A NUL from the line is no key: a line that sends nothing else
        // (/dev/zero, a flood) must not keep a silent caller's node.
        if (!doorInfo.localMode && remoteKey(key) && key != 0) {
            activity = true;
            lastKeyRemote = true;
        }
        // A local key waits for the next pass when the caller's came first,
        // so neither is lost.
        if (key == 0 && consoleKeyPressed()) {
            key = localKey();
            activity = true;
        }
        // A sysop key may have run a chat or a shell meanwhile: the caller's
        // silence counts from now.
        if (activity && watchInactivity) restartInactivityClock();
        if (doorInfo.statusLineOn) {
            std::int64_t now = dosMilliseconds();
            if (firstPass || now >= nextRefresh) {
                updateStatusLine();
                nextRefresh = dosMilliseconds() + statusRefreshMs;
            }
        }
        firstPass = false;
        if (key != 0) return key;

        std::int64_t now = dosMilliseconds();
        if (watchInactivity && now >= inactivityDeadline) endForInactivity();
        std::int64_t wakeAt = now + idleWaitMs;
        if (doorInfo.statusLineOn) wakeAt = std::min(wakeAt, nextRefresh);
        if (watchInactivity) wakeAt = std::min(wakeAt, inactivityDeadline);
        platformWaitForInput(wakeAt <= now ? 0 : static_cast<int>(wakeAt - now));
    }
}

bool remoteKey(char& key) {
    std::uint8_t ch = 0;
    if (!takeChar(ch)) return false;
    key = static_cast<char>(ch);
    return true;
}

bool keyAvailable() {
    if (!stuffedKeys.empty()) return true;
    consoleKeyCheck();
    // The display asks before every character: a look that found nothing
    // stands until some input has arrived, which costs one comparison.
    std::uint32_t count = portsInputCount();
    if (nothingWaiting && count == nothingSince) return false;
    bool found = (!doorInfo.localMode && charWaiting()) || consoleKeyWaiting();
    nothingWaiting = !found;
    nothingSince = count;
    return found;
}

int keyChecksQuiet() {
    if (!nothingWaiting || portsInputCount() != nothingSince || !stuffedKeys.empty()) return 0;
    return consoleKeyChecksPass();
}

char getKey() {
    lineCounter = 1;
    for (;;) {
        char result = 0;
        if (!stuffedKeys.empty()) {
            result = stuffedKeys[0];
            stuffedKeys.eraseFirst();
        } else {
            while (result == 0) {
                char k = 0;
                if (pushedBackKey != 0) {
                    k = pushedBackKey;
                    pushedBackKey = 0;
                    // An ESC that cut a sequence short may start one of its own.
                    if (k != escape) {
                        result = k;
                        continue;
                    }
                } else {
                    k = waitKey();
                    if (k == ctrlN) {
                        k = ctrlA;
                        stuffedKeys = keyMacro;
                    }
                }
                result = k == escape ? afterEscape() : k;
            }
        }
        if (result != ctrlA) return result;
    }
}

char getInputKey() {
    return filteredKey(getKey());
}

void lineInput(String& text, int maxLen, bool showField) {
    std::uint8_t foreground = currentForeground;
    std::uint8_t background = currentBackground;
    if (maxLen < 0) maxLen = 0;
    std::size_t limit = static_cast<std::size_t>(maxLen);

    text = popStackedInput();
    if (!text.empty()) {
        setForeground(15);
        text.truncate(limit);
        writeText(text);
        setForeground(foreground);
        return;
    }

    if (!doorInfo.ansiMode) showField = false;
    int fieldStart = 0;
    if (showField) {
        setForeground(7);
        setBackground(1);
        for (int i = 0; i < maxLen; ++i) writeText(" ");
        for (int i = 0; i < maxLen; ++i) writeText("\b");
        fieldStart = consoleWhereX();
    }

    text.clear();
    char c;
    do {
        c = getKey();
        c = c == deleteKey ? backspace : filteredKey(c);
        if (c != backspace && c != carriageReturn && text.size() < limit) {
            text += c;
            writeText(std::string_view(&c, 1));
        }
        if (text.size() > 200) text.eraseFirst();
        if (c == backspace && !text.empty()) {
            text.popBack();
            writeText("\b");
            writeText(" ");
            writeText("\b");
        }
    } while (c != carriageReturn);

    if (showField) {
        setForeground(15);
        setBackground(background);
        // Counted, not compared with the cursor again: a field that reaches
        // past the right edge wraps, and the cursor column would never get
        // there.
        for (int back = consoleWhereX() - fieldStart; back > 0; --back) writeText("\b");
        writeText(text);
        for (int blanks = fieldStart + maxLen - consoleWhereX(); blanks > 0; --blanks) writeText(" ");
        setForeground(foreground);
    }

    writeLine("");

    if (!doorInfo.stackingOff && text.view().find(';') != std::string_view::npos) {
        stackedInput = text;
        text = popStackedInput();
        text.truncate(limit);
    }
}

String popStackedInput() {
    std::string_view all = stackedInput.view();
    auto semicolon = all.find(';');
    String result;
    if (semicolon == std::string_view::npos) {
        result = all;
        stackedInput.clear();
    } else {
        result = all.substr(0, semicolon);
        String rest = all.substr(semicolon + 1);
        stackedInput = rest;
    }
    return result;
}
