// A line of the wall's log, VELTOR.log, as veltor-wall and the limits read
// it: the sysop may have edited the file, so any bytes at all.
#include <cstdint>
#include <string_view>

#include "door/walllog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    WallLogEntry entry;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (wallParseLogLine(text, entry)) {
        // What parses writes back as a line that parses to the same entry.
        WallLogEntry again;
        if (!wallParseLogLine(wallLogLine(entry), again) || again.line != entry.line || again.name != entry.name ||
            again.time != entry.time)
            __builtin_trap();
    }
    return 0;
}
