#include "kit/comm/uart.h"

#include <cmath>
#include <new>

#include "platform/system.h"

UartPort uartPort[portCount];
std::uint8_t savedIer = 0;
InterruptHandler savedVector[5] = {};

namespace {

constexpr std::uint16_t picCommand = 0x20;
constexpr std::uint16_t picMask = 0x21;
constexpr std::uint8_t picEndOfInterrupt = 0x20;
constexpr std::uint8_t ierTransmit = 0x02;
constexpr std::uint8_t transmitFifoDepth = 16;

bool validPort(std::uint16_t port) { return port >= 1 && port <= portCount; }

UartPort* openPortEntry(std::uint16_t port) {
    if (!validPort(port) || !uartPort[port - 1].isOpen) return nullptr;
    return &uartPort[port - 1];
}

int vectorOf(std::uint16_t port) { return portIrq[port - 1] + 8; }

std::uint8_t reg(std::uint16_t port, std::uint16_t offset) {
    return portIn(portBase[port - 1] + offset);
}
void setReg(std::uint16_t port, std::uint16_t offset, std::uint8_t value) {
    portOut(portBase[port - 1] + offset, value);
}

// Reading these clears a pending modem status, line status, received data and
// transmit interrupt, so the UART starts from a quiet state.
void readStatusRegisters(std::uint16_t port) {
    reg(port, uartMsr);
    reg(port, uartLsr);
    reg(port, uartData);
    reg(port, uartIir);
}

bool otherOpenPortOnIrq(std::uint16_t port) {
    for (std::uint16_t other = 1; other <= portCount; ++other)
        if (other != port && uartPort[other - 1].isOpen && portIrq[other - 1] == portIrq[port - 1])
            return true;
    return false;
}

// The bits of `value` with those of `bits` cleared.
std::uint8_t without(std::uint8_t value, std::uint8_t bits) { return static_cast<std::uint8_t>(value & ~bits); }

void emptyInRing(UartPort& p) {
    p.inWrite = p.inRead = 0;
    p.portStatus = without(p.portStatus, inFull) | inEmpty;
}
void emptyOutRing(UartPort& p) {
    p.outWrite = p.outRead = 0;
    p.portStatus = without(p.portStatus, outFull) | outEmpty;
}

std::uint16_t advance(std::uint16_t index, std::uint16_t size) {
    ++index;
    return index == size ? 0 : index;
}

// A write of IER with the transmit bit cleared and then set again makes the
// UART report an empty holding register once more if it is still empty.
void rearmTransmit(std::uint16_t port) {
    std::uint8_t ier = reg(port, uartIer);
    setReg(port, uartIer, without(ier, ierTransmit));
    setReg(port, uartIer, ier);
}

void serveModemStatus(std::uint16_t port, UartPort& p) {
    reg(port, uartMsr);
    std::uint8_t ier = reg(port, uartIer);
    if (p.portStatus & outEmpty)
        ier = without(ier, ierTransmit);
    else
        ier |= ierTransmit;
    setReg(port, uartIer, ier);
}

void serveReceive(std::uint16_t port, UartPort& p) {
    std::uint8_t ch = reg(port, uartData);
    std::uint8_t status = without(p.portStatus, inEmpty);
    if (!(status & inFull)) {
        p.inWrite = advance(p.inWrite, p.inSize);
        p.inRing[p.inWrite] = ch;
        if (p.inWrite == p.inRead) status |= inFull;
    }
    p.portStatus = status;
    rearmTransmit(port);
}

// The transmit interrupt stays on while the ring holds bytes: only the byte
// that empties it (or an interrupt with nothing to send) turns it off, so a
// byte sent costs the identification and the write alone.
void serveTransmit(std::uint16_t port, UartPort& p) {
    std::uint8_t status = p.portStatus;
    bool wasEmpty = status & outEmpty;
    if (!wasEmpty) {
        // As many as the transmitter takes (its FIFO's depth), in one write.
        std::uint8_t chunk[transmitFifoDepth];
        std::size_t n = 0;
        while (n < p.transmitDepth && !(status & outEmpty)) {
            p.outRead = advance(p.outRead, p.outSize);
            chunk[n++] = p.outRing[p.outRead];
            if (p.outRead == p.outWrite) status |= outEmpty;
        }
        portOutBlock(portBase[port - 1] + uartData, chunk, n);
    }
    status = without(status, outFull);
    p.portStatus = status;
    if (status & outEmpty) serveModemStatus(port, p);
}

} // namespace

void uartInit() {
    for (UartPort& p : uartPort) {
        delete[] p.inRing;
        delete[] p.outRing;
        p = UartPort{};
    }
    for (InterruptHandler& v : savedVector) v = nullptr;
    savedIer = 0;
}

bool uartOpen(std::uint16_t port, std::uint16_t inSize, std::uint16_t outSize) {
    // A ring of no bytes could not hold the byte its writer stores.
    if (!validPort(port) || uartPort[port - 1].isOpen || inSize == 0 || outSize == 0) return false;
    UartPort& p = uartPort[port - 1];
    disableInterrupts();
    savedIer = reg(port, uartIer);
    setReg(port, uartIer, 0x0D);    // received data, line status, modem status
    readStatusRegisters(port);
    // A 16550A's FIFOs, where the UART has them: its identification then
    // shows bits 6 and 7, and the transmitter takes 16 bytes at a time.
    setReg(port, uartFcr, 0x01);
    p.transmitDepth = (reg(port, uartIir) & 0xC0) == 0xC0 ? transmitFifoDepth : 1;
    int vector = vectorOf(port);
    if (getIntVec(vector) != uartInterrupt) {
        savedVector[portIrq[port - 1]] = getIntVec(vector);
        setIntVec(vector, uartInterrupt);
        portOut(picMask, without(portIn(picMask), static_cast<std::uint8_t>(1u << portIrq[port - 1])));
    }
    p.inSize = inSize;
    p.outSize = outSize;
    p.inRing = new (std::nothrow) std::uint8_t[inSize];
    p.outRing = new (std::nothrow) std::uint8_t[outSize];
    if (!p.inRing || !p.outRing) {
        enableInterrupts();
        runError(203);
    }
    // The rings are new memory: whatever the indices said of the old ones
    // (a close and open at the DOS shell) no longer holds.
    emptyInRing(p);
    emptyOutRing(p);
    p.isOpen = true;
    enableInterrupts();
    return true;
}

void uartClose(std::uint16_t port) {
    UartPort* p = openPortEntry(port);
    if (!p) return;
    disableInterrupts();
    setReg(port, uartIer, savedIer);
    setReg(port, uartFcr, 0x00);
    p->isOpen = false;
    // The 8259 mask stays as it is: the IRQ's interrupts go to the old vector.
    if (!otherOpenPortOnIrq(port)) setIntVec(vectorOf(port), savedVector[portIrq[port - 1]]);
    readStatusRegisters(port);
    delete[] p->inRing;
    delete[] p->outRing;
    p->inRing = p->outRing = nullptr;
    enableInterrupts();
}

void uartCloseAll() {
    for (std::uint16_t port = 1; port <= portCount; ++port)
        if (uartPort[port - 1].isOpen) uartClose(port);
}

std::uint16_t uartDivisor(std::int32_t bps) {
    if (bps < 50) bps = 50;
    if (bps > 115200) bps = 115200;
    return static_cast<std::uint16_t>(std::lround(2304.0 / (bps / 50.0)));
}

void uartSetLine(std::uint16_t port, std::int32_t bps, std::uint8_t dataBits, char parity,
                 std::uint8_t stopBits) {
    if (!openPortEntry(port)) return;
    disableInterrupts();
    std::uint16_t divisor = uartDivisor(bps);
    std::uint8_t lcr = 0;
    switch (parity >= 'a' && parity <= 'z' ? parity - 'a' + 'A' : parity) {
    case 'E': lcr = 0x18; break;
    case 'O': lcr = 0x08; break;
    case 'M': lcr = 0x28; break;
    case 'S': lcr = 0x38; break;
    default: lcr = 0x00; break;
    }
    if (stopBits == 2) lcr |= 0x04;
    lcr |= (dataBits >= 5 && dataBits <= 8) ? dataBits - 5 : 3;

    reg(port, uartLsr);
    reg(port, uartData);
    setReg(port, uartLcr, lcr);
    setReg(port, uartLcr, reg(port, uartLcr) | 0x80);
    setReg(port, uartData, static_cast<std::uint8_t>(divisor & 0xFF));
    setReg(port, uartIer, static_cast<std::uint8_t>(divisor >> 8));
    setReg(port, uartLcr, reg(port, uartLcr) & 0x7F);
    readStatusRegisters(port);
    setReg(port, uartMcr, 0x0B);    // DTR, RTS, OUT2 (lets the IRQ reach the 8259)
    uartPurge(port, 'B');
    enableInterrupts();
}

void uartSend(std::uint16_t port, std::uint8_t ch) {
    UartPort* p = openPortEntry(port);
    if (!p) return;
    // The handler drains the ring while we wait with interrupts enabled.
    while (p->portStatus & outFull) platformIdlePoint();
    disableInterrupts();
    std::uint8_t status = p->portStatus;
    p->outWrite = advance(p->outWrite, p->outSize);
    p->outRing[p->outWrite] = ch;
    if (p->outWrite == p->outRead) status |= outFull;
    status = without(status, outEmpty);
    setReg(port, uartIer, reg(port, uartIer) | ierTransmit);
    p->portStatus = status;
    enableInterrupts();
}

void uartSendBlock(std::uint16_t port, const std::uint8_t* data, std::size_t length) {
    UartPort* p = openPortEntry(port);
    if (!p) return;
    while (length > 0) {
        while (p->portStatus & outFull) platformIdlePoint();
        // As many as the ring takes, then the transmitter armed once for them.
        disableInterrupts();
        std::uint8_t status = p->portStatus;
        while (length > 0 && !(status & outFull)) {
            p->outWrite = advance(p->outWrite, p->outSize);
            p->outRing[p->outWrite] = *data++;
            --length;
            if (p->outWrite == p->outRead) status |= outFull;
        }
        status = without(status, outEmpty);
        setReg(port, uartIer, reg(port, uartIer) | ierTransmit);
        p->portStatus = status;
        enableInterrupts();
    }
}

std::uint8_t uartRead(std::uint16_t port) {
    UartPort* p = openPortEntry(port);
    if (!p) return 0;
    disableInterrupts();
    std::uint8_t status = p->portStatus;
    std::uint8_t ch = 0;
    if (!(status & inEmpty)) {
        p->inRead = advance(p->inRead, p->inSize);
        ch = p->inRing[p->inRead];
        status = without(status, inFull);
        if (p->inRead == p->inWrite) status |= inEmpty;
        p->portStatus = status;
    }
    enableInterrupts();
    return ch;
}

std::uint16_t uartInputFree(std::uint16_t port) {
    const UartPort* p = openPortEntry(port);
    if (!p) return 0;
    if (p->portStatus & inEmpty) return p->inSize;
    if (p->portStatus & inFull) return 0;
    std::uint16_t held = p->inWrite >= p->inRead ? p->inWrite - p->inRead
                                                 : p->inSize - p->inRead + p->inWrite;
    return p->inSize - held;
}

bool uartCarrier(std::uint16_t port) {
    if (!validPort(port)) return false;
    return reg(port, uartMsr) & 0x80;
}

void uartWaitSent(std::uint16_t port) {
    UartPort* p = openPortEntry(port);
    if (!p) return;
    while (!(p->portStatus & outEmpty) || (reg(port, uartIer) & ierTransmit)) platformIdlePoint();
}

void uartPurge(std::uint16_t port, char which) {
    UartPort* p = openPortEntry(port);
    if (!p) return;
    if (which >= 'a' && which <= 'z') which = which - 'a' + 'A';
    if (which != 'I' && which != 'O' && which != 'B') return;
    disableInterrupts();
    if (which == 'I' || which == 'B') {
        emptyInRing(*p);
        readStatusRegisters(port);
    }
    if (which == 'O' || which == 'B') {
        emptyOutRing(*p);
        reg(port, uartIir);
        reg(port, uartMsr);
        reg(port, uartLsr);
    }
    enableInterrupts();
}

void uartInterrupt() {
    std::uint16_t port = 1;
    while (port <= portCount) {
        UartPort& p = uartPort[port - 1];
        if (!p.isOpen) {
            ++port;
            continue;
        }
        std::uint8_t iir = reg(port, uartIir);
        if (iir & 0x01) {
            ++port;
            continue;
        }
        // Only the identification bits: a FIFO left on by another program
        // adds bits 6 and 7, and its character time-out (0Ch) is received data.
        switch (iir & 0x06) {
        case 0x06: reg(port, uartLsr); rearmTransmit(port); break;
        case 0x04: serveReceive(port, p); break;
        case 0x02: serveTransmit(port, p); break;
        default: serveModemStatus(port, p); break;
        }
        port = 1;
    }
    portOut(picCommand, picEndOfInterrupt);
}
