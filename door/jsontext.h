// Code page 437 text as a JSON string, for the wall's files that other
// programs read (the log, the bulletin's data for the web): each byte above
// 127 as its glyph in UTF-8, quotes, backslashes and control bytes escaped,
// so that a reader gets the line back byte for byte.
#pragma once

#include <string>
#include <string_view>

void jsonAppendString(std::string& out, std::string_view cp437);
// The same for a web page's data, with "<" escaped too, so that the string
// is safe inside a page's script block.
void jsonAppendPageString(std::string& out, std::string_view cp437);
