#include "kit/config/cmdline.h"

// Placeholder until the command line reader lands.
int logonSwitch = 3;

void readCommandLine() {
    logonSwitch = 3;
}
