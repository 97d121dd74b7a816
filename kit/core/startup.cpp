#include "kit/core/startup.h"

#include <cstdint>
#include <string>

#include "kit/comm/port.h"
#include "kit/comm/uart.h"
#include "kit/config/config.h"
#include "kit/config/dropfile.h"
#include "kit/config/sysinfo.h"
#include "kit/core/colour.h"
#include "kit/core/display.h"
#include "kit/core/doorinfo.h"
#include "kit/core/endreason.h"
#include "kit/core/hotkeys.h"
#include "kit/core/input.h"
#include "kit/core/output.h"
#include "kit/core/status.h"
#include "kit/screen/ansi.h"
#include "kit/screen/music.h"
#include "kit/screen/video.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/idle.h"
#include "platform/ports.h"
#include "platform/system.h"

String configFileName;
int startMode = textModeCo80;
bool portReleaseFlag = false;

namespace {

ExitProc previousExitHandler = nullptr;

// The program's name as it was started, without its directory.
std::string programName() {
    std::string name = paramStr(0);
    std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    return name.empty() ? "veltor" : name;
}

bool isLocalKind(BbsType type) {
    return type == BbsType::maint || type == BbsType::local || type == BbsType::sysop;
}

// Keeps the caller's line until the last message has stood for
// lastMessageHoldMs, the caller has gone, or a signal asks for the end (the
// BBS wants its node back: the end line and exit code stay the ones given).
// Keys that come meanwhile are read and dropped (nothing asks for them any
// more), so the wait sleeps until the time is up, the line changes or a
// signal wakes it.
void holdLastMessage() {
    std::int64_t until = dosMilliseconds() + lastMessageHoldMs;
    for (;;) {
        std::int64_t left = until - dosMilliseconds();
        if (left <= 0 || !carrierPresent() || signalWhileEnding()) return;
        while (charWaiting()) {
            std::uint8_t dropped = 0;
            receiveChar(dropped);
        }
        while (consoleKeyPressed()) consoleReadKey();
        platformWaitForInput(static_cast<int>(left));
    }
}

// Clears the whole screen and leaves the kit's window above the status row.
void clearAndSetWindow() {
    consoleWindow(1, 1, consoleColumns, consoleRows());
    consoleClearScreen();
    consoleWindow(1, 1, consoleColumns, screenRows - 1);
}

// Why the port of a remote call has no line, as the sysop is told it ("" when
// the door knows of nothing wrong).
std::string portFault() {
    unsigned port = doorInfo.comPort;
    std::string com = "COM" + std::to_string(port);
    if (port < 1 || port > portCount) {
        return com + " is not a port: the door has COM1 to COM4" +
               (configForceComGiven ? " (FORCECOM " + std::to_string(port) + " in " + configFileName.str() + ")"
                                    : " (the drop file names it)") +
               ".";
    }
    std::string problem = portsLineProblem(static_cast<int>(port) - 1);
    return problem.empty() ? "" : com + " has no line: DOOR_" + com + " " + problem + ".";
}

// The call goes on and ends at its first key wait: its end line names the
// set-up's fault, not a carrier that was never there.
void noteNoLine(const std::string& fault) { doorSetNoLineReason("ERROR: " + fault); }

// A remote call whose port did not open: the sysop is told what to mend.
// Only a port that is there and whose line opened without a word leaves
// the FOSSIL driver as the suspect.
void reportPortNotOpened() {
    std::string fault = portFault();
    consoleWriteLine("");
    if (!fault.empty()) {
        consoleLogLine(fault);
        noteNoLine(fault);
    } else if (doorInfo.fossilMode) {
        consoleLogLine("An error with the Fossil Driver as occured. Add INTERNAL");
        consoleLogLine("in the config file " + configFileName.str() + ".");
    } else {
        return;
    }
    dosDelay(1000);
}

// The time-out as both sides see it: the sysop's file, or the message.
void showTimeOut() {
    if (!timeOutFile.empty())
        displayFile(timeOutFile);
    else
        writeLine("(*** Time Out! ***)");
    writeLine("");
}

}  // namespace

void kitInit() {
    portInit();
    videoInit();
    musicReset();
    outputInit();
    colourInit();
    inputInit();
    statusInit();
    setTimeOutMessage(showTimeOut);
    doorInfoClear();
    doorTitle = "Quillomarde";
    configFileName.clear();
    startMode = consoleTextMode();
    screenRows = 25;
    portReleaseFlag = false;
    previousExitHandler = nullptr;
    doorClearEndReason();
}

void doorStart(std::string_view configFile) {
    configFileName = configFile;
    ansiInit();
    startMode = consoleTextMode();
    localAnsi = false;

    screenRows = 25;
    clearAndSetWindow();

    doorInfo.nodeNumber = 1;
    stackedInput.clear();
    pushedBackKey = 0;
    portReleaseFlag = false;

    previousExitHandler = exitProc;
    exitProc = doorExit;

    statusRedraw = true;
    registerHotkeys();

    readConfigFile(configFileName);
    // A local logon prompts on the local screen, so the sysop must see it
    // before the drop-file step.
    if (isLocalKind(doorInfo.bbsType)) consoleCallKnown(true);

    screenRows = 25;
    if (doorInfo.noDirectVideo) consoleSetDirectVideo(false);
    if (doorInfo.line43Mode) {
        consoleSetTextMode(textModeCo80 + textModeFont8x8);
        screenRows = static_cast<std::uint8_t>(consoleRows());
    }
    clearAndSetWindow();

    setLocalForeground(7);
    setLocalBackground(0);
    defaultForeground = 7;
    defaultBackground = 0;

    std::string first = paramStr(1);
    if (first == "?" || first == "/?") {
        doorSetEndReason("help shown");
        showHelp();
        halt(0);
    }

    recordStartTime();
    readDropFile();
    // The kind of call is known now: the sysop sees the information screen
    // unless the terminal is the caller's line. Asked again once the port is
    // open, when the line itself is known.
    consoleCallKnown(doorInfo.localMode);
    showSystemInfo();

    if (!doorInfo.localMode) {
        if (doorInfo.fossilMode)
            selectFossil();
        else
            selectInternalDriver();
        openPort(doorInfo.comPort);
        setSpeed(doorInfo.lockBaud != 0 ? doorInfo.lockBaud : doorInfo.baudRate);
        portReleaseFlag = true;
    }
    consoleCallKnown(doorInfo.localMode);

    if (!doorInfo.localMode) {
        if (!portOpened) {
            reportPortNotOpened();
        } else if (std::string fault = portFault(); !fault.empty()) {
            // The internal driver opens a port without a line (the host
            // named the bad setting as it read it).
            noteNoLine(fault);
        }
    }

    currentForeground = defaultForeground;
    currentBackground = defaultBackground;
    setForeground(defaultForeground);
    setBackground(defaultBackground);

    pagePauseOn = true;
    lineCounter = 1;
    timeLimitOn = true;
    timeAdjust = 0;
    timeOutThreshold = 1;
    timeOutFile.clear();
    keyMacro.clear();
    stuffedKeys.clear();

    doorInfo.userFirstName = upperCase(doorInfo.userFirstName);
    doorInfo.userLastName = upperCase(doorInfo.userLastName);
    if (doorInfo.nodeNumber == 0) doorInfo.nodeNumber = 1;

    assignDoorText(doorText);
    doorTextRewrite(doorText);
}

void doorExit() {
    // For the BBS's log: the local screen is cleared below, and the sysop
    // may not have been watching anyway.
    // A drop file found by BBSTYPE AUTO is named, so the sysop knows which.
    std::string found = dropFileUsed.empty() ? "" : " (" + dropFileUsed.str() + ")";
    consoleEndReport(programName() + ": node " + std::to_string(doorInfo.nodeNumber) + ": " + doorEndReason() + found);
    if (!doorInfo.localMode && portReleaseFlag) {
        flushOutput();
        if (doorLastMessageHeld()) holdLastMessage();
        consoleWriteLine("Removing fossil...");
        closePort();
        portReleaseFlag = false;
    }
    if (consoleTextMode() != startMode) consoleSetTextMode(startMode);
    cursorOn();
    consoleWindow(1, 1, consoleColumns, 25);
    consoleClearScreen();
    exitProc = previousExitHandler;
}
