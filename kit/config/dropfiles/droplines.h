// The first lines of a text drop file, read once and looked up by number.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/shortstring.h"

class DropLines {
public:
    // Line n, 1-based; a line the file did not have reads as empty.
    std::string_view line(int n) const;
    // The lines the file has (up to the count asked for): an empty file has
    // none, and "2\r\n" one.
    std::vector<String> lines;
};

// The drop file's full name: dropFilePath followed by fileName.
std::string dropFilePathFor(std::string_view fileName);

// Reads the first `count` lines of the drop file; when it cannot be opened,
// dropFileError with `errorMessage` ends the program.
DropLines readDropLines(std::string_view fileName, std::string_view errorMessage, int count);
