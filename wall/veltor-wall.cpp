// veltor-wall DIR COMMAND: see wall/wall.h and --help.
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/system.h"
#include "version/version.h"
#include "wall/wall.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << wallUsage;
        return 0;
    }
    if (!args.empty() && args[0] == "--version") {
        std::cout << versionLine("veltor-wall") << "\n";
        return 0;
    }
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
