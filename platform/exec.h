// Running another program (the sysop's shell): above the files, which name
// it the DOS way, and the console, which is brought up to date around it.
#pragma once

#include <string_view>

// Runs `program` with `commandLine` (split at blanks); the caller's terminal
// is put back in its normal mode while it runs and the screen is redrawn after.
// Returns the child's exit status, or -1 when it could not be started.
int execProgram(std::string_view program, std::string_view commandLine);
// Swaps the program's own interrupt vectors out before execProgram and back in
// after; the vectors are the program's alone here, so there is nothing to swap.
void swapVectors();
