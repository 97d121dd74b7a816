#include "kit/config/config.h"

#include <string>

#include "kit/config/cmdline.h"
#include "kit/config/numbers.h"
#include "kit/config/textlines.h"
#include "kit/core/doorinfo.h"
#include "kit/core/endreason.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/system.h"

String extraKeyword, extraArgument, extraRest;
FtnSettings ftnSettings;
void (*configExtensionHandler)() = nullptr;
bool configForceComGiven = false;
std::uint8_t configForceCom = 0;
std::uint8_t configComPort = 1;

namespace {

bool isCommentLine(std::string_view line) {
    return (line.size() >= 1 && line[0] == ';') || (line.size() >= 2 && line[1] == ';');
}

// Where the first word of the line starts: past the leading spaces.
std::size_t firstWordStart(std::string_view line) {
    std::size_t i = line.find_first_not_of(' ');
    return i == std::string_view::npos ? line.size() : i;
}

std::string_view wordAt(std::string_view line, int n) {
    std::size_t i = firstWordStart(line);
    for (int k = 1; i < line.size(); ++k) {
        std::size_t end = line.find(' ', i);
        if (end == std::string_view::npos) end = line.size();
        if (k == n) return line.substr(i, end - i);
        i = line.find_first_not_of(' ', end);
        if (i == std::string_view::npos) break;
    }
    return {};
}

ConfigText upper(std::string_view text) {
    ConfigText result;
    for (char c : text.substr(0, ConfigText::capacity)) result += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    return result;
}

struct BbsTypeWord {
    std::string_view word;
    BbsType type;
};

constexpr BbsTypeWord bbsTypeWords[] = {
    {"LOCAL", BbsType::local},       {"SYSOP", BbsType::sysop},     {"PCB14", BbsType::pcboard14},
    {"PCB12", BbsType::pcboard12},   {"WWIV", BbsType::wwiv},       {"QUICK", BbsType::rbbs},
    {"RBBS", BbsType::rbbs},         {"PHOENIX", BbsType::phoenix}, {"WILDCAT", BbsType::wildcat},
    {"DOORSYS", BbsType::doorSys},   {"SPITFIRE", BbsType::spitfire}, {"2AM", BbsType::twoAm},
    {"DOOR32", BbsType::door32},     {"BBSDEV", BbsType::bbsDev},   {"AUTO", BbsType::autoFind},
};

void setBbsType(std::string_view word) {
    for (const BbsTypeWord& entry : bbsTypeWords) {
        if (entry.word == word) {
            doorInfo.bbsType = entry.type;
            return;
        }
    }
    invalidParameter();
}

void setStatus(std::string_view word) {
    if (word == "OFF") doorInfo.statusLineOn = false;
    else if (word == "ON") doorInfo.statusLineOn = true;
    else invalidParameter();
}

// INACTIVITY's seconds: a whole number that the count holds. Anything else
// would turn the limit off or wrap it without a word, so it stops the door.
void setInactivity(std::string_view value) {
    std::uint32_t seconds = 0;
    bool whole = !value.empty();
    for (char c : value) {
        whole = whole && c >= '0' && c <= '9' && seconds <= 65535;
        if (whole) seconds = seconds * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (!whole || seconds > 65535) {
        configError(value.empty() ? std::string("INACTIVITY needs a whole number of seconds (0 to 65535)")
                                  : "INACTIVITY " + std::string(value) +
                                        " is not a whole number of seconds (0 to 65535)");
        halt(0);
    }
    doorInfo.inactivitySeconds = static_cast<std::uint16_t>(seconds);
}

// True for OFF, false for ON; anything else is a bad value.
bool switchedOff(std::string_view word) {
    if (word == "OFF") return true;
    if (word != "ON") invalidParameter();
    return false;
}

// The line being applied, for the keywords whose value is a path: theirs
// is the whole rest of the line, not its first 80 characters.
std::string_view lineBeingApplied;

std::string wholeRest() { return configWholeRest(lineBeingApplied); }

struct Keyword {
    std::string_view name;
    void (*apply)(std::string_view value, std::string_view rest);
};

// In the order they are compared; the first equal keyword acts.
const Keyword keywords[] = {
    {"NODIRECT", [](std::string_view, std::string_view) { doorInfo.noDirectVideo = true; }},
    {"QUIET", [](std::string_view, std::string_view) { doorInfo.quietMode = true; }},
    {"FORCECOM", [](std::string_view value, std::string_view) {
         doorInfo.comPort = numberByte(value);
         configForceCom = doorInfo.comPort;
         configForceComGiven = true;
     }},
    {"COLOR", [](std::string_view, std::string_view) { doorInfo.localColor = true; }},
    {"MONO", [](std::string_view, std::string_view) { doorInfo.localColor = false; }},
    {"SYSOPFIRST", [](std::string_view, std::string_view rest) { doorInfo.sysopFirstName = rest; }},
    {"SYSOPLAST", [](std::string_view, std::string_view rest) { doorInfo.sysopLastName = rest; }},
    {"BBSNAME", [](std::string_view, std::string_view rest) { doorInfo.bbsName = rest; }},
    {"BBSTYPE", [](std::string_view value, std::string_view) { setBbsType(value); }},
    {"STATUS", [](std::string_view value, std::string_view) { setStatus(value); }},
    {"MAXTIME", [](std::string_view value, std::string_view) { doorInfo.maxTime = numberWord(value); }},
    {"INTERNAL", [](std::string_view, std::string_view) { doorInfo.fossilMode = false; }},
    {"STATFORE", [](std::string_view value, std::string_view) { doorInfo.statusForeground = numberByte(value); }},
    {"STATBACK", [](std::string_view value, std::string_view) { doorInfo.statusBackground = numberByte(value); }},
    {"COLOR1", [](std::string_view, std::string_view) { doorInfo.color1 = true; }},
    {"43LINE", [](std::string_view, std::string_view) { doorInfo.line43Mode = true; }},
    {"COMPORT", [](std::string_view value, std::string_view) {
         doorInfo.comPort = numberByte(value);
         configComPort = doorInfo.comPort;
     }},
    {"SOUNDBLASTER", [](std::string_view, std::string_view) { doorInfo.soundBlaster = true; }},
    {"SBINT", [](std::string_view value, std::string_view) { doorInfo.sbInterrupt = numberWord(value); }},
    {"SBADDR", [](std::string_view value, std::string_view) { doorInfo.sbAddress = numberWord(value); }},
    {"LOCKBAUD", [](std::string_view value, std::string_view) { doorInfo.lockBaud = numberWord(value); }},
    {"INACTIVITY", [](std::string_view value, std::string_view) { setInactivity(value); }},
    {"STACKING", [](std::string_view value, std::string_view) { doorInfo.stackingOff = switchedOff(value); }},
    {"MOREPROMPT", [](std::string_view value, std::string_view) { doorInfo.morePromptOff = switchedOff(value); }},
    {"FTNADDRESS", [](std::string_view, std::string_view) { ftnSettings.address = wholeRest(); }},
    {"FTNSPOOL", [](std::string_view, std::string_view) { ftnSettings.spool = wholeRest(); }},
    {"FTNPASSWORD", [](std::string_view, std::string_view) { ftnSettings.password = wholeRest(); }},
    {"FTNDEST", [](std::string_view, std::string_view) { ftnSettings.dest = wholeRest(); }},
    {"FTNAREA", [](std::string_view, std::string_view) { ftnSettings.area = wholeRest(); }},
    {"FTNINCOMING", [](std::string_view, std::string_view) { ftnSettings.incoming = wholeRest(); }},
    {"FTNMAXNEW", [](std::string_view, std::string_view) { ftnSettings.maxNew = wholeRest(); }},
};

void setDefaults() {
    doorInfoSetDefaults();
    configForceComGiven = false;
    configForceCom = 0;
    configComPort = 1;
    ftnSettings = FtnSettings{};
}

void applyLine(std::string_view line) {
    if (configWordCount(line) == 0) return;
    lineBeingApplied = line;
    ConfigText keyword = configWord(line, 1);
    ConfigText value = configWord(line, 2);
    ConfigText rest = configRest(line);
    for (const Keyword& entry : keywords) {
        if (entry.name == keyword.view()) {
            entry.apply(value, rest);
            return;
        }
    }
    extraKeyword = keyword.view();
    extraArgument = value.view();
    extraRest = rest.view();
    if (configExtensionHandler) configExtensionHandler();
}

}  // namespace

int configWordCount(std::string_view line) {
    if (isCommentLine(line)) return 0;
    int count = 0;
    while (count < 3 && !wordAt(line, count + 1).empty()) ++count;
    return count;
}

ConfigText configWord(std::string_view line, int n) {
    return upper(wordAt(line, n));
}

std::string configWholeRest(std::string_view line) {
    std::size_t i = firstWordStart(line);
    std::size_t end = line.find(' ', i);
    if (end == std::string_view::npos) return {};
    std::string_view rest = line.substr(end);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
    return std::string(rest);
}

bool configFtnKeyword(std::string_view line) {
    if (configWordCount(line) == 0) return false;
    ConfigText keyword = configWord(line, 1);
    if (keyword.view().substr(0, 3) != "FTN") return false;
    for (const Keyword& entry : keywords) {
        if (entry.name == keyword.view()) {
            lineBeingApplied = line;
            entry.apply({}, {});
            return true;
        }
    }
    return false;
}

ConfigText configRest(std::string_view line) { return ConfigText(configWholeRest(line)); }

void readConfigFile(std::string_view fileName) {
    setDefaults();
    LineFile file;
    if (lineFileOpen(file, fileName) != 0) {
        configError(std::string(fileName) + ", not found!");
        // A BBS that started the door is not helped by a local logon that
        // waits for a sysop who is not there: end as a bad value does.
        halt(0);
    }
    while (!file.ended) applyLine(lineFileRead(file));
    lineFileClose(file);

    readCommandLine();
    switch (logonSwitch) {
        case 2: doorInfo.bbsType = BbsType::maint; break;
        case 1: doorInfo.bbsType = BbsType::local; break;
        case 0: doorInfo.bbsType = BbsType::sysop; break;
        default: break;
    }
}

void configError(std::string_view message) {
    consoleWrite("\a\a");
    consoleLogLine("ERROR: " + std::string(message));
    doorSetEndReason("ERROR: " + std::string(message));
    consoleWrite("\a\a");
    consoleHoldMessage(2000);
}

void invalidParameter() {
    configError("Invalid parameter");
    halt(0);
}
