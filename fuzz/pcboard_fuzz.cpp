// The PCBOARD.SYS readers, both layouts, over any bytes at all.
#include "fuzz/fuzz_support.h"
#include "kit/config/dropfiles/pcboard.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::runReader("PCBOARD.SYS", data, size, readPcboard12);
    fuzz::runReader("PCBOARD.SYS", data, size, readPcboard14);
    if (size >= 4) {
        volatile double value = mbfWholePart(data);
        (void)value;
    }
    return 0;
}
