#include "platform/host/keyboard.h"

#include <deque>
#include <string>

#include "platform/host/cp437.h"
#include "platform/host/arrivals.h"

namespace {

// A paste far larger than anyone types is cut rather than kept without end.
constexpr std::size_t queueLimit = 4096;
std::deque<std::uint8_t> queue;

// --- Decoder state ----------------------------------------------------------

enum class DecodeState {
    ground,
    escape,     // ESC seen
    csi,        // ESC [ seen, collecting parameters
    ss3,        // ESC O seen
    utf8,       // inside a multi-byte UTF-8 character
};

DecodeState state = DecodeState::ground;
std::string collected;      // CSI parameters, or the UTF-8 bytes so far
int utf8Needed = 0;         // continuation bytes still to come
bool lastWasCr = false;     // CR LF from a terminal is one Enter

// PC scan codes of the extended keys.
constexpr std::uint8_t scanUp = 72, scanDown = 80, scanLeft = 75, scanRight = 77;
constexpr std::uint8_t scanHome = 71, scanEnd = 79, scanPgUp = 73, scanPgDn = 81;
constexpr std::uint8_t scanInsert = 82, scanDelete = 83, scanF1 = 59, scanShiftTab = 15;
constexpr std::uint8_t scanF11 = 133, scanF12 = 134;

// Scan codes of the letter keys, for Alt+letter.
constexpr std::uint8_t letterScan[26] = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,   // a-m
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,   // n-z
};

bool isLetter(std::uint8_t b) { return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z'); }

std::uint8_t altScan(std::uint8_t letter) { return letterScan[(letter | 0x20) - 'a']; }

void pushPlain(std::uint8_t b) {
    if (b == '\n' && lastWasCr) {
        lastWasCr = false;
        return;
    }
    lastWasCr = b == '\r';
    if (b == '\r' || b == '\n') {
        localKeyPush(13);
    } else if (b == 127 || b == 8) {
        localKeyPush(8);
    } else if (b != 0) {
        // NUL (Ctrl-Space) would read as the lead of an extended key.
        localKeyPush(b);
    }
}

void pushExtended(std::uint8_t scan) {
    lastWasCr = false;
    localKeyPushExtended(scan);
}

// The key of "ESC [ n ~".
void tildeKey(int n) {
    switch (n) {
    case 1: case 7: pushExtended(scanHome); break;
    case 2: pushExtended(scanInsert); break;
    case 3: pushExtended(scanDelete); break;
    case 4: case 8: pushExtended(scanEnd); break;
    case 5: pushExtended(scanPgUp); break;
    case 6: pushExtended(scanPgDn); break;
    case 11: case 12: case 13: case 14: case 15: pushExtended(std::uint8_t(scanF1 + n - 11)); break;
    case 17: case 18: case 19: case 20: case 21: pushExtended(std::uint8_t(scanF1 + 5 + n - 17)); break;
    case 23: pushExtended(scanF11); break;
    case 24: pushExtended(scanF12); break;
    default: break;
    }
}

// Cursor and function keys shared by "ESC [" and "ESC O" (modifiers ignored).
bool letterKey(std::uint8_t final) {
    switch (final) {
    case 'A': pushExtended(scanUp); return true;
    case 'B': pushExtended(scanDown); return true;
    case 'C': pushExtended(scanRight); return true;
    case 'D': pushExtended(scanLeft); return true;
    case 'H': pushExtended(scanHome); return true;
    case 'F': pushExtended(scanEnd); return true;
    case 'P': case 'Q': case 'R': case 'S': pushExtended(std::uint8_t(scanF1 + final - 'P')); return true;
    default: return false;
    }
}

void finishCsi(std::uint8_t final) {
    state = DecodeState::ground;
    if (!collected.empty() && collected[0] == '[') {
        // The Linux console's F1-F5: ESC [ [ A .. E.
        if (collected.size() == 1 && final >= 'A' && final <= 'E') pushExtended(std::uint8_t(scanF1 + final - 'A'));
    } else if (final == '~') {
        int n = 0;
        for (char c : collected) {
            if (c < '0' || c > '9') break;
            n = n * 10 + (c - '0');
            if (n > 1000) break;
        }
        tildeKey(n);
    } else if (final == 'Z') {
        pushExtended(scanShiftTab);
    } else {
        letterKey(final);
    }
    collected.clear();
}

// A high byte that does not start or continue UTF-8: the meta bit on a key.
void metaByte(std::uint8_t b) {
    std::uint8_t low = b & 0x7F;
    if (isLetter(low)) pushExtended(altScan(low));
}

// What a partial UTF-8 character means when nothing completes it: a meta key
// when it was a single byte, otherwise nothing.
void abandonUtf8() {
    if (collected.size() == 1) metaByte(std::uint8_t(collected[0]));
    collected.clear();
    state = DecodeState::ground;
}

void finishUtf8() {
    auto lead = std::uint8_t(collected[0]);
    char32_t cp = lead >= 0xF0 ? lead & 0x07 : lead >= 0xE0 ? lead & 0x0F : lead & 0x1F;
    for (std::size_t i = 1; i < collected.size(); ++i) cp = (cp << 6) | (std::uint8_t(collected[i]) & 0x3F);
    collected.clear();
    state = DecodeState::ground;
    int b = cp437FromCodePoint(cp);
    if (b >= 128) pushPlain(std::uint8_t(b));
}

void ground(std::uint8_t b) {
    if (b == 27) {
        state = DecodeState::escape;
        return;
    }
    if (b < 0x80) {
        pushPlain(b);
        return;
    }
    int needed = (b & 0xE0) == 0xC0 && b >= 0xC2 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b >= 0xF0 && b <= 0xF4) ? 3 : 0;
    if (needed == 0) {
        metaByte(b);
        return;
    }
    state = DecodeState::utf8;
    utf8Needed = needed;
    collected.assign(1, char(b));
}

void step(std::uint8_t b) {
    switch (state) {
    case DecodeState::ground:
        ground(b);
        break;
    case DecodeState::escape:
        if (b == '[') {
            state = DecodeState::csi;
            collected.clear();
        } else if (b == 'O') {
            state = DecodeState::ss3;
        } else if (isLetter(b)) {
            state = DecodeState::ground;
            pushExtended(altScan(b));
        } else {
            // ESC on its own, then this byte as typed.
            state = DecodeState::ground;
            pushPlain(27);
            ground(b);
        }
        break;
    case DecodeState::csi:
        if (b >= 0x40 && b <= 0x7E && !(b == '[' && collected.empty())) {
            finishCsi(b);
        } else if (b >= 0x20 && b < 0x40 && collected.size() < 16) {
            collected += char(b);
        } else if (b == '[' && collected.empty()) {
            collected += char(b);
        } else {
            // Not a key sequence: drop what was collected.
            state = DecodeState::ground;
            collected.clear();
            if (b < 0x20 || b >= 0x80) ground(b);
        }
        break;
    case DecodeState::ss3:
        state = DecodeState::ground;
        if (!letterKey(b)) {
            // ESC O was Alt+O after all.
            pushExtended(altScan('o'));
            ground(b);
        }
        break;
    case DecodeState::utf8:
        if ((b & 0xC0) != 0x80) {
            abandonUtf8();
            ground(b);
        } else {
            collected += char(b);
            if (--utf8Needed == 0) finishUtf8();
        }
        break;
    }
}

}  // namespace

void localKeyPush(std::uint8_t key) {
    if (queue.size() < queueLimit) queue.push_back(key);
    hostNoteArrival();
}

void localKeyPushExtended(std::uint8_t scanCode) {
    if (queue.size() + 2 > queueLimit) return;
    queue.push_back(0);
    queue.push_back(scanCode);
    hostNoteArrival();
}

bool localKeyReady() { return !queue.empty(); }

std::uint8_t localKeyPop() {
    if (queue.empty()) return 0;
    std::uint8_t key = queue.front();
    queue.pop_front();
    return key;
}

void localKeyClear() {
    queue.clear();
    state = DecodeState::ground;
    collected.clear();
    utf8Needed = 0;
    lastWasCr = false;
}

void decodeTerminalKeys(std::string_view bytes) {
    for (char c : bytes) step(std::uint8_t(c));
}

void decodeKeysTimeout() {
    switch (state) {
    case DecodeState::ground:
        break;
    case DecodeState::escape:
        state = DecodeState::ground;
        pushPlain(27);
        break;
    case DecodeState::csi: {
        // Typed by hand: ESC, "[" and what followed.
        std::string typed = collected;
        state = DecodeState::ground;
        collected.clear();
        pushPlain(27);
        pushPlain('[');
        for (char c : typed) pushPlain(std::uint8_t(c));
        break;
    }
    case DecodeState::ss3:
        state = DecodeState::ground;
        pushExtended(altScan('o'));
        break;
    case DecodeState::utf8:
        abandonUtf8();
        break;
    }
}

bool decodeKeysPending() { return state != DecodeState::ground; }
