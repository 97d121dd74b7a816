// A stored message of a *.MSG area (one file a message, numbered 1.msg,
// 2.msg ...): a 190-byte header, then the text up to a NUL.
#pragma once

#include <string>
#include <string_view>

#include "door/ftnmessage.h"

bool ftnParseStoredMessage(std::string_view bytes, FtnMessage& message, std::string& why);

// The number of a message file's name ("12.msg", any case), 0 for any
// other name.
unsigned long ftnStoredMessageNumber(std::string_view fileName);
