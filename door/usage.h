// What `veltor --help` writes: the command line, the environment, the files
// and the exit codes, for a sysop at a shell.
#pragma once

#include <string_view>

extern const std::string_view doorUsage;
