// The processor's register record, as a software interrupt takes and gives
// it: the BIOS services, the interrupt calls of the kit and the FOSSIL
// driver's model all speak it. A type only, shared by every layer of the
// platform and by the kit.
#pragma once

#include <cstdint>

// The register record of a software interrupt call.
struct Registers {
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, ds = 0, es = 0, flags = 0;
    std::uint8_t al() const { return ax & 0xFF; }
    std::uint8_t ah() const { return ax >> 8; }
    std::uint8_t bl() const { return bx & 0xFF; }
    std::uint8_t bh() const { return bx >> 8; }
    std::uint8_t cl() const { return cx & 0xFF; }
    std::uint8_t ch() const { return cx >> 8; }
    void setAl(std::uint8_t v) { ax = (ax & 0xFF00) | v; }
    void setAh(std::uint8_t v) { ax = (ax & 0x00FF) | (v << 8); }
    void setBl(std::uint8_t v) { bx = (bx & 0xFF00) | v; }
    void setBh(std::uint8_t v) { bx = (bx & 0x00FF) | (v << 8); }
};
