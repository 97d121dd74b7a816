// The configuration file: keyword lines, numbers, errors, the extension
// handler; the command line is empty.
#include "fuzz/fuzz_support.h"
#include "kit/config/config.h"

namespace {

void readConfig() {
    readConfigFile("VELTOR.CFG");
}

// An application's handler sees every unknown line.
void extension() {
    volatile std::size_t seen = extraKeyword.size() + extraArgument.size() + extraRest.size();
    (void)seen;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::setUp();
    configExtensionHandler = extension;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::runReader("VELTOR.CFG", data, size, readConfig);
    return 0;
}
