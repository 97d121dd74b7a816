#include "kit/config/dropfiles/jumper.h"

#include "kit/config/dropfiles/droplines.h"
#include "kit/config/dropfiles/fields.h"
#include "kit/config/numbers.h"
#include "kit/core/doorinfo.h"

void readJumperDat() {
    doorInfo.localMode = false;
    doorInfo.securityLevel = 0;
    DropLines file = readDropLines("JUMPER.DAT", "Cannot open JUMPER.DAT", 16);

    doorInfo.userFirstName = file.line(5);
    doorInfo.userLastName = file.line(6);
    doorInfo.timeLeft = minutesWithinMaxTime(numberHeld(file.line(8)));
    doorInfo.comPort = numberByte(file.line(9));
    doorInfo.baudRate = numberWord(file.line(10));
    if (doorInfo.comPort == 0 || doorInfo.baudRate == 0) doorInfo.localMode = true;

    doorInfo.graphicsMode = 1;
    if (file.line(15) == "TRUE" && file.line(16) == "FALSE") doorInfo.graphicsMode = 2;
    if (file.line(16) == "TRUE") doorInfo.graphicsMode = 3;
}
