// Showing a text or ANSI screen file to the caller and on the local screen,
// with the graphics-level variants and the more-prompt.
#pragma once

#include <string_view>

void displayFile(std::string_view name);
