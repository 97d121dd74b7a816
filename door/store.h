// The one way the wall changes. The door's store, veltor-wall's edits and
// the merge of lines from other boards all go through wallRebuild, so that
// the list's rules and what is built from the list live in one place:
//
//   wallRebuild([&](WallChange& change) {
//       change.lines.push_back(...);            // or erase, or leave alone
//       change.log.push_back(...);              // what the log records
//   });
//
// Under an exclusive lock on the list's directory (the lock every node's
// store takes) it clears what killed stores left, reads the list as it is
// now, lets the change edit it, keeps the last nine lines, replaces the
// list and then the bulletin whole (each written beside its old file and
// moved into place), appends the change's entries to the log, then writes
// what EXPORT turns on. A change that sets `rewrite` false leaves every file
// but the log as it is.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "door/walllimits.h"
#include "door/walllog.h"

struct WallChange {
    // The list, oldest line first, each line as stored: code page 437, pipe
    // codes untranslated, no line end.
    std::vector<std::string> lines;
    bool rewrite = true;
    std::vector<WallLogEntry> log;
    // Run with the list as written, still under the lock, once the files are
    // written (the packet of a line posted to the network).
    std::function<void(const std::vector<std::string>& lines)> afterWrite;
};

void wallRebuild(const std::function<void(WallChange&)>& change);

// The door's store of the line the caller typed (not empty): listPrefix and
// the text become the last line of the list as it is under the lock (other
// nodes may have stored lines meanwhile), and the log records who posted it.
// A line the sysop's limits refuse is not stored; the log records the
// refusal and the result says why (an empty reason when it was stored).
WallRefusal storeAndPublish(std::string_view text);

// Under the same lock: the lines of other boards that arrived since the
// last call merged into the list (cleaned as the line editor would have
// taken them), and the bulletin rebuilt when any did. Nothing when no
// FTNINCOMING is set.
void mergeFromNetwork(int lockWaitMs);

// Records in the log, under the lock, that the caller was refused before
// typing a line (the limits of door/walllimits.h).
void wallLogRefusal(std::string_view reason);

// The caller as the log and the limits name them: the drop file's name, or
// on a local call the sysop at the keyboard.
std::string wallCallerName();
