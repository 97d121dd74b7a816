#include "kit/config/dropfiles/door32.h"

#include <climits>
#include <cstdint>
#include <string>
#include <string_view>

#include "kit/config/cmdline.h"
#include "kit/config/config.h"
#include "kit/config/dropfile.h"
#include "kit/config/dropfiles/droplines.h"
#include "kit/config/numbers.h"
#include "kit/core/doorinfo.h"
#include "kit/screen/video.h"
#include "platform/ports.h"
#include "platform/system.h"

namespace {

constexpr std::int64_t commSerial = 1;
constexpr std::int64_t commTelnet = 2;

std::int64_t numberOfLine(const DropLines& file, int n) {
    return numberValue(trimBlanks(file.line(n)));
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

// The descriptor of the caller's line, or -1. Only a serial or telnet call
// hands one over: with comm type 0 the caller is on standard input and
// output, and a host may still write a number there (WWIV writes its own
// telnet socket, which the door must leave alone).
int handedOverHandle(const DropLines& file) {
    std::int64_t commType = numberOfLine(file, 1);
    if (commType != commSerial && commType != commTelnet) return -1;
    std::int64_t handle = numberOfLine(file, 2);
    return handle >= 0 && handle <= INT_MAX ? static_cast<int>(handle) : -1;
}

// Line 9 is minutes; WWIV writes seconds there.
std::int16_t minutesLeft(const DropLines& file) {
    std::int64_t value = numberOfLine(file, 9);
    if (file.line(4).starts_with("WWIV")) value /= 60;
    return static_cast<std::int16_t>(value);
}

}  // namespace

void readDoor32Sys() {
    DropLines file = readDropLines("DOOR32.SYS", "Can't read system file DOOR32.SYS", 11);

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
    if (doorInfo.comPort >= 1) portsHandOverLine(doorInfo.comPort - 1, handedOverHandle(file));
}
