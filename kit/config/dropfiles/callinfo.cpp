#include "kit/config/dropfiles/callinfo.h"

#include "kit/config/dropfiles/droplines.h"
#include "kit/config/dropfiles/fields.h"
#include "kit/config/numbers.h"
#include "kit/core/doorinfo.h"
#include "kit/screen/video.h"

void readCallinfoBbs() {
    DropLines file = readDropLines("callinfo.bbs", "Can't read system file \"Callinfo.bbs\"", 31);

    splitNameInto(file.line(1), doorInfo.userFirstName, doorInfo.userLastName);
    doorInfo.securityLevel = numberWord(file.line(4));
    doorInfo.timeLeft = minutesWithinMaxTime(numberHeld(file.line(5)));
    bool ansi = upperCase(file.line(6)) == "COLOR";
    doorInfo.graphicsMode = ansi ? 3 : 1;
    doorInfo.ansiMode = ansi;
    doorInfo.localMode = upperCase(file.line(28)) != "REMOTE";
    // Line 29 is the port as "COM2"; a shorter line names no port.
    std::string_view port = file.line(29);
    doorInfo.comPort = static_cast<std::uint8_t>(port.size() >= 4 ? digitNumber(port[3]) : 0);
    doorInfo.baudRate = numberWord(file.line(31));
}
