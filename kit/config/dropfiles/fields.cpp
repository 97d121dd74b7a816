#include "kit/config/dropfiles/fields.h"

#include <algorithm>
#include <limits>
#include <string>

#include "kit/core/doorinfo.h"
#include "kit/core/endreason.h"
#include "kit/screen/video.h"
#include "platform/console.h"
#include "platform/system.h"

void splitNameInto(std::string_view full, ShortString<30>& first, ShortString<30>& last, bool zeroIsBlank) {
    first.clear();
    last.clear();
    bool seenBlank = false;
    for (char c : full) {
        if (c == ' ' || (zeroIsBlank && c == '\0')) {
            seenBlank = true;
        } else if (seenBlank) {
            last += c;
        } else {
            first += c;
        }
    }
}

void splitFullName(std::string_view full) {
    splitNameInto(upperCase(full), doorInfo.userFirstName, doorInfo.userLastName);
}

std::int16_t minutesWithinMaxTime(std::int64_t minutes) {
    std::int64_t most = std::min<std::int64_t>(doorInfo.maxTime, std::numeric_limits<std::int16_t>::max());
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(minutes, std::numeric_limits<std::int16_t>::min(), most));
}

void dropFileError(std::string_view message) {
    consoleLogLine("\aERROR: " + std::string(message));
    doorSetEndReason("ERROR: " + std::string(message));
    consoleHoldMessage(2000);
    halt(0);
}
