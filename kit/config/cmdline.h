// The switches the BBS passes on the command line.
#pragma once

#include <string_view>

// Which of "/S", "/L" and "/M" came last: 0 "/S" (sysop), 1 "/L" (local),
// 2 "/M" (maintenance), 3 none.
extern int logonSwitch;

// A switch: an argument of two or more characters that starts with "/".
bool isSwitch(std::string_view argument);

// Takes "/N" node, "/P" drop-file directory, "/B" locked speed and the logon
// switches into doorInfo; any other argument is passed over.
void readCommandLine();
