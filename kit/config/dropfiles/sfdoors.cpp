#include "kit/config/dropfiles/sfdoors.h"

#include "kit/config/dropfiles/droplines.h"
#include "kit/config/dropfiles/fields.h"
#include "kit/config/numbers.h"
#include "kit/core/doorinfo.h"
#include "kit/screen/video.h"

void readSfdoorsDat() {
    DropLines file = readDropLines("SFDOORS.DAT", "Cannot load SFDOORS.DAT", 11);

    splitFullName(file.line(2));
    doorInfo.baudRate = numberWord(file.line(5));
    doorInfo.comPort = numberByte(file.line(6));
    doorInfo.localMode = doorInfo.baudRate == 0 || doorInfo.comPort == 0;
    doorInfo.timeLeft = minutesWithinMaxTime(numberHeld(file.line(7)));
    doorInfo.graphicsMode = upperCase(file.line(10)) == "TRUE" ? 3 : 1;
    doorInfo.securityLevel = numberWord(file.line(11));
}
