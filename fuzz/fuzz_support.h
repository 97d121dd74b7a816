// What every fuzz target shares: the simulated host, a scratch directory as
// the current directory, and one run of a reader over a file of the input's
// bytes, as start-up would run it.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "kit/core/doorinfo.h"
#include "support/testhost.h"

namespace fuzz {

inline std::string& scratchDir() {
    static std::string dir;
    return dir;
}

inline void removeScratchDir() {
    std::error_code ignored;
    if (!scratchDir().empty()) std::filesystem::remove_all(scratchDir(), ignored);
}

inline void setUp() {
    char pattern[] = "/tmp/veltor-fuzz-XXXXXX";
    if (!mkdtemp(pattern) || chdir(pattern) != 0) std::abort();
    scratchDir() = pattern;
    std::atexit(removeScratchDir);
    testHostInstall();
}

inline void writeInput(const char* fileName, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// A fresh host and record of the call, the input as `fileName`, and the
// reader run until it returns or ends the program.
inline void runReader(const char* fileName, const std::uint8_t* data, std::size_t size, void (*reader)()) {
    testHostReset();
    doorInfoClear();
    doorInfo.nodeNumber = 1;
    doorInfo.maxTime = 999;
    writeInput(fileName, data, size);
    testRunUntilHalt(reader);
}

}  // namespace fuzz

#define VELTOR_FUZZ_READER(fileName, reader)                                          \
    extern "C" int LLVMFuzzerInitialize(int*, char***) {                              \
        fuzz::setUp();                                                                \
        return 0;                                                                     \
    }                                                                                 \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) { \
        fuzz::runReader(fileName, data, size, reader);                                \
        return 0;                                                                     \
    }
