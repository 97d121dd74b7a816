#include "kit/config/dropfiles/doorsys.h"

#include <algorithm>
#include <string>

#include "kit/config/dropfiles/droplines.h"
#include "kit/config/dropfiles/fields.h"
#include "kit/config/numbers.h"
#include "kit/core/doorinfo.h"
#include "kit/screen/video.h"

void readDoorSys() {
    DropLines file = readDropLines("DOOR.SYS", "Can't read system file DOOR.SYS", 20);

    // Line 1 is "COM2:": the digit follows "COM", and the character after
    // it is the colon.
    std::string port(file.line(1).substr(std::min<std::size_t>(3, file.line(1).size())));
    if (port.size() >= 2) port.erase(1, 1);
    doorInfo.comPort = numberByte(port);
    doorInfo.localMode = doorInfo.comPort == 0;

    doorInfo.baudRate = numberWord(file.line(5));
    splitFullName(file.line(10));
    doorInfo.securityLevel = numberWord(file.line(15));
    doorInfo.timeLeft = minutesWithinMaxTime(numberHeld(file.line(19)));
    doorInfo.graphicsMode = file.line(20) == "GR" ? 3 : 1;
}
