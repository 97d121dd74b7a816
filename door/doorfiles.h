// Where the door keeps its files and the shape of the list kept there: what
// the list's own files and the wall across boards (its state file, the
// lines it merges) both go by.
#pragma once

#include <string_view>

#include "platform/shortstring.h"

constexpr int listLimit = 9;              // lines the list keeps

// A blank, dark grey square, a blank, then light grey for the caller's text.
constexpr std::string_view listPrefix = " |08\xFE |07";

extern String doorDir;        // put in front of the door's file names as it is
