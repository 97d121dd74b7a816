// Showing a text or ANSI screen file to the caller and on the local screen,
// with the graphics-level variants and the more-prompt.
#pragma once

#include <string_view>

// The extension tried for each graphics level, 1 to 4 (index 0 unused):
// none, ".ASC", ".ANS", ".MUS". Levels 2 and 3 are shown without the
// more-prompt.
extern const char* const displayExtensions[5];

void displayFile(std::string_view name);
