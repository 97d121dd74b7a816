// Running another program on the host (a shell for the sysop, say). While it
// runs, the restore hooks have put the terminals and lines back in their
// normal mode and Ctrl-C and Ctrl-\ are the child's; a caller's line among
// its standard descriptors is replaced by the sysop's terminal, or by
// /dev/null when there is none, so the child never talks to the caller.
// Afterwards the resume hooks run.
#pragma once

#include <string>
#include <vector>

// argv[0] is the program, looked up in PATH when it names no directory.
// Returns the child's exit status (128 + the signal that ended it), or -1
// when it could not be started.
int hostRunProgram(std::vector<std::string> argv);
