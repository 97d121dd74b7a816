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
char getKey();
char getInputKey();
void lineInput(String& text, int maxLen, bool showField);
String popStackedInput();
