// The processor's register record, as a software interrupt takes and gives
// it: the BIOS services, the interrupt calls of the kit and the FOSSIL
// driver's model all speak it. A type only, shared by every layer of the
// platform and by the kit.
#pragma once

#include <cstdint>

// The register record of a software interrupt call.
struct Registers {
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, ds = 0, es = 0, flags = 0;
    std::uint8_t al() const { return low(ax); }
    std::uint8_t ah() const { return high(ax); }
    std::uint8_t bl() const { return low(bx); }
    std::uint8_t bh() const { return high(bx); }
    std::uint8_t cl() const { return low(cx); }
    std::uint8_t ch() const { return high(cx); }
    void setAl(std::uint8_t v) { ax = withLow(ax, v); }
    void setAh(std::uint8_t v) { ax = withHigh(ax, v); }
    void setBl(std::uint8_t v) { bx = withLow(bx, v); }
    void setBh(std::uint8_t v) { bx = withHigh(bx, v); }

private:
    static std::uint8_t low(std::uint16_t r) { return static_cast<std::uint8_t>(r & 0xFF); }
    static std::uint8_t high(std::uint16_t r) { return static_cast<std::uint8_t>(r >> 8); }
    static std::uint16_t withLow(std::uint16_t r, std::uint8_t v) { return static_cast<std::uint16_t>((r & 0xFF00) | v); }
    static std::uint16_t withHigh(std::uint16_t r, std::uint8_t v) { return static_cast<std::uint16_t>((r & 0x00FF) | (v << 8)); }
};
