// Pipe colour codes in the door's prompts: "|" and a two-digit colour
// number, as in "|07E|15nter". Numbers 0-15 set the foreground, 16 and up
// the background (number - 16).
#pragma once

#include <string_view>

void pipeWrite(std::string_view text);
void pipeWriteLine(std::string_view text);
