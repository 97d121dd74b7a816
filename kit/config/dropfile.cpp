#include "kit/config/dropfile.h"

#include "kit/core/doorinfo.h"
#include "platform/system.h"

// Placeholder until the drop-file step lands: the default local call.
void readDropFile() {
    doorInfo.baudRate = 0;
    doorInfo.comPort = 0;
    doorInfo.localMode = true;
    doorInfo.graphicsMode = 3;
    doorInfo.timeLeft = 120;
    doorInfo.securityLevel = 255;
    doorInfo.userFirstName = doorInfo.sysopFirstName;
    doorInfo.userLastName = doorInfo.sysopLastName;
    if (doorInfo.nodeNumber == 0) doorInfo.nodeNumber = 1;
    doorInfo.ansiMode = doorInfo.graphicsMode >= 3;
    if (doorInfo.timeLeft > static_cast<int>(doorInfo.maxTime)) doorInfo.timeLeft = doorInfo.maxTime;
}

void splitFullName(std::string_view) {}

void dropFileError(std::string_view) {
    halt(0);
}
