// The parts of veltor-setup that touch no file: its command line, the bytes
// of the files it writes, and the words it finds for the sysop. The program
// itself (setup/veltor-setup.cpp) does the file work around them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Where the door finds its list and header screens, relative to its own
// directory, as RENEGADE.DAT holds it (a DOS name, with its final backslash).
constexpr std::string_view setupDataDirName = "DATA";
constexpr std::string_view setupDataDirDos = "DATA\\";

constexpr std::size_t setupRenegadeRecordSize = 9471;
constexpr std::size_t setupRenegadeLengthAt = 41;   // the length byte; the characters follow

// The longest names VELTOR.CFG can give the door (its fields' widths).
constexpr std::size_t setupBbsNameMax = 77;
constexpr std::size_t setupSysopNameMax = 30;

struct SetupOptions {
    std::string directory;
    // Upper case, one of setupBbsTypes. AUTO: the door takes whichever drop
    // file the host wrote, so one entry works on every host.
    std::string bbsType = "AUTO";
    // Code page 437, as VELTOR.CFG holds them; empty when not given.
    std::string bbsName;
    std::string sysopFirst, sysopLast;
    bool sysopGiven = false;
    bool bbsTypeGiven = false;
    // The host the entry is for (--host, lower case), "" when not given; it
    // chooses BBSTYPE (unless --bbstype does) and BULLETIN.
    std::string host;
    std::string bulletin = "PIPE";   // BULLETIN's word in VELTOR.CFG
    bool settingsGiven = false;   // any of --bbstype, --bbsname, --sysop, --host
    bool help = false;
    bool version = false;
};

struct SetupParse {
    SetupOptions options;
    std::string error;   // empty when the command line is good
};

// The words BBSTYPE takes, in the order the usage text lists them.
const std::vector<std::string_view>& setupBbsTypes();

// Parses the arguments after the program's name:
// DIR [--host HOST] [--bbstype TYPE] [--bbsname NAME] [--sysop "First Last"], each option
// also as --option=VALUE, "--" before a DIR that starts with "-", --help,
// --version.
SetupParse setupParseArgs(const std::vector<std::string>& args);

// A name given on the command line (UTF-8) as VELTOR.CFG holds it: code page
// 437, blanks at both ends dropped. Sets `error` (and returns "") for bytes
// that are not UTF-8, a character that code page 437 lacks, a control
// character, or a name longer than `maxLength` characters.
std::string setupConfigName(std::string_view utf8, std::size_t maxLength, std::string& error);

// The 9471-byte RENEGADE.DAT whose directory string is `doorDir`.
std::string setupRenegadeRecord(std::string_view doorDir);
// The directory string of a RENEGADE.DAT, or "" when it is shorter than the
// record (the caller checks the size).
std::string setupRenegadeDoorDir(std::string_view record);

// VELTOR.CFG for these options, CR LF line ends.
std::string setupConfigText(const SetupOptions& options);

// The drop file the BBS must write for a BBS type ("" for the local kinds);
// for DORINFO the name of node 1.
std::string_view setupDropFileName(std::string_view bbsType);
bool setupIsLocalType(std::string_view bbsType);
bool setupNeedsNodeSwitch(std::string_view bbsType);

// A header screen the set-up copies: VELTOR. followed by a decimal number.
bool setupIsHeaderScreenName(std::string_view name);

// The same name, letters compared without regard to case (as the door finds
// its files).
bool setupSameNameNoCase(std::string_view a, std::string_view b);

// A word as a POSIX shell reads it: unchanged when it holds only safe
// characters, else in single quotes.
std::string setupShellQuote(std::string_view word);
