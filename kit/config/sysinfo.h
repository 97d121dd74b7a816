// The system information screen: what the kit made of the configuration and
// the drop file, on the local console only.
#pragma once

#include <string>

void showSystemInfo();

// The drop file of the current BBS type as the screen names it, with the
// node number in place of the "x" (DORINFO3.DEF, DORINFO12.DEF).
std::string systemInfoDropFileName();
