// Choosing and reading the drop file, or logging the sysop on locally.
#pragma once

#include <string_view>

void readDropFile();
void splitFullName(std::string_view full);
[[noreturn]] void dropFileError(std::string_view message);
