#include "kit/config/config.h"

#include "kit/config/cmdline.h"
#include "kit/core/doorinfo.h"
#include "platform/system.h"

// Placeholder until the configuration file reader lands: defaults only.
String extraKeyword, extraArgument, extraRest;
void (*configExtensionHandler)() = nullptr;

void readConfigFile(std::string_view) {
    doorInfoSetDefaults();
    readCommandLine();
}

void configError(std::string_view) {}

void invalidParameter() {
    halt(0);
}
