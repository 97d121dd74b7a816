#include "kit/config/dropfiles/door32.h"

#include <climits>
#include <cstdint>
#include <string>
#include <string_view>

#include "kit/config/cmdline.h"
#include "kit/config/config.h"
#include "kit/config/dropfiles/droplines.h"
#include "kit/config/dropfiles/fields.h"
#include "kit/config/numbers.h"
#include "kit/core/doorinfo.h"
#include "kit/screen/video.h"
#include "platform/ports.h"
#include "platform/system.h"

namespace {

constexpr std::int64_t commStandardIo = 0;
constexpr std::int64_t commTelnet = 2;

const std::string_view commTypes = "0 (standard input and output), 1 (serial) or 2 (telnet)";

std::int64_t numberOfLine(const DropLines& file, int n) {
    return numberValue(trimBlanks(file.line(n)));
}

// A drop-file field in an error: printable bytes as they are, the others as \xNN.
std::string quoted(std::string_view text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string shown = "\"";
    for (char c : text.substr(0, 40)) {
        auto byte = static_cast<unsigned char>(c);
        if (byte >= ' ' && byte <= '~') {
            shown += c;
        } else {
            shown += "\\x";
            shown += hex[byte >> 4];
            shown += hex[byte & 15];
        }
    }
    return shown + (text.size() > 40 ? "...\"" : "\"");
}

// A whole decimal number with an optional "-", blanks around it allowed;
// false for anything else (a NUL after the digits included).
bool wholeNumber(std::string_view text, std::int64_t& value) {
    text = trimBlanks(text);
    bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    if (text.empty() || text.size() > 18) return false;
    std::int64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    value = negative ? -v : v;
    return true;
}

// Line 4 names the host's software.
bool hostIs(const DropLines& file, std::string_view name) {
    return upperCase(trimBlanks(file.line(4))).starts_with(upperCase(name));
}

// A BBS that runs the door for a node names the node on the command line
// too; that one wins over line 11.
bool nodeSwitchGiven() {
    for (int i = 1; i <= paramCount(); ++i) {
        std::string argument = upperCase(paramStr(i));
        if (isSwitch(argument) && argument[1] == 'N') return true;
    }
    return false;
}

// Line 1: the comm type; anything but 0, 1 or 2 is a set-up the door can
// make no call of.
std::int64_t commTypeOf(const DropLines& file) {
    std::string_view text = file.line(1);
    std::int64_t commType = -1;
    if (trimBlanks(text).empty()) {
        dropFileError("DOOR32.SYS line 1 is blank: the comm type should be there, " + std::string(commTypes));
    }
    if (!wholeNumber(text, commType) || commType < commStandardIo || commType > commTelnet) {
        dropFileError("DOOR32.SYS line 1: comm type " + quoted(text) + " is not " + std::string(commTypes));
    }
    return commType;
}

// Line 2 of a serial or telnet call: the descriptor of the caller's line,
// or a negative number for none.
int handleOf(const DropLines& file, std::int64_t commType) {
    std::string_view text = file.line(2);
    std::string type = "comm type " + std::to_string(commType);
    if (trimBlanks(text).empty()) {
        dropFileError("DOOR32.SYS line 2 is blank: with " + type + " it should be the caller's descriptor (-1 for none)");
    }
    std::int64_t handle = -1;
    if (!wholeNumber(text, handle) || handle > INT_MAX) {
        dropFileError("DOOR32.SYS line 2: " + quoted(text) + " is not a descriptor number");
    }
    return handle < 0 ? -1 : static_cast<int>(handle);
}

// Line 9 is minutes; WWIV writes seconds there, "3540.00" or "3540".
std::int16_t minutesLeft(const DropLines& file) {
    if (hostIs(file, "WWIV")) return minutesWithinMaxTime(numberWholePart(trimBlanks(file.line(9))) / 60);
    return minutesWithinMaxTime(numberHeld(trimBlanks(file.line(9))));
}

// Hands COM1 (or the forced port) its line. A serial or telnet call names
// the caller's descriptor on line 2; with comm type 0 the caller is on
// standard input and output, and a host may still write a number there:
// WWIV writes its own telnet socket, which the door must leave alone while
// standard input and output are the caller's, and take when they are not
// (its socket mode gives the door /dev/null and a log file there).
void handOverLine(const DropLines& file, std::int64_t commType, int port) {
    PortHandOver handOver;
    // Synchronet hands over a connection with telnet taken out already.
    handOver.telnetRemoved = hostIs(file, "Synchronet");
    if (commType == commStandardIo) {
        std::int64_t handle = -1;
        if (wholeNumber(file.line(2), handle) && handle >= 0 && handle <= INT_MAX) {
            handOver.handle = static_cast<int>(handle);
        }
        handOver.inPlaceOfStdio = true;
    } else {
        handOver.handle = handleOf(file, commType);
    }
    portsHandOverLine(port, handOver);
    std::string refusal = portsHandOverRefusal(port);
    if (refusal.empty()) return;
    if (commType != commStandardIo) dropFileError("DOOR32.SYS line 2: " + refusal + ", not a caller's line");
    dropFileError("DOOR32.SYS line 1: comm type 0 puts the caller on standard input and output, but " + refusal +
                  ", and line 2 names no connected socket either");
}

}  // namespace

void readDoor32Sys() {
    DropLines file = readDropLines("DOOR32.SYS", "Can't read system file DOOR32.SYS", 11);
    if (file.lines.empty()) dropFileError("DOOR32.SYS is empty");
    if (file.lines.size() < 2) dropFileError("DOOR32.SYS ends after line 1: line 2 (the caller's descriptor) and the rest are missing");
    std::int64_t commType = commTypeOf(file);

    // Every comm type is a call on a line: a local logon is BBSTYPE LOCAL
    // or SYSOP. Taking comm type 0 as local would give the sysop's keyboard
    // to a caller on the host's pty.
    doorInfo.localMode = false;
    doorInfo.comPort = configForceComGiven ? configForceCom : 1;
    doorInfo.baudRate = static_cast<std::uint16_t>(numberOfLine(file, 3));
    splitFullName(file.line(6));
    doorInfo.userAlias = trimBlanks(file.line(7));
    doorInfo.securityLevel = static_cast<std::uint16_t>(numberOfLine(file, 8));
    doorInfo.timeLeft = minutesLeft(file);
    doorInfo.graphicsMode = numberOfLine(file, 10) >= 1 ? 3 : 1;
    if (!nodeSwitchGiven()) doorInfo.nodeNumber = static_cast<std::uint8_t>(numberOfLine(file, 11));

    // Without a descriptor the port keeps the line its setting names; the
    // hand-over is still made, so the line is known to come from DOOR32.SYS.
    if (doorInfo.comPort >= 1) handOverLine(file, commType, doorInfo.comPort - 1);
}
