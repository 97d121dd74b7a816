// The telnet filter of a line's input on any bytes, cut into reads at any
// places, in both of its ways (a telnet line, and a handed-over line where
// a 0xFF that starts no command is data): a read never gives more bytes than
// it was given (one more at most where an IAC from the read before turns
// out to be data), the result and the state at the end are the same however
// the reads are cut, filtering in place gives what filtering into another
// buffer gives, and what the door sends with its 0xFF doubled comes back
// through the filter as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/host/telnet.h"

namespace {

// One read into a buffer of its own: the bytes kept, checked against the
// contract and against the same read filtered in place.
std::vector<std::uint8_t> filterRead(TelnetInput& state, const std::uint8_t* data, std::size_t n) {
    bool mayGrow = state.loneIacIsData && state.phase == TelnetPhase::iac;
    TelnetInput inPlaceState = state;
    std::vector<std::uint8_t> out(n + 1);
    out.resize(telnetFilterInput(state, data, n, out.data()));
    if (out.size() > n + (mayGrow ? 1 : 0)) std::abort();

    // In place: from itself, or one byte before where the call may grow.
    std::vector<std::uint8_t> buffer(n + 1);
    std::uint8_t* from = buffer.data() + 1;
    if (n) std::memcpy(from, data, n);
    std::uint8_t* to = mayGrow ? buffer.data() : from;
    std::size_t kept = telnetFilterInput(inPlaceState, from, n, to);
    if (kept != out.size() || (kept && std::memcmp(to, out.data(), kept) != 0)) std::abort();
    if (inPlaceState.phase != state.phase) std::abort();
    return out;
}

std::vector<std::uint8_t> filterWhole(bool loneIacIsData, const std::uint8_t* data, std::size_t size,
                                      std::size_t cut, TelnetPhase& endPhase) {
    TelnetInput state;
    state.loneIacIsData = loneIacIsData;
    std::vector<std::uint8_t> all;
    for (std::size_t at = 0; at < size || (at == 0 && size == 0); at += cut) {
        std::size_t n = at + cut <= size ? cut : size - at;
        std::vector<std::uint8_t> got = filterRead(state, data + at, n);
        all.insert(all.end(), got.begin(), got.end());
        if (size == 0) break;
    }
    endPhase = state.phase;
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte chooses the way and where the reads are cut.
    bool loneIacIsData = data[0] & 1;
    std::size_t cut = 1 + (data[0] >> 1) % 13;
    ++data;
    --size;

    TelnetPhase wholePhase{}, cutPhase{}, bytePhase{};
    std::vector<std::uint8_t> whole = filterWhole(loneIacIsData, data, size, size ? size : 1, wholePhase);
    if (filterWhole(loneIacIsData, data, size, cut, cutPhase) != whole || cutPhase != wholePhase) std::abort();
    if (filterWhole(loneIacIsData, data, size, 1, bytePhase) != whole || bytePhase != wholePhase) std::abort();

    // The door's own output: every 0xFF doubled, and nothing else added.
    std::vector<std::uint8_t> encoded(2 * size);
    encoded.resize(telnetEncodeOutput(data, size, encoded.data()));
    if (encoded.size() > 2 * size) std::abort();
    TelnetPhase phase{};
    std::vector<std::uint8_t> back = filterWhole(loneIacIsData, encoded.data(), encoded.size(), cut, phase);
    // CR NUL is a bare CR: a NUL right after a CR is the one byte the way
    // back drops.
    std::vector<std::uint8_t> expected;
    bool afterCr = false;
    for (std::size_t i = 0; i < size; ++i) {
        if (afterCr && data[i] == 0) {
            afterCr = false;
            continue;
        }
        expected.push_back(data[i]);
        afterCr = data[i] == '\r';
    }
    if (back != expected) std::abort();
    return 0;
}
