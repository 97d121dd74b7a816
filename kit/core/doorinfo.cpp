#include "kit/core/doorinfo.h"

DoorInfo doorInfo;

void doorInfoClear() {
    doorInfo = DoorInfo{};
}

void doorInfoSetDefaults() {
    // nodeNumber, ansiMode, baudRate and what the drop file tells about the
    // caller are left as they are.
    doorInfo.localColor = true;
    doorInfo.comPort = 1;
    doorInfo.bbsType = BbsType::local;
    doorInfo.statusForeground = 0;
    doorInfo.statusBackground = 7;
    doorInfo.statusLineOn = true;
    doorInfo.sysopFirstName = "SYSOP";
    doorInfo.sysopLastName = "NAME";
    doorInfo.bbsName = "Board Name";
    doorInfo.quietMode = false;
    doorInfo.color1 = false;
    doorInfo.line43Mode = false;
    doorInfo.fossilMode = true;
    doorInfo.maxTime = 999;
    doorInfo.soundBlaster = false;
    doorInfo.sbAddress = 0x220;
    doorInfo.sbInterrupt = 7;
    doorInfo.dropFilePath.clear();
    doorInfo.noDirectVideo = false;
    doorInfo.lockBaud = 0;
    doorInfo.inactivitySeconds = 300;
    doorInfo.stackingOff = false;
    doorInfo.morePromptOff = false;
}

const char* const bbsTypeNames[bbsTypeCount] = {
    "Maint",   "Local",    "Sysop",   "QBBS",       "PCBoard 12", "WWIV",     "n/a",
    "RBBS 16+", "Phoenix", "Wildcat", "PCBoard 14", "DOORSYS",    "Spitfire", "2am-bbs",
    "DOOR32",  "BBSDEV",   "AUTO",
};

const char* const dropFileNames[bbsTypeCount] = {
    "n/a",          "n/a",         "n/a",      "DORINFOx.DEF", "PCBOARD.SYS",
    "CHAIN.TXT",    "",            "DORINFOx.DEF", "INFO.BBS",  "CALLINFO.BBS",
    "PCBOARD.SYS",  "DOOR.SYS",    "SFDOORS.DAT",  "JUMPER.DAT",
    "DOOR32.SYS",   "BBSDEV.DRP",  "n/a",
};
