// The configuration file of keyword lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/shortstring.h"

// A keyword, its value or the rest of a configuration line.
using ConfigText = ShortString<80>;

// The line of the last keyword that the kit does not know, for an
// application's own keywords: configExtensionHandler is called for each such
// line once these are set.
extern String extraKeyword, extraArgument, extraRest;
extern void (*configExtensionHandler)();

// The ports the file named, kept for the drop-file step, which starts from
// port 0: a FORCECOM port replaces the drop file's port on a remote call, and
// a remote call whose drop file names no port takes the COMPORT port.
extern bool configForceComGiven;
extern std::uint8_t configForceCom;
extern std::uint8_t configComPort;

// The mail network's keywords (FTNADDRESS and the rest), each as written,
// whole: the door checks them and says what is wrong. All empty when unset.
struct FtnSettings {
    std::string address, spool, password, dest, area, incoming, maxNew;
};
extern FtnSettings ftnSettings;
// Applies a line of the file when its keyword is one of those (for a
// program that reads only them); false for any other line.
bool configFtnKeyword(std::string_view line);

void readConfigFile(std::string_view fileName);

// Words of a configuration line: the count (0 for an empty line, a comment
// or spaces only; at most 3), word n (1 to 3) in upper case, and the rest of
// the line after the first word, case kept.
int configWordCount(std::string_view line);
ConfigText configWord(std::string_view line, int n);
ConfigText configRest(std::string_view line);
// The same rest, however long the line.
std::string configWholeRest(std::string_view line);

void configError(std::string_view message);
[[noreturn]] void invalidParameter();
