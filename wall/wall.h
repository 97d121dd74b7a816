// veltor-wall DIR COMMAND: the sysop's side of the wall, from the shell.
// The commands run in the door's directory DIR on the same run-time as the
// door, and every change of the list goes through the door's own
// wallRebuild, under the lock that every node's store takes.
#pragma once

#include <ostream>
#include <string>
#include <vector>

struct WallCommand {
    std::string dir;
    std::string verb;             // "list", "delete", "purge", "export"
    bool plain = false;           // list: no colours
    std::vector<int> numbers;     // delete: the lines, 1 to 9
    std::string user;             // purge: the caller
    std::string htmlFile, jsonFile;
};

extern const char wallUsage[];

// Parses the arguments after the program's name; "" when they make a
// command, else the one line that says what is wrong with them.
std::string wallParseArgs(const std::vector<std::string>& args, WallCommand& command);

// The command, run in the door's directory (the current directory) by
// runProgram: what it shows goes to `out`, a failure ends the program with
// a line on `err` and exit code 1.
extern WallCommand wallCommand;
extern std::ostream* wallOut;
extern std::ostream* wallErr;
void wallRunCommand();

// The list as `list` shows it: each line numbered, with who wrote it and
// when where the log knows it; in the terminal's colours unless `plain`.
std::string wallListText(bool plain);
