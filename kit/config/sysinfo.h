// The system information screen on the local console.
#pragma once

void showSystemInfo();
