// The local keyboard's queue of PC keys: what the sysop's terminal sends,
// decoded (printable bytes as themselves, Enter 13, Backspace 8, ESC 27, an
// extended key as 0 followed by its scan code), or what a simulated host types.
#pragma once

#include <cstdint>
#include <string_view>

void localKeyPush(std::uint8_t key);
void localKeyPushExtended(std::uint8_t scanCode);   // pushes 0, then the scan code
bool localKeyReady();
std::uint8_t localKeyPop();                          // 0 when empty
void localKeyClear();

// Decodes bytes read from a terminal into PC keys and pushes them. State is
// kept between calls, so a sequence split across reads decodes whole; a lone
// ESC is delivered when decodeKeysTimeout() says nothing more came.
void decodeTerminalKeys(std::string_view bytes);
void decodeKeysTimeout();
// True while the decoder holds the start of a sequence (a lone ESC, say)
// that more bytes may still complete.
bool decodeKeysPending();
