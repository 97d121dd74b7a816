#include "kit/core/status.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "kit/core/colour.h"
#include "kit/core/doorinfo.h"
#include "kit/core/endreason.h"
#include "kit/screen/video.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/system.h"

ShortString<60> doorTitle = "Quillomarde";
std::uint8_t screenRows = 25;
ClockTime startTime;
std::int16_t timeAdjust = 0;
bool statusRedraw = true;
bool timeLimitOn = true;
int timeOutThreshold = 1;
String timeOutFile;

namespace {

constexpr int countdownColumn = 70;

// Set while the time-out message or file is being shown: showing a file
// reads keys, and the key wait would otherwise start the time-out again
// inside itself, once per nested wait.
bool timingOut = false;

TimeOutMessage timeOutMessage = nullptr;

ClockTime clockNow() {
    DosTime now = dosGetTime();
    return {now.hour, now.minute, now.second};
}

void elapsedSinceStart(int& hours, int& minutes, int& seconds) {
    ClockTime now = clockNow();
    elapsedTime(now.hour, now.minute, now.second, startTime.hour, startTime.minute, startTime.second,
                hours, minutes, seconds);
}

void drawNameAndTitle() {
    consoleGotoXY(1, screenRows);
    consoleClearEol();
    std::string name = doorInfo.userFirstName.str() + " " + doorInfo.userLastName.str();
    consoleWrite(name);

    std::string title = doorTitle.str() + " - Node " + std::to_string(doorInfo.nodeNumber);
    consoleGotoXY(40 - static_cast<int>(title.size()) / 2, screenRows);
    consoleWrite(title);
}

void drawCountdown() {
    int hours, minutes, seconds;
    elapsedSinceStart(hours, minutes, seconds);
    std::int32_t m = static_cast<std::int32_t>(doorInfo.timeLeft) + timeAdjust - 1 - (hours * 60 + minutes);
    std::int32_t s = 60 - seconds;
    if (s == 60) {
        m += 1;
        s = 0;
    }
    // The blanks wipe out the end of a longer earlier value. The text stops
    // short of the last column: a character there would scroll the screen.
    std::string text = std::to_string(m) + ":" + std::to_string(s) + "   ";
    text.resize(std::min<std::size_t>(text.size(), consoleColumns - countdownColumn));
    consoleGotoXY(countdownColumn, screenRows);
    consoleWrite(text);
}

}  // namespace

void statusInit() {
    startTime = {};
    timeAdjust = 0;
    statusRedraw = true;
    timeLimitOn = true;
    timeOutThreshold = 1;
    timeOutFile.clear();
    timingOut = false;
}

void recordStartTime() {
    startTime = clockNow();
}

void elapsedTime(int hour, int minute, int second, int startHour, int startMinute, int startSecond,
                 int& hours, int& minutes, int& seconds) {
    // A clock behind the start means the call has passed midnight; a call
    // lasts less than a day.
    std::int32_t h = hour;
    if (h < startHour) h += 24;
    std::int32_t d = (h * 3600 + minute * 60 + second) -
                     (static_cast<std::int32_t>(startHour) * 3600 + startMinute * 60 + startSecond);
    hours = d >= 3600 ? d / 3600 : 0;
    d -= (d / 3600) * 3600;
    minutes = d >= 60 ? d / 60 : 0;
    d -= (d / 60) * 60;
    seconds = d;
}

int minutesLeft() {
    int hours, minutes, seconds;
    elapsedSinceStart(hours, minutes, seconds);
    return doorInfo.timeLeft + timeAdjust - (hours * 60 + minutes);
}

void updateStatusLine() {
    int column = consoleWhereX();
    int row = consoleWhereY();
    cursorOff();
    consoleWindow(1, 1, consoleColumns, screenRows);

    // The kit's colours and the console's own attribute both come back
    // afterwards: a file shown through the ANSI interpreter sets the
    // console's colours without the kit knowing.
    std::uint8_t foreground = localForeground;
    std::uint8_t background = localBackground;
    std::uint8_t consoleAttr = consoleTextAttr();
    setLocalForeground(doorInfo.statusForeground);
    setLocalBackground(doorInfo.statusBackground);

    if (statusRedraw) {
        drawNameAndTitle();
        statusRedraw = false;
    }
    drawCountdown();

    if (timeIsUp()) timeOut();

    setLocalForeground(foreground);
    setLocalBackground(background);
    consoleSetTextAttr(consoleAttr);
    consoleWindow(1, 1, consoleColumns, screenRows - 1);
    consoleGotoXY(column, row);
    cursorOn();
}

void setTimeOutMessage(TimeOutMessage show) { timeOutMessage = show; }

bool timeIsUp() { return timeLimitOn && !timingOut && minutesLeft() < timeOutThreshold; }

void timeOut(bool messageSent) {
    timingOut = true;
    // Given first, so that a signal during the message still names it.
    doorSetEndReason(endTimeOut);
    cursorOn();
    if (timeOutMessage != nullptr) timeOutMessage();
    if (messageSent) doorHoldLastMessage();
    halt(0);
}
