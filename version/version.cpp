#include "version/version.h"

// Written by the build into its own directory (scripts/version.cmake).
#include "version/revision.h"

std::string versionLine(std::string_view program) {
    std::string line(program);
    line += " " VELTOR_VERSION;
    std::string_view revision = VELTOR_REVISION;
    if (!revision.empty()) {
        line += " (git ";
        line += revision;
        line += ')';
    }
    return line;
}
