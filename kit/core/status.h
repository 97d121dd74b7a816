// The caller's time limit and the status line on the last row of the local
// screen.
#pragma once

#include <cstdint>

#include "platform/shortstring.h"

struct ClockTime {
    int hour = 0, minute = 0, second = 0;
};

// The title the status line shows beside the node (the door sets its own),
// and the rows of the local screen: the status line is the last, the kit's
// window the ones above it.
extern ShortString<60> doorTitle;
extern std::uint8_t screenRows;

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

// What shows the time-out to both sides: timeOutFile, or the message. A file
// shown reads keys, so this sits above the key wait and start-up hands it in
// (kitInit); without it the call ends for time without a word.
using TimeOutMessage = void (*)();
void setTimeOutMessage(TimeOutMessage show);
