#include "platform/exec.h"

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/dos.h"
#include "platform/host/host.h"

namespace {

std::vector<std::string> splitAtBlanks(std::string_view text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        std::size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
        if (i > start) words.emplace_back(text.substr(start, i - start));
    }
    return words;
}

}  // namespace

void swapVectors() {}

int execProgram(std::string_view program, std::string_view commandLine) {
    std::string path(program);
    if (path.find('\\') != std::string::npos || (path.size() > 1 && path[1] == ':')) {
        int error = 0;
        if (!dosResolvePath(program, path, error)) return -1;
    }
    std::vector<std::string> argv = splitAtBlanks(commandLine);
    argv.insert(argv.begin(), path);
    consoleFlush();
    int status = hostRunProgram(std::move(argv));
    consoleFlush();
    return status;
}
