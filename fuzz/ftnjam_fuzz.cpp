// The JAM reader over any three files: the input is split at its first two
// "\n--\n" into the .jhr, the .jdx and the .jdt.
#include <cstdint>
#include <string>

#include "door/ftnjam.h"
#include "fuzz/ftn_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string all(reinterpret_cast<const char*>(data), size);
    std::string parts[3];
    std::size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        std::size_t end = i < 2 ? all.find("\n--\n", at) : std::string::npos;
        parts[i] = all.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (end == std::string::npos) break;
        at = end + 4;
    }
    auto reader = [](const std::string& file) {
        return [&file](std::uint64_t offset, std::size_t length, std::string& out) {
            out = offset < file.size() ? file.substr(static_cast<std::size_t>(offset), length) : "";
            return true;
        };
    };
    JamFiles files{reader(parts[0]), reader(parts[1]), reader(parts[2]), parts[1].size()};
    JamScan scan;
    std::string why;
    std::uint32_t after = size > 0 ? data[0] % 4 : 0;
    if (!jamScan(files, 0, after, 64, scan, why)) return 0;
    for (const FtnMessage& m : scan.messages) fuzz::checkOneliner(m);
    return 0;
}
