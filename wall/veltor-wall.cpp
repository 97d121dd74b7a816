// veltor-wall DIR COMMAND: see wall/wall.h and --help.
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/system.h"
#include "version/version.h"
#include "wall/wall.h"

namespace {

// The help or the version, and exit code 1 with one line on standard error
// when it could not be written.
int answer(std::string_view text, const char* what) {
    std::cout << text << std::flush;
    if (std::cout) return 0;
    std::cerr << "veltor-wall: " << what << " could not be written to standard output\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) return answer(wallUsage, "the help");
    if (!args.empty() && args[0] == "--version") return answer(versionLine("veltor-wall") + "\n", "the version");
    std::string mistake = wallParseArgs(args, wallCommand);
    if (!mistake.empty()) {
        std::cerr << "veltor-wall: " << mistake << "\n";
        return 2;
    }
    if (wallCommand.verb == "list" && !isatty(STDOUT_FILENO)) wallCommand.plain = true;
    std::error_code error;
    // Files named on the command line are the sysop's, from where the
    // command was given.
    for (std::string* file : {&wallCommand.htmlFile, &wallCommand.jsonFile}) {
        if (!file->empty()) *file = std::filesystem::absolute(*file, error).string();
    }
    std::filesystem::current_path(wallCommand.dir, error);
    if (error) {
        std::cerr << "veltor-wall: " << wallCommand.dir << ": " << error.message() << "\n";
        return 1;
    }
    // The door's run-time, with the sysop's terminal left as it is: the
    // command writes plain lines on standard output.
    setenv("DOOR_LOCAL", "none", 1);
    return runProgram(argc, argv, wallRunCommand);
}
