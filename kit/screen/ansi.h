// The local ANSI interpreter: shows ANSI text on the local console.
#pragma once

#include <string_view>

void ansiInit();
void ansiWrite(std::string_view text);
