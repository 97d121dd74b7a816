#include "kit/core/hotkeys.h"

// Placeholder until the sysop keys land: no handler is registered.
void registerHotkeys() {}
void setHotkey(char, HotkeyHandler, std::string_view) {}
void dispatchHotkey(std::uint8_t&) {}
void sysopChat() {}
void dosShell() {}
void showHelp() {}
void showInformation() {}
