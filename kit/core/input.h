// Input: the caller's line and the local keyboard merged into one stream,
// with the carrier watch, the sysop keys, the status line and the time limit
// kept alive while waiting; a key reader and the line editor on top.
#pragma once

#include "platform/shortstring.h"

extern String stuffedKeys;
extern String keyMacro;
extern char pushedBackKey;
extern bool lastKeyRemote;
extern String stackedInput;

void inputInit();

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
