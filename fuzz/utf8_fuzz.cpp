// The UTF-8 filters of a line on any bytes, cut into reads at any places:
// decoding never gives more than one byte more than a read was given, the
// result and the state at the end are the same however the reads are cut,
// decoding in place (one byte before the input) gives what decoding into
// another buffer gives; encoding gives at most three bytes for each, never
// 0xFF, and decodes back to the bytes it was given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/host/utf8.h"

namespace {

bool sameState(const Utf8Input& a, const Utf8Input& b) {
    return a.codePoint == b.codePoint && a.length == b.length && a.seen == b.seen;
}

std::vector<std::uint8_t> decodeRead(Utf8Input& state, const std::uint8_t* data, std::size_t n) {
    Utf8Input inPlaceState = state;
    std::vector<std::uint8_t> out(n + 1);
    out.resize(utf8DecodeToCp437(state, data, n, out.data()));
    if (out.size() > n + 1) std::abort();
    std::vector<std::uint8_t> buffer(n + 1);
    if (n) std::memcpy(buffer.data() + 1, data, n);
    std::size_t kept = utf8DecodeToCp437(inPlaceState, buffer.data() + 1, n, buffer.data());
    if (kept != out.size() || (kept && std::memcmp(buffer.data(), out.data(), kept) != 0)) std::abort();
    if (!sameState(inPlaceState, state)) std::abort();
    return out;
}

std::vector<std::uint8_t> decodeCut(const std::uint8_t* data, std::size_t size, std::size_t cut, Utf8Input& state) {
    std::vector<std::uint8_t> all;
    for (std::size_t at = 0; at < size; at += cut) {
        std::size_t n = at + cut <= size ? cut : size - at;
        std::vector<std::uint8_t> got = decodeRead(state, data + at, n);
        all.insert(all.end(), got.begin(), got.end());
    }
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte chooses where the reads are cut.
    std::size_t cut = 1 + data[0] % 11;
    ++data;
    --size;

    Utf8Input wholeState, cutState, byteState;
    std::vector<std::uint8_t> whole = decodeCut(data, size, size ? size : 1, wholeState);
    if (decodeCut(data, size, cut, cutState) != whole || !sameState(cutState, wholeState)) std::abort();
    if (decodeCut(data, size, 1, byteState) != whole || !sameState(byteState, wholeState)) std::abort();
    // Each byte given gives at most one byte of code page 437 in the end.
    if (whole.size() > size) std::abort();

    std::vector<std::uint8_t> encoded(3 * size);
    encoded.resize(cp437EncodeUtf8(data, size, encoded.data()));
    if (encoded.size() > 3 * size) std::abort();
    for (std::uint8_t b : encoded) {
        if (b == 0xFF) std::abort();
    }
    Utf8Input backState;
    std::vector<std::uint8_t> back = decodeCut(encoded.data(), encoded.size(), cut, backState);
    if (back != std::vector<std::uint8_t>(data, data + size) || backState.length != 0) std::abort();
    return 0;
}
