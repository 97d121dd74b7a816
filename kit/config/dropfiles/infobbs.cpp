#include "kit/config/dropfiles/infobbs.h"

#include "kit/config/dropfiles/droplines.h"
#include "kit/config/dropfiles/fields.h"
#include "kit/config/numbers.h"
#include "kit/core/doorinfo.h"
#include "kit/screen/video.h"

void readInfoBbs() {
    DropLines file = readDropLines("info.bbs", "Can't read system file \"info.bbs\"", 9);

    splitNameInto(file.line(1), doorInfo.userFirstName, doorInfo.userLastName, true);
    doorInfo.baudRate = numberWord(file.line(2));
    doorInfo.comPort = numberByte(file.line(3));
    doorInfo.securityLevel = numberWord(file.line(4));
    doorInfo.localMode = upperCase(file.line(5)) == "TRUE";
    doorInfo.timeLeft = minutesWithinMaxTime(numberHeld(file.line(7)));
    bool ansi = file.line(8) == "TRUE";
    doorInfo.graphicsMode = ansi ? 3 : 1;
    doorInfo.ansiMode = ansi;
}
