#include "kit/screen/ansi.h"

#include "platform/console.h"

// Placeholder until the interpreter lands: plain console output.
void ansiInit() {}
void ansiWrite(std::string_view text) {
    consoleWrite(text);
}
