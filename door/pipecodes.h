// Pipe colour codes in the door's prompts: "|" and a two-digit colour
// number, as in "|07E|15nter". Numbers 0-15 set the foreground, 16 and up
// the background (number - 16).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/shortstring.h"

// A code takes the "|" and the two bytes after it, whatever they are.
constexpr std::size_t pipeCodeLength = 3;

// The number of the code whose "|" is text[pos], as pipeWrite reads it:
// `numberText` carries the digits of the latest code, which a code whose
// first digit is missing reuses (start with it empty). Below 16 a
// foreground; 16 and up a background + 16, which has no colour above 31.
long pipeCodeValue(std::string_view text, std::size_t pos, String& numberText);

void pipeWrite(std::string_view text);
void pipeWriteLine(std::string_view text);

// A line as the caller sees it, without its pipe codes.
std::string pipeCodesRemoved(std::string_view line);

// A line with its pipe codes read by the same rules, each turned into the
// ANSI sequence that pipeWrite would send an ANSI caller (a code without a
// colour into nothing); a line that set a colour ends by resetting it, so
// that none runs on into the next line or the BBS's own screen. For the
// bulletin of a host that shows the file as it is.
std::string pipeCodesToAnsi(std::string_view line);
