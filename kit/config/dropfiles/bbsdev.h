// Reader of BBSDEV.DRP, a newer drop file: 19 lines of UTF-8 that name the
// kind of connection, the caller, the terminal, the time the call must end
// and the character set. The host names the file in the environment
// variable BBSDEV_DRP; a file of that name in the drop-file directory is
// the fallback. A field the door cannot use is refused with an error, never
// guessed around.
#pragma once

#include <string>

constexpr int bbsDevLineCount = 19;

// The file the host named: BBSDEV_DRP's value, else BBSDEV.DRP in the
// drop-file directory.
std::string bbsDevFileName();

void readBbsDevDrp();
