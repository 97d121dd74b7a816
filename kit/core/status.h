// The caller's time limit and the status line on the last row of the local
// screen.
#pragma once

#include <cstdint>

#include "platform/shortstring.h"

struct ClockTime {
    int hour = 0, minute = 0, second = 0;
};

extern ClockTime startTime;
extern std::int16_t timeAdjust;
extern bool statusRedraw;
extern bool timeLimitOn;           // start-up switches the check on
extern int timeOutThreshold;       // minutes; 1
extern String timeOutFile;

void statusInit();
void recordStartTime();            // startTime := the clock
void elapsedTime(int hour, int minute, int second, int startHour, int startMinute, int startSecond,
                 int& hours, int& minutes, int& seconds);
int minutesLeft();
void updateStatusLine();
// The caller's time is up: the limit is on, less than timeOutThreshold
// minutes are left, and the call is not ending for it already.
bool timeIsUp();
// Shows the time-out message (or timeOutFile) and ends the call, "time out";
// the line is kept a moment for the caller to read it unless it could not
// be sent.
[[noreturn]] void timeOut(bool messageSent = true);
