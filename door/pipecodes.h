// Pipe colour codes in the door's prompts: "|" and a two-digit colour
// number, as in "|07E|15nter". Numbers 0-15 set the foreground, 16 and up
// the background (number - 16).
#pragma once

#include <string>
#include <string_view>

void pipeWrite(std::string_view text);
void pipeWriteLine(std::string_view text);

// A line with its pipe codes read by the same rules, each turned into the
// ANSI sequence that pipeWrite would send an ANSI caller (a code without a
// colour into nothing); a line that set a colour ends by resetting it, so
// that none runs on into the next line or the BBS's own screen. For the
// bulletin of a host that shows the file as it is.
std::string pipeCodesToAnsi(std::string_view line);
