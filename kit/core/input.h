// Input: the caller's line and the local keyboard merged into one stream,
// with the carrier watch, the sysop keys, the status line and the time limit
// kept alive while waiting; a key reader and the line editor on top.
#pragma once

#include <cstdint>

#include "platform/shortstring.h"

extern String stuffedKeys;
extern String keyMacro;
extern char pushedBackKey;
extern bool lastKeyRemote;
extern String stackedInput;

void inputInit();

// The sysop's Alt keys: an extended key typed on the local keyboard goes to
// this handler first, which sets the scan code to 0 when it took the key.
// The handlers read keys themselves, so they sit above the key wait and
// hand it in from there (setHotkey); until then every such key reaches the
// door.
using SysopKeyHandler = void (*)(std::uint8_t& scanCode);
void setSysopKeyHandler(SysopKeyHandler handler);

char waitKey();
bool remoteKey(char& key);
bool keyAvailable();
// Right after keyAvailable said no: how many more of its checks would say
// no as well if nothing but those checks ran in between (a display's run of
// characters), counted as made. 0 when the next check must look.
int keyChecksQuiet();
char getKey();
char getInputKey();
void lineInput(String& text, int maxLen, bool showField);
String popStackedInput();
