#include "kit/config/sysinfo.h"

// Placeholder until the information screen lands.
void showSystemInfo() {}
