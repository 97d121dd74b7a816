// The door's files: the directory taken from the BBS's RENEGADE.DAT, the
// numbered header screens VELTOR.1, VELTOR.2 ..., the oneliner list
// VELTOR.dat (the last nine lines) and the bulletin VELTOR.ans (the header
// screen followed by the list).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "door/doorfiles.h"
#include "platform/shortstring.h"

constexpr int renegadeRecordSize = 9471;
constexpr int renegadeDirLengthAt = 41;   // length byte; the characters follow
constexpr int listReadLimit = 10;         // lines read from the list
constexpr int onelinerMaxLength = 70;

extern String headerExt;      // extension of this run's header screen
extern String onelinerLines[listReadLimit];
extern int onelinerCount;
extern ShortString<onelinerMaxLength> newOneliner;

// How the bulletin carries the list's colours (BULLETIN in VELTOR.CFG):
// the pipe codes as the callers typed them, for a host that reads them when
// it shows the file, or turned into ANSI colours, for a host that shows the
// file as it is. The list itself always keeps them as typed.
enum class BulletinStyle { pipe, ansi };
extern BulletinStyle bulletinStyle;

// The door's own keywords of VELTOR.CFG (BULLETIN PIPE|ANSI), for the
// kit's configExtensionHandler; a bad value ends the program as a bad
// BBSTYPE does.
void doorConfigKeyword();

void listFilesInit();

// True when the file opens for reading as an untyped file of 128-byte
// records; the open error is consumed.
bool fileExists(std::string_view name);

String listFileName();      // doorDir + "VELTOR.dat"
String bulletinFileName();  // doorDir + "VELTOR.ans"
String headerFileName();    // doorDir + "VELTOR." + headerExt

void readDoorDir();
// The first argument, unless it is a switch; else the number of one of the
// VELTOR.? files, drawn at random.
void chooseHeader();
int readList();
// The last `keep` lines of the list as they stand, however long, oldest
// first: a CR, a CR LF or a lone LF ends a line, a Ctrl-Z the file, and a
// last line without an end is a line too.
std::vector<std::string> readListLines(std::size_t keep);
// Replaces the list whole with these lines, each ended with CR LF.
void writeListLines(const std::vector<std::string>& lines);
// Stores the new line (not empty) as the last of the list, which keeps at
// most nine: the oldest give way. Lines the door did not write stay as they
// are, however long; every line ends with CR LF. The new list replaces the
// old one whole.
void storeOneliner(std::string_view text);
// The header screen's bytes, then the list's, each ending a line; with
// BULLETIN ANSI the list's pipe codes become ANSI colours.
void rebuildBulletin(std::string_view bulletinName);

// The header screen whose bytes the bulletin begins with, so that an edit of
// the list keeps the bulletin's look; else one drawn as a call without a
// header argument draws it. Sets headerExt.
void chooseHeaderOfBulletin();
