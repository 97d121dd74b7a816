// Video adapter, cursor and screen save; also the file test and upperCase
// that the kit shares.
#pragma once

#include <string>
#include <string_view>

enum class AdapterType { mono = 0, color = 1, egaMono = 2, egaColor = 3 };

void videoInit();          // takes the screen save buffer
bool hasEga();
AdapterType adapterType();
int charHeight();
unsigned screenSegment();
void cursorOff();
void cursorOn();
void saveScreen();
void restoreScreen();
bool textFileExists(std::string_view name);
std::string upperCase(std::string_view text);
