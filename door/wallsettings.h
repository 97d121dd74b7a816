// The door's own keywords in VELTOR.CFG, beside the kit's: the limits a
// sysop can set on the wall and what is exported beside the bulletin.
//   POSTGAP seconds     least time between two lines of the same caller
//   POSTSPERDAY n       most lines of the same caller in 24 hours
//   BLOCKWORDS file     words a line may not contain (one a line); with it,
//                       the wall's last line is not taken again either
//   EXPORT HTML         VELTOR.html beside the bulletin, after every change
//   EXPORT JSON         VELTOR.json likewise
// All off unless set.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct WallSettings {
    std::int64_t postGapSeconds = 0;
    std::int64_t postsPerDay = 0;
    std::string blockWordsFile;
    bool exportHtml = false;
    bool exportJson = false;
};

extern WallSettings wallSettings;

void wallSettingsInit();
// The kit's handler for the keywords it does not know (configExtensionHandler):
// takes the door's own, leaves any other line alone.
void wallConfigKeyword();
// The door's keywords of a configuration file, and BBSNAME, read without the
// rest of start-up (for veltor-wall); a file that cannot be read leaves them off.
void wallReadSettings(std::string_view configName);
