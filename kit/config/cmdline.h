// The switches the BBS passes on the command line.
#pragma once

extern int logonSwitch;    // 3: none; 2 maint, 1 local, 0 sysop

void readCommandLine();
