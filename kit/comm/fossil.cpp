#include "kit/comm/fossil.h"

#include <algorithm>
#include <cstring>

#include "platform/ports.h"

std::uint16_t fossilPort = 0;

namespace {

constexpr std::uint8_t statusDataReady = 0x01;     // AH after 03h
constexpr std::uint8_t statusCarrier = 0x80;       // AL after 03h

// One call: a fresh register record with the function and the port.
Registers fossilCall(std::uint8_t function, std::uint8_t al = 0) {
    Registers regs;
    regs.setAh(function);
    regs.setAl(al);
    regs.dx = fossilPort;
    intr(fossilInterrupt, regs);
    return regs;
}

Registers fossilStatus() { return fossilCall(0x03); }

// The block functions name their buffer by segment and offset: blocks go
// through this buffer of the kit's, whose segment is asked for once.
std::uint8_t transferBuffer[1024];
std::uint16_t transferSegment = 0;

} // namespace

void fossilInit() { fossilPort = 0; }

std::uint8_t fossilSpeedByte(std::uint16_t bps) {
    std::uint8_t code = 0x00;    // 19200, and every speed the driver has no code for
    switch (bps) {
    case 300: code = 0x40; break;
    case 1200: code = 0x80; break;
    case 2400: code = 0xA0; break;
    case 4800: code = 0xC0; break;
    case 9600: code = 0xE0; break;
    default: break;
    }
    return code + 0x03;
}

void fossilSetSpeed(std::uint16_t bps) { fossilCall(0x00, fossilSpeedByte(bps)); }

void fossilSend(std::uint8_t ch) { fossilCall(0x01, ch); }

std::uint16_t fossilWriteBlock(const std::uint8_t* data, std::uint16_t count) {
    if (transferSegment == 0) transferSegment = segmentOf(transferBuffer, sizeof transferBuffer);
    count = std::min<std::uint16_t>(count, sizeof transferBuffer);
    std::memcpy(transferBuffer, data, count);
    Registers regs;
    regs.setAh(0x19);
    regs.cx = count;
    regs.dx = fossilPort;
    regs.es = transferSegment;
    regs.di = 0;
    intr(fossilInterrupt, regs);
    // Nothing resident leaves AX as it was: never more than was offered.
    return std::min(regs.ax, count);
}

void fossilSendBlock(const std::uint8_t* data, std::size_t count) {
    while (count > 0) {
        std::uint16_t offered = static_cast<std::uint16_t>(std::min<std::size_t>(count, sizeof transferBuffer));
        std::uint16_t taken = fossilWriteBlock(data, offered);
        data += taken;
        count -= taken;
        // A full queue: the next byte waits for room, then blocks go on.
        if (taken < offered) {
            fossilSend(*data++);
            --count;
        }
    }
}

bool fossilReceive(std::uint8_t& ch) {
    ch = 0;
    // Function 02h waits for a byte, so it is asked only when one is there.
    if (!(fossilStatus().ah() & statusDataReady)) return false;
    ch = fossilCall(0x02).al();
    return true;
}

bool fossilReadByte(std::uint8_t& ch) {
    ch = 0;
    if (transferSegment == 0) transferSegment = segmentOf(transferBuffer, sizeof transferBuffer);
    Registers regs;
    regs.setAh(0x18);
    regs.cx = 1;
    regs.dx = fossilPort;
    regs.es = transferSegment;
    regs.di = 0;
    intr(fossilInterrupt, regs);
    // Nothing resident leaves AX as it was: a byte only when AX says one.
    if (regs.ax != 1) return false;
    ch = transferBuffer[0];
    return true;
}

bool fossilCarrier() { return fossilStatus().al() & statusCarrier; }

bool fossilCharReady() { return fossilStatus().ah() & statusDataReady; }

bool fossilActivate() {
    Registers regs;
    regs.setAh(0x04);
    regs.bx = 0;
    regs.dx = fossilPort;
    intr(fossilInterrupt, regs);
    return regs.ax == fossilSignature;
}

void fossilDeactivate() { fossilCall(0x05); }

void fossilFlushOutput() { fossilCall(0x08); }

void fossilPurgeOutput() { fossilCall(0x09); }
