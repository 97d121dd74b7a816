// The reader of a *.MSG area's message files over any bytes.
#include <cstdint>
#include <string>

#include "door/ftnstored.h"
#include "fuzz/ftn_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FtnMessage m;
    std::string why;
    if (ftnParseStoredMessage(std::string_view(reinterpret_cast<const char*>(data), size), m, why)) fuzz::checkOneliner(m);
    return 0;
}
