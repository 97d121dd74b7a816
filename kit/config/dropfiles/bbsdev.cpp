#include "kit/config/dropfiles/bbsdev.h"

#include <climits>
#include <cstdint>
#include <string>
#include <string_view>

#include "kit/config/cmdline.h"
#include "kit/config/config.h"
#include "kit/config/dropfiles/droplines.h"
#include "kit/config/dropfiles/fields.h"
#include "kit/config/numbers.h"
#include "kit/config/textlines.h"
#include "kit/core/doorinfo.h"
#include "kit/core/utctime.h"
#include "kit/screen/video.h"
#include "platform/ports.h"
#include "platform/system.h"

namespace {

enum Line {
    version = 1, connection, connectionParameter, userName, userKey, columns, rows, ansi, rip,
    ctermVersion, endTime, characterSet, language, software, boardName, sysopName, accessLevel, node,
    operatorScreen,
};

[[noreturn]] void refuse(std::string_view what) { dropFileError("BBSDEV.DRP: " + std::string(what)); }

std::string quoted(std::string_view text) {
    std::string q(1, '"');
    q.append(text);
    q += '"';
    return q;
}

bool allDigits(std::string_view text) {
    if (text.empty() || text.size() > 9) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

std::int64_t number(std::string_view text) { return numberValue(text); }

// "Y" or "N" (any case); anything else is refused.
bool yesNo(const DropLines& file, int n, std::string_view what) {
    std::string value = upperCase(trimBlanks(file.line(n)));
    if (value == "Y") return true;
    if (value == "N") return false;
    refuse(std::string(what) + " must be Y or N, not " + quoted(file.line(n)));
}

// The same /N rule as DOOR32.SYS: a BBS that names the node on the command
// line wins over the file.
bool nodeSwitchGiven() {
    for (int i = 1; i <= paramCount(); ++i) {
        std::string argument = upperCase(paramStr(i));
        if (isSwitch(argument) && argument[1] == 'N') return true;
    }
    return false;
}

void readConnection(const DropLines& file) {
    std::string kind = upperCase(trimBlanks(file.line(connection)));
    std::string_view parameter = trimBlanks(file.line(connectionParameter));
    if (kind == "LOCAL") {
        doorInfo.localMode = true;
        return;
    }
    doorInfo.localMode = false;
    doorInfo.comPort = configForceComGiven ? configForceCom : 1;
    int handle = -1;
    if (kind == "SOCKET") {
        if (!allDigits(parameter) || number(parameter) > INT_MAX)
            refuse("a socket connection needs its descriptor number on line 3, not " + quoted(parameter));
        handle = static_cast<int>(number(parameter));
    } else if (kind != "STDIO") {
        refuse("the connection " + quoted(file.line(connection)) + " is not one this door takes (local, stdio or socket)");
    }
    if (doorInfo.comPort < 1) return;
    // A socket goes through the same hand-over and checks as DOOR32.SYS's;
    // with stdio the port keeps what its setting names, standard input and
    // output by default.
    PortHandOver handOver;
    handOver.handle = handle;
    bool taken = portsHandOverLine(doorInfo.comPort - 1, handOver);
    std::string refusal = portsHandOverRefusal(doorInfo.comPort - 1);
    if (!refusal.empty()) refuse("line 3: " + refusal + ", not a caller's line");
    if (!taken && handle >= 0) refuse("descriptor " + std::to_string(handle) + " on line 3 is not open");
}

// True for UTF-8, false for code page 437.
bool speaksUtf8(const DropLines& file) {
    std::string set = upperCase(trimBlanks(file.line(characterSet)));
    if (set == "UTF-8" || set == "UTF8") return true;
    if (set == "IBM437" || set == "CP437" || set == "IBM-437" || set == "437") return false;
    refuse("the character set " + quoted(file.line(characterSet)) + " is not one this door takes (IBM437 or UTF-8)");
}

// Minutes until the time on line 11; none given is no limit of the host's
// (MAXTIME still cuts it).
void readEndTime(const DropLines& file) {
    std::string_view text = trimBlanks(file.line(endTime));
    if (text.empty()) {
        doorInfo.timeLeft = INT16_MAX;
        return;
    }
    std::int64_t end = 0;
    if (!utcParseTime(text, end))
        refuse("the end time " + quoted(text) + " is not an ISO 8601 time (2026-12-26T08:00:00Z)");
    std::int64_t minutes = (end - utcNow()) / 60;
    if (minutes < 0) minutes = 0;
    doorInfo.timeLeft = static_cast<std::int16_t>(minutes > INT16_MAX ? INT16_MAX : minutes);
}

void readAccessLevel(const DropLines& file) {
    std::string level = upperCase(trimBlanks(file.line(accessLevel)));
    if (level == "SYSOP") doorInfo.securityLevel = 255;
    else if (level == "COSYSOP") doorInfo.securityLevel = 254;
    else if (allDigits(level) && number(level) <= UINT16_MAX) doorInfo.securityLevel = static_cast<std::uint16_t>(number(level));
    else refuse("the access level " + quoted(file.line(accessLevel)) + " is not a number, sysop or cosysop");
}

void checkNumber(const DropLines& file, int n, std::string_view what) {
    std::string_view value = trimBlanks(file.line(n));
    if (!value.empty() && !allDigits(value)) refuse(std::string(what) + " " + quoted(value) + " is not a number");
}

}  // namespace

std::string bbsDevFileName() {
    std::string named = getEnv("BBSDEV_DRP");
    return named.empty() ? dropFilePathFor("BBSDEV.DRP") : named;
}

void readBbsDevDrp() {
    std::string name = bbsDevFileName();
    LineFile lineFile;
    if (lineFileOpen(lineFile, name) != 0) dropFileError("Can't read system file " + name);
    DropLines file;
    // Read as bytes: the text fields are UTF-8, turned into code page 437
    // one by one below.
    for (int i = 0; i < bbsDevLineCount && !lineFile.ended; ++i) file.lines.push_back(lineFileRead(lineFile));
    lineFileClose(lineFile);

    std::string_view format = trimBlanks(file.line(version));
    if (format.starts_with("\xEF\xBB\xBF")) format.remove_prefix(3);
    if (format != "1" && !format.starts_with("1.")) refuse("format version " + quoted(format) + " is not 1.x");

    // Everything is checked before the caller's line is touched.
    bool utf8 = speaksUtf8(file);
    readConnection(file);
    if (utf8 && !doorInfo.localMode && doorInfo.comPort >= 1) portsLineSpeaksUtf8(doorInfo.comPort - 1);
    splitFullName(utf8ToDosText(trimBlanks(file.line(userName))));
    checkNumber(file, columns, "the number of columns");
    checkNumber(file, rows, "the number of rows");
    doorInfo.graphicsMode = yesNo(file, ansi, "ANSI on line 8") ? 3 : 1;
    yesNo(file, rip, "RIP on line 9");
    readEndTime(file);
    std::string board = utf8ToDosText(trimBlanks(file.line(boardName)));
    if (!board.empty()) doorInfo.bbsName = board;
    std::string sysop = utf8ToDosText(trimBlanks(file.line(sysopName)));
    if (!sysop.empty()) splitNameInto(sysop, doorInfo.sysopFirstName, doorInfo.sysopLastName);
    readAccessLevel(file);
    std::string_view nodeText = trimBlanks(file.line(node));
    if (!allDigits(nodeText) || number(nodeText) > 255) refuse("the node " + quoted(nodeText) + " is not a number from 1 to 255");
    if (!nodeSwitchGiven()) doorInfo.nodeNumber = static_cast<std::uint8_t>(number(nodeText));
    if (!file.line(operatorScreen).empty()) yesNo(file, operatorScreen, "the operator's screen on line 19");
}
