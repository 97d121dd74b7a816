// The wall's log, doorDir + "VELTOR.log": who posted what, what was refused
// and what the sysop took down. One JSON object a line, in UTF-8, for the
// sysop's own tools:
//   {"time":"2026-12-26T07:40:00Z","event":"post","node":1,"name":"John Doe",
//    "alias":"JD","bbs":"My BBS","line":" |08■ |07hello"}
// It only grows. Writing it never ends a store: a failure is noted once
// (wallLogFailed) and the store goes on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shortstring.h"

struct WallLogEntry {
    std::int64_t time = 0;      // seconds since 1970, UTC
    std::string event;          // "post", "refused", "delete", "purge", ...
    int node = 0;
    std::string name;           // the caller as the drop file gives them (code page 437)
    std::string alias;
    std::string bbs;
    std::string line;           // the list line as stored (code page 437)
    std::string reason;         // why a line was refused or removed, else ""
};

// One entry as its line of JSON (without the line end), and back. A line
// that is not an object of this shape, or has no "time", gives false;
// fields the door does not know are skipped.
std::string wallLogLine(const WallLogEntry& entry);
bool wallParseLogLine(std::string_view text, WallLogEntry& entry);

String wallLogFileName();   // doorDir + "VELTOR.log"

// Appends the entries; never ends the program. The first failure of a run
// sets wallLogFailed and its DOS error number.
void wallLogAppend(const std::vector<WallLogEntry>& entries);
extern bool wallLogFailed;
extern int wallLogError;

// Every entry the log holds, oldest first (lines that do not parse are
// skipped); none when there is no log.
std::vector<WallLogEntry> wallLogRead();

// For each list line, the "post" entry that stored it, or -1 where the log
// does not know: the newest lines are matched with the newest posts of the
// same text, each post with one line at most.
std::vector<int> wallLogAuthors(const std::vector<std::string>& lines, const std::vector<WallLogEntry>& entries);

void wallLogInit();
