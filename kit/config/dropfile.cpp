#include "kit/config/dropfile.h"

#include <algorithm>
#include <limits>
#include <string>

#include "kit/config/config.h"
#include "kit/config/numbers.h"
#include "kit/config/dropfiles/callinfo.h"
#include "kit/config/dropfiles/chaintxt.h"
#include "kit/config/dropfiles/door32.h"
#include "kit/config/dropfiles/doorsys.h"
#include "kit/config/dropfiles/dorinfo.h"
#include "kit/config/dropfiles/infobbs.h"
#include "kit/config/dropfiles/jumper.h"
#include "kit/config/dropfiles/pcboard.h"
#include "kit/config/dropfiles/sfdoors.h"
#include "kit/core/doorinfo.h"
#include "kit/core/endreason.h"
#include "kit/screen/video.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/system.h"

namespace {

void showBox(std::string_view title) {
    consoleWriteLine("");
    consoleWriteLine("\xDA" + std::string(31, '\xC4') + "\xBF");
    consoleWriteLine("\xB3" + std::string(title) + "\xB3");
    consoleWriteLine("\xC0" + std::string(31, '\xC4') + "\xD9");
    consoleWriteLine("");
}

void setLocalCaller() {
    doorInfo.graphicsMode = 3;
    doorInfo.timeLeft = 120;
    doorInfo.securityLevel = 255;
}

void readByType() {
    switch (doorInfo.bbsType) {
        case BbsType::maint: maintLogon(); break;
        case BbsType::local: localLogon(); break;
        case BbsType::sysop: sysopFastLogon(); break;
        case BbsType::qbbs:
        case BbsType::rbbs: readDorinfo(); break;
        case BbsType::pcboard12: readPcboard12(); break;
        case BbsType::wwiv: readChainTxt(); break;
        case BbsType::phoenix: readInfoBbs(); break;
        case BbsType::wildcat: readCallinfoBbs(); break;
        case BbsType::pcboard14: readPcboard14(); break;
        case BbsType::doorSys: readDoorSys(); break;
        case BbsType::spitfire: readSfdoorsDat(); break;
        case BbsType::twoAm: readJumperDat(); break;
        case BbsType::door32: readDoor32Sys(); break;
        default: break;
    }
}

}  // namespace

void splitNameInto(std::string_view full, ShortString<30>& first, ShortString<30>& last, bool zeroIsBlank) {
    first.clear();
    last.clear();
    bool seenBlank = false;
    for (char c : full) {
        if (c == ' ' || (zeroIsBlank && c == '\0')) {
            seenBlank = true;
        } else if (seenBlank) {
            last += c;
        } else {
            first += c;
        }
    }
}

void splitFullName(std::string_view full) {
    splitNameInto(upperCase(full), doorInfo.userFirstName, doorInfo.userLastName);
}

std::int16_t minutesWithinMaxTime(std::int64_t minutes) {
    std::int64_t most = std::min<std::int64_t>(doorInfo.maxTime, std::numeric_limits<std::int16_t>::max());
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(minutes, std::numeric_limits<std::int16_t>::min(), most));
}

void dropFileError(std::string_view message) {
    consoleLogLine("\aERROR: " + std::string(message));
    doorSetEndReason("ERROR: " + std::string(message));
    consoleHoldMessage(2000);
    halt(0);
}

void maintLogon() {
    doorInfo.localMode = true;
    doorInfo.userFirstName = "SYSTEM";
    doorInfo.userLastName = "MAINT";
    doorInfo.timeLeft = 120;
    doorInfo.graphicsMode = 3;
}

void localLogon() {
    std::uint8_t node = numberByte(paramStr(1));
    if (node > 0) doorInfo.nodeNumber = node;
    doorInfo.localMode = true;
    showBox("          Local Logon          ");
    consoleWriteLine("Enter your name (or [Enter] for " + doorInfo.sysopFirstName.str() + " " +
                     doorInfo.sysopLastName.str() + "):");
    consoleWrite(">");
    std::string name = consoleReadLine();
    if (name.empty()) {
        doorInfo.userFirstName = upperCase(doorInfo.sysopFirstName);
        doorInfo.userLastName = upperCase(doorInfo.sysopLastName);
    } else {
        splitFullName(name);
        if (doorInfo.userLastName.empty()) {
            consoleWriteLine("Please enter your last name:");
            consoleWrite(">");
            doorInfo.userLastName = upperCase(consoleReadLine());
        }
    }
    setLocalCaller();
}

void sysopFastLogon() {
    doorInfo.userFirstName = upperCase(doorInfo.sysopFirstName);
    doorInfo.userLastName = upperCase(doorInfo.sysopLastName);
    doorInfo.localMode = true;
    showBox("        Sysop Fast Logon       ");
    consoleWriteLine("Logged as : " + doorInfo.userFirstName.str() + " " + doorInfo.userLastName.str());
    setLocalCaller();
}

void readDropFile() {
    // The configured ports are kept aside; every reader starts from port 0.
    doorInfo.baudRate = 0;
    doorInfo.comPort = 0;
    readByType();

    doorInfo.userFirstName = upperCase(doorInfo.userFirstName);
    doorInfo.userLastName = upperCase(doorInfo.userLastName);
    if (doorInfo.nodeNumber == 0) doorInfo.nodeNumber = 1;
    doorInfo.ansiMode = doorInfo.graphicsMode >= 3;
    if (doorInfo.timeLeft > static_cast<int>(doorInfo.maxTime)) doorInfo.timeLeft = static_cast<std::int16_t>(doorInfo.maxTime);

    if (!doorInfo.localMode) {
        if (configForceComGiven) doorInfo.comPort = configForceCom;
        else if (doorInfo.bbsType == BbsType::pcboard12) doorInfo.comPort = configComPort;
    }
}
