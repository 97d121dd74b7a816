// The key decoder on arbitrary terminal bytes, cut into reads at arbitrary
// places: an extended key always arrives whole (0, then a scan code), a
// lone NUL never does, and the decoder ends every input back at rest.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/host/keyboard.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    localKeyClear();
    // The first byte chooses where the reads are cut.
    std::size_t cut = size > 0 ? 1 + data[0] % 7 : 1;
    for (std::size_t at = size > 0 ? 1 : 0; at < size; at += cut) {
        std::size_t n = at + cut <= size ? cut : size - at;
        decodeTerminalKeys(std::string_view(reinterpret_cast<const char*>(data + at), n));
        if (data[at] & 1) decodeKeysTimeout();
    }
    decodeKeysTimeout();
    if (decodeKeysPending()) std::abort();
    while (localKeyReady()) {
        if (localKeyPop() == 0) {
            if (!localKeyReady()) std::abort();
            if (localKeyPop() == 0) std::abort();
        }
    }
    return 0;
}
