#include "kit/core/status.h"

// Placeholder until the time limit and status line land.
ClockTime startTime;
std::int16_t timeAdjust = 0;
bool statusRedraw = true;
bool timeLimitOn = true;
int timeOutThreshold = 1;
String timeOutFile;

void statusInit() {
    startTime = {};
    timeAdjust = 0;
    statusRedraw = true;
    timeLimitOn = true;
    timeOutThreshold = 1;
    timeOutFile.clear();
}
void recordStartTime() {}
void elapsedTime(int, int, int, int, int, int, int& hours, int& minutes, int& seconds) {
    hours = minutes = seconds = 0;
}
int minutesLeft() { return 1; }
void updateStatusLine() {}
