#include "kit/config/dropfiles/chaintxt.h"

#include "kit/config/dropfiles/droplines.h"
#include "kit/config/dropfiles/fields.h"
#include "kit/config/numbers.h"
#include "kit/core/doorinfo.h"

namespace {

// Line 16 is the seconds left, "3540.00" from WWIV itself; other packages
// write whole seconds ("3540"). The seconds are the number before the
// decimal point, or the whole number when there is none.
std::int16_t minutesOf(std::string_view seconds) {
    return minutesWithinMaxTime(numberWholePart(seconds) / 60);
}

}  // namespace

void readChainTxt() {
    DropLines file = readDropLines("chain.txt", "Can't read system file \"Chain.txt\"", 23);

    splitNameInto(file.line(2), doorInfo.userFirstName, doorInfo.userLastName);
    doorInfo.securityLevel = numberWord(file.line(11));
    bool ansi = file.line(14) != "0";
    doorInfo.graphicsMode = ansi ? 3 : 1;
    doorInfo.ansiMode = ansi;
    doorInfo.localMode = file.line(15) == "0";
    doorInfo.timeLeft = minutesOf(file.line(16));
    doorInfo.baudRate = numberWord(file.line(20));
    doorInfo.comPort = numberByte(file.line(21));
    doorInfo.bbsName = file.line(22);
    splitNameInto(file.line(23), doorInfo.sysopFirstName, doorInfo.sysopLastName);
}
