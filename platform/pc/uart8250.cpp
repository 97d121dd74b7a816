#include "platform/pc/uart8250.h"

#include <algorithm>
#include <cstring>

#include "platform/host/host.h"

namespace {

constexpr std::size_t transmitCapacity = lineBatchSize;

struct Uart {
    std::uint8_t rbr = 0;
    bool dataReady = false;
    std::uint8_t ier = 0;
    std::uint8_t lcr = 0x03;
    std::uint8_t mcr = 0;
    std::uint8_t scratch = 0;
    std::uint16_t divisor = 12;
    bool divisorChanged = false;
    std::uint8_t lineErrors = 0;    // LSR bits 1-4 until LSR is read
    std::uint8_t modemBits = 0;     // MSR bits 4-7 as last seen
    std::uint8_t modemDeltas = 0;   // MSR bits 0-3 until MSR is read
    bool threPending = false;
    bool fifo = false;              // FCR bit 0: a 16550A's FIFOs on
    bool touched = false;           // the line has been opened
    std::size_t transmitLength = 0;
    // The queue lives apart (queues, below), so that the state of all four
    // UARTs shares a page and an empty queue can be given back.
    std::uint8_t* transmit = nullptr;   // transmitCapacity bytes
    bool queueUsed = false;
};

struct alignas(hostPageSize) UartQueue {
    std::uint8_t transmit[transmitCapacity];
};

UartQueue queues[uartModelCount];
Uart uarts[uartModelCount];

void resetUart(Uart& u) {
    u.rbr = 0;
    u.dataReady = false;
    u.ier = 0;
    u.lcr = 0x03;
    u.mcr = 0;
    u.scratch = 0;
    u.divisor = 12;
    u.divisorChanged = false;
    u.lineErrors = 0;
    u.modemBits = 0;
    u.modemDeltas = 0;
    u.threPending = false;
    u.fifo = false;
    u.touched = false;
    u.transmitLength = 0;
}

bool transmitterFree(const Uart& u) { return u.transmitLength < transmitCapacity; }

void refreshModem(int index) {
    Uart& u = uarts[index];
    LineModemStatus s = lineModemStatus(index);
    // Carrier stays while the receive buffer holds a byte received before it went.
    std::uint8_t bits = (s.cts ? 0x10 : 0) | (s.dsr ? 0x20 : 0) | (s.ri ? 0x40 : 0) |
                        (s.dcd || u.dataReady ? uartMsrDcd : 0);
    std::uint8_t changed = bits ^ u.modemBits;
    if (changed & 0x10) u.modemDeltas |= 0x01;
    if (changed & 0x20) u.modemDeltas |= 0x02;
    if ((u.modemBits & 0x40) && !(bits & 0x40)) u.modemDeltas |= 0x04;   // trailing edge of ring
    if (changed & uartMsrDcd) u.modemDeltas |= uartMsrDeltaDcd;
    u.modemBits = bits;
}

// The one routine that moves received bytes from the line into the UART:
// the line's next byte into an empty receive buffer, and the modem status
// brought up to date with it. The ports' service does it for every UART
// touched; between services a UART does it when it is first touched and
// when the program has read the byte it held, so the next is there at once.
void takeFromLine(int index) {
    Uart& u = uarts[index];
    std::uint8_t b;
    if (!u.dataReady && u.touched && lineReceive(index, &b, 1) == 1) {
        u.rbr = b;
        u.dataReady = true;
    }
    refreshModem(index);
}

void touch(int index) {
    Uart& u = uarts[index];
    if (u.touched) return;
    u.touched = true;
    lineOpen(index);
    takeFromLine(index);
}

// The cause IIR names, by priority: line status, received data, transmit
// holding register empty, modem status; 01h for none.
std::uint8_t pendingCause(const Uart& u) {
    if ((u.ier & 0x04) && u.lineErrors) return 0x06;
    if ((u.ier & 0x01) && u.dataReady) return 0x04;
    if ((u.ier & 0x02) && u.threPending) return 0x02;
    if ((u.ier & 0x08) && u.modemDeltas) return 0x00;
    return 0x01;
}

// The one routine that moves the transmit queue to the line. It runs at
// the ports' service without waiting, at the idle point when the line has
// taken nothing of a full queue (waiting for it), and at the end.
void handToLine(int index, LineWait wait) {
    Uart& u = uarts[index];
    if (u.transmitLength == 0) return;
    bool wasFull = !transmitterFree(u);
    std::size_t taken = lineSend(index, u.transmit, u.transmitLength, wait);
    if (taken == 0) return;
    std::memmove(u.transmit, u.transmit + taken, u.transmitLength - taken);
    u.transmitLength -= taken;
    // The holding register empties once the transmitter has room again.
    if (wasFull && transmitterFree(u) && (u.ier & 0x02)) u.threPending = true;
}

void writeLineSettings(int index) {
    Uart& u = uarts[index];
    static const char parities[] = {'N', 'O', 'N', 'E', 'N', 'M', 'N', 'S'};
    lineSetFrame(index, (u.lcr & 0x03) + 5, parities[(u.lcr >> 3) & 0x07], (u.lcr & 0x04) ? 2 : 1);
    if (u.divisorChanged && u.divisor) lineSetSpeed(index, 115200L / u.divisor);
    u.divisorChanged = false;
}

}  // namespace

std::uint8_t uart8250OutTwoSet = 0;

void uart8250Reset() {
    for (int i = 0; i < uartModelCount; ++i) {
        resetUart(uarts[i]);
        uarts[i].transmit = queues[i].transmit;
        uarts[i].queueUsed = false;
    }
    uart8250OutTwoSet = 0;
}

bool uart8250Decode(std::uint16_t port, int& index, int& reg) {
    for (int i = 0; i < uartModelCount; ++i) {
        if (port >= uartModelBase[i] && port < uartModelBase[i] + 8) {
            index = i;
            reg = port - uartModelBase[i];
            return true;
        }
    }
    return false;
}

std::uint8_t uart8250Read(int index, int reg) {
    touch(index);
    Uart& u = uarts[index];
    bool dlab = u.lcr & uartLcrDlab;
    switch (reg) {
    case uartRegData: {
        if (dlab) return static_cast<std::uint8_t>(u.divisor & 0xFF);
        std::uint8_t b = u.rbr;
        if (u.dataReady) {
            u.dataReady = false;
            takeFromLine(index);    // the line's next byte is there at once
        }
        return b;
    }
    case uartRegIer:
        return dlab ? static_cast<std::uint8_t>(u.divisor >> 8) : u.ier;
    case uartRegIir: {
        std::uint8_t cause = pendingCause(u);
        if (cause == 0x02) u.threPending = false;
        return u.fifo ? cause | uartIirFifos : cause;
    }
    case uartRegLcr:
        return u.lcr;
    case uartRegMcr:
        return u.mcr;
    case uartRegLsr: {
        std::uint8_t lsr = (u.dataReady ? uartLsrDataReady : 0) | u.lineErrors;
        if (transmitterFree(u)) lsr |= uartLsrThre;
        if (u.transmitLength == 0) lsr |= uartLsrTemt;
        u.lineErrors = 0;
        return lsr;
    }
    case uartRegMsr: {
        refreshModem(index);
        std::uint8_t msr = u.modemBits | u.modemDeltas;
        u.modemDeltas = 0;
        return msr;
    }
    default:
        return u.scratch;
    }
}

void uart8250WriteBlock(int index, int reg, const std::uint8_t* data, std::size_t count) {
    touch(index);
    Uart& u = uarts[index];
    if (reg != uartRegData || (u.lcr & uartLcrDlab) || !lineIsOpen(index)) {
        for (std::size_t i = 0; i < count; ++i) uart8250Write(index, reg, data[i]);
        return;
    }
    // What the queue has room for goes in; the rest overwrites bytes that
    // never left, as one write after another would.
    std::size_t n = std::min(count, transmitCapacity - u.transmitLength);
    std::memcpy(u.transmit + u.transmitLength, data, n);
    u.transmitLength += n;
    if (n) u.queueUsed = true;
    u.threPending = transmitterFree(u) && (u.ier & 0x02);
}

void uart8250Write(int index, int reg, std::uint8_t value) {
    touch(index);
    Uart& u = uarts[index];
    bool dlab = u.lcr & uartLcrDlab;
    switch (reg) {
    case uartRegData:
        if (dlab) {
            u.divisor = static_cast<std::uint16_t>((u.divisor & 0xFF00) | value);
            u.divisorChanged = true;
            return;
        }
        u.threPending = false;
        if (!transmitterFree(u)) return;    // overwrites a byte that never left: lost
        if (lineIsOpen(index)) {
            u.transmit[u.transmitLength++] = value;
            u.queueUsed = true;
        }   // else sent into the void
        // Sent on at once: the holding register is empty again unless the queue is full.
        if (transmitterFree(u) && (u.ier & 0x02)) u.threPending = true;
        return;
    case uartRegIer:
        if (dlab) {
            u.divisor = static_cast<std::uint16_t>((u.divisor & 0x00FF) | (value << 8));
            u.divisorChanged = true;
            return;
        }
        u.ier = value & 0x0F;
        // Enabling the transmit interrupt with the holding register empty
        // raises it at once; disabling it withdraws it.
        u.threPending = (u.ier & 0x02) && transmitterFree(u);
        return;
    case uartRegIir:
        // The FIFO control register: bit 0 turns the FIFOs on. The queue
        // behind the transmitter stands for the transmit FIFO, and the
        // receive buffer keeps its one byte, so there is nothing to clear.
        u.fifo = value & 0x01;
        return;
    case uartRegLcr: {
        bool dlabOff = (u.lcr & uartLcrDlab) && !(value & uartLcrDlab);
        bool frameChanged = (u.lcr & 0x3F) != (value & 0x3F);
        u.lcr = value;
        if (frameChanged || (dlabOff && u.divisorChanged)) writeLineSettings(index);
        return;
    }
    case uartRegMcr: {
        std::uint8_t old = u.mcr;
        u.mcr = value & 0x1F;
        if (u.mcr & uartMcrOut2) {
            uart8250OutTwoSet |= static_cast<std::uint8_t>(1u << index);
        } else {
            uart8250OutTwoSet &= static_cast<std::uint8_t>(~(1u << index));
        }
        if ((old ^ u.mcr) & (uartMcrDtr | uartMcrRts)) {
            lineSetModemControl(index, u.mcr & uartMcrDtr, u.mcr & uartMcrRts);
        }
        return;
    }
    case uartRegScratch:
        u.scratch = value;
        return;
    default:
        return;     // LSR and MSR are read only
    }
}

std::uint8_t uart8250Requests() {
    if (!uart8250OutTwoSet) return 0;
    std::uint8_t requests = 0;
    for (int i = 0; i < uartModelCount; ++i) {
        const Uart& u = uarts[i];
        if ((u.mcr & uartMcrOut2) && pendingCause(u) != 0x01) requests |= static_cast<std::uint8_t>(1u << uartModelIrq[i]);
    }
    return requests;
}

void uart8250Service() {
    for (int i = 0; i < uartModelCount; ++i) {
        if (!uarts[i].touched) continue;
        handToLine(i, LineWait::noWait);
        takeFromLine(i);
    }
}

bool uart8250TransmitBlocked() {
    for (const Uart& u : uarts) {
        if (!transmitterFree(u)) return true;
    }
    return false;
}

void uart8250WaitTransmit() {
    for (int i = 0; i < uartModelCount; ++i) {
        if (!transmitterFree(uarts[i])) handToLine(i, LineWait::wait);
    }
}

bool uart8250OutputPending() {
    for (const Uart& u : uarts) {
        if (u.transmitLength) return true;
    }
    return false;
}

bool uart8250ReleaseIdle() {
    bool released = false;
    for (int i = 0; i < uartModelCount; ++i) {
        Uart& u = uarts[i];
        if (!u.queueUsed || u.transmitLength) continue;
        hostReleasePages(&queues[i], sizeof(UartQueue));
        u.queueUsed = false;
        released = true;
    }
    return released;
}

void uart8250FlushAtExit() {
    for (int i = 0; i < uartModelCount; ++i) {
        handToLine(i, LineWait::atExit);
        lineDrain(i, LineWait::atExit);
    }
}

void uart8250InjectLineStatus(int index, std::uint8_t bits) {
    if (index >= 0 && index < uartModelCount) uarts[index].lineErrors |= bits & 0x1E;
}
