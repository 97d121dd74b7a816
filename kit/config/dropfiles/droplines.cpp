#include "kit/config/dropfiles/droplines.h"

#include "kit/config/dropfiles/fields.h"
#include "kit/config/textlines.h"
#include "kit/core/doorinfo.h"

std::string_view DropLines::line(int n) const {
    if (n < 1 || n > static_cast<int>(lines.size())) return {};
    return lines[static_cast<std::size_t>(n - 1)].view();
}

std::string dropFilePathFor(std::string_view fileName) {
    return doorInfo.dropFilePath.str() + std::string(fileName);
}

DropLines readDropLines(std::string_view fileName, std::string_view errorMessage, int count) {
    LineFile file;
    if (lineFileOpen(file, dropFilePathFor(fileName)) != 0) dropFileError(errorMessage);
    DropLines result;
    for (int i = 0; i < count && !file.ended; ++i) result.lines.push_back(lineFileRead(file));
    // What the end of the file gives after the last line end is no line.
    if (file.ended && !result.lines.empty() && result.lines.back().empty()) result.lines.pop_back();
    lineFileClose(file);
    return result;
}
