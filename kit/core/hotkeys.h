// The sysop's keys on the local keyboard: a table of Alt-letter handlers, the
// chat, the DOS shell, the help box and the information screen.
#pragma once

#include <cstdint>
#include <string_view>

using HotkeyHandler = void (*)();

void registerHotkeys();
void setHotkey(char letter, HotkeyHandler handler, std::string_view name);
void dispatchHotkey(std::uint8_t& scanCode);
void sysopChat();
void dosShell();
void showHelp();
void showInformation();
