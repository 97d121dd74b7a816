// Choosing and reading the drop file, or logging the sysop on locally.
#pragma once

#include "kit/core/doorinfo.h"
#include "platform/shortstring.h"

// Reads the drop file that bbsType names, or runs the maintenance run, the
// local logon or the sysop fast logon, then brings doorInfo into shape: names
// upper case, node 0 becomes 1, ansiMode from graphicsMode, timeLeft no more
// than maxTime, and the configured ports of a remote call.
void readDropFile();

// BBSTYPE AUTO: the drop files looked for, first found first taken. A host
// such as WWIV writes several at once, so the order goes by what each file
// can tell: BBSDEV.DRP (named by the host for this very call, and it
// refuses what the door cannot do), DOOR32.SYS (it can hand over the
// caller's socket), DOOR.SYS, CHAIN.TXT, this node's DORINFOx.DEF, then
// DORINFO1.DEF, and the other readers' files.
struct DropFileChoice {
    const char* name;       // "DORINFOx.DEF": x is the node
    BbsType type;
};
extern const DropFileChoice dropFileSearchOrder[12];

// The drop file the call was read from, as found ("" before it is read, and
// for the local kinds): the information screen and the end line name it.
extern String dropFileUsed;

void maintLogon();
void localLogon();
void sysopFastLogon();
