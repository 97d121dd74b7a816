// The limits a sysop can set on the wall (door/wallsettings.h), checked
// under the store's lock against the list and the log as they are then.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "door/wallsettings.h"
#include "door/walllog.h"

struct WallRefusal {
    std::string reason;     // for the log: "postgap", "postsperday", "blockwords", "repeat"; "" stores
    std::string message;    // what the caller is told, in pipe codes
};

// Why `line` (listPrefix and the caller's text) of caller `name` may not be
// stored at `now`; an empty reason when it may. With an empty line only the
// caller's own limits are looked at (before the caller types).
WallRefusal wallCheckLimits(std::string_view line, std::string_view name, std::int64_t now,
                            const std::vector<std::string>& lines, const std::vector<WallLogEntry>& log,
                            const WallSettings& settings, const std::vector<std::string>& blockWords);

// The words of a BLOCKWORDS file, lower case, one a line (blank lines and
// lines starting with ";" skipped); none when it cannot be read.
std::vector<std::string> wallReadBlockWords(std::string_view fileName);
