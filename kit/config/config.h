// The configuration file of keyword lines.
#pragma once

#include <string_view>

#include "platform/shortstring.h"

extern String extraKeyword, extraArgument, extraRest;
extern void (*configExtensionHandler)();

void readConfigFile(std::string_view fileName);
void configError(std::string_view message);
[[noreturn]] void invalidParameter();
