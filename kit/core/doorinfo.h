// The record of the call: who the caller is, how much time they have, which
// port and speed to use, which BBS started the door, and the run-mode options
// of the configuration file. Filled once during start-up, read-only after.
#pragma once

#include <cstdint>

#include "platform/shortstring.h"

enum class BbsType : std::uint8_t {
    maint = 0,
    local = 1,
    sysop = 2,
    qbbs = 3,
    pcboard12 = 4,
    wwiv = 5,
    notAvailable = 6,
    rbbs = 7,
    phoenix = 8,
    wildcat = 9,
    pcboard14 = 10,
    doorSys = 11,
    spitfire = 12,
    twoAm = 13,
    door32 = 14,
    bbsDev = 15,
    // Not a drop file of its own: the first of the drop files found, in the
    // order of dropFileSearchOrder; start-up replaces it with the kind found.
    autoFind = 16,
};
constexpr int bbsTypeCount = 17;

struct DoorInfo {
    std::uint8_t nodeNumber = 0;
    bool localColor = false;
    bool ansiMode = false;
    std::int16_t timeLeft = 0;
    std::uint8_t comPort = 0;
    BbsType bbsType = BbsType::maint;
    std::uint16_t baudRate = 0;
    std::uint8_t statusForeground = 0;
    std::uint8_t statusBackground = 0;
    bool statusLineOn = false;
    std::uint8_t graphicsMode = 0;
    bool localMode = false;
    std::uint16_t securityLevel = 0;
    ShortString<30> userFirstName;
    ShortString<30> userLastName;
    ShortString<30> sysopFirstName;
    ShortString<30> sysopLastName;
    ShortString<77> bbsName;
    bool quietMode = false;
    bool color1 = false;
    bool line43Mode = false;
    bool fossilMode = false;
    std::uint16_t maxTime = 0;
    bool soundBlaster = false;
    std::uint16_t sbAddress = 0;
    std::uint16_t sbInterrupt = 0;
    String dropFilePath;
    bool noDirectVideo = false;
    std::uint16_t lockBaud = 0;
    // A remote caller who sends nothing for this long is let go; 0: never.
    std::uint16_t inactivitySeconds = 0;
    // ";" in a typed line is an ordinary character, not a stack of lines.
    bool stackingOff = false;
    // Files are shown without the more-prompt.
    bool morePromptOff = false;
    // The caller's alias or handle, where the drop file gives one (for the
    // wall's log); empty otherwise.
    ShortString<30> userAlias;
};

extern DoorInfo doorInfo;

// Start values of a fresh program: every field zero, false or empty.
void doorInfoClear();
// The defaults that the configuration step puts in place before it reads the
// file (every field but nodeNumber, ansiMode, baudRate and the caller's).
void doorInfoSetDefaults();

extern const char* const bbsTypeNames[bbsTypeCount];
extern const char* const dropFileNames[bbsTypeCount];
