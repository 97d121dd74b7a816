#include "kit/config/dropfile.h"

#include <string>

#include "kit/config/config.h"
#include "kit/config/numbers.h"
#include "kit/config/textlines.h"
#include "kit/config/dropfiles/bbsdev.h"
#include "kit/config/dropfiles/callinfo.h"
#include "kit/config/dropfiles/chaintxt.h"
#include "kit/config/dropfiles/door32.h"
#include "kit/config/dropfiles/doorsys.h"
#include "kit/config/dropfiles/dorinfo.h"
#include "kit/config/dropfiles/droplines.h"
#include "kit/config/dropfiles/fields.h"
#include "kit/config/dropfiles/infobbs.h"
#include "kit/config/dropfiles/jumper.h"
#include "kit/config/dropfiles/pcboard.h"
#include "kit/config/dropfiles/sfdoors.h"
#include "kit/core/doorinfo.h"
#include "kit/screen/video.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/system.h"

String dropFileUsed;

const DropFileChoice dropFileSearchOrder[12] = {
    {"BBSDEV.DRP", BbsType::bbsDev},       {"DOOR32.SYS", BbsType::door32},  {"DOOR.SYS", BbsType::doorSys},
    {"CHAIN.TXT", BbsType::wwiv},          {"DORINFOx.DEF", BbsType::rbbs},  {"DORINFO1.DEF", BbsType::rbbs},
    {"PCBOARD.SYS", BbsType::pcboard14},   {"INFO.BBS", BbsType::phoenix},   {"CALLINFO.BBS", BbsType::wildcat},
    {"SFDOORS.DAT", BbsType::spitfire},    {"JUMPER.DAT", BbsType::twoAm},   {"", BbsType::autoFind},
};

namespace {

bool canOpen(std::string_view name) {
    LineFile file;
    if (lineFileOpen(file, name) != 0) return false;
    lineFileClose(file);
    return true;
}

std::string withNode(std::string_view name) {
    std::string result;
    for (char c : name) {
        if (c == 'x') result += std::to_string(doorInfo.nodeNumber == 0 ? 1 : doorInfo.nodeNumber);
        else result += c;
    }
    return result;
}

// BBSTYPE AUTO: takes the first drop file of the search order that opens,
// in the /P directory or else the door's own, and reads it as its kind.
void readFirstFound() {
    std::string lookedFor;
    for (const DropFileChoice& choice : dropFileSearchOrder) {
        if (choice.type == BbsType::autoFind) break;
        std::string name = withNode(choice.name);
        // The host names BBSDEV.DRP in the environment, for this call.
        std::string path = choice.type == BbsType::bbsDev ? bbsDevFileName() : dropFilePathFor(name);
        if (lookedFor.find(name) == std::string::npos) lookedFor += (lookedFor.empty() ? "" : ", ") + name;
        if (!canOpen(path)) continue;
        doorInfo.bbsType = choice.type;
        dropFileUsed = choice.type == BbsType::bbsDev ? path : name;
        switch (choice.type) {
            case BbsType::bbsDev: readBbsDevDrp(); break;
            case BbsType::door32: readDoor32Sys(); break;
            case BbsType::doorSys: readDoorSys(); break;
            case BbsType::wwiv: readChainTxt(); break;
            case BbsType::rbbs: readDorinfoFile(name); break;
            case BbsType::pcboard14: readPcboard14(); break;
            case BbsType::phoenix: readInfoBbs(); break;
            case BbsType::wildcat: readCallinfoBbs(); break;
            case BbsType::spitfire: readSfdoorsDat(); break;
            case BbsType::twoAm: readJumperDat(); break;
            default: break;
        }
        return;
    }
    std::string where = doorInfo.dropFilePath.empty() ? "the door's directory" : doorInfo.dropFilePath.str();
    std::string named = getEnv("BBSDEV_DRP");
    if (!named.empty()) where += " (and " + named + " from BBSDEV_DRP)";
    dropFileError("No drop file found in " + where + ": looked for " + lookedFor);
}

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
        case BbsType::bbsDev: readBbsDevDrp(); break;
        case BbsType::autoFind: readFirstFound(); break;
        default: break;
    }
}

}  // namespace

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
    dropFileUsed.clear();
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
