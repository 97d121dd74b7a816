// The kit's own interrupt-driven driver for 8250-compatible UARTs: a
// receive ring and a transmit ring per port, filled and drained by
// uartInterrupt on IRQ 3 or 4. The main flow changes what the handler
// shares with it (rings, indices, portStatus, the IER) only with
// interrupts disabled.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/ports.h"

constexpr int portCount = 4;

// Ports 1 to 4 (COM1 to COM4), index port - 1.
constexpr std::uint16_t portBase[portCount] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
constexpr std::uint8_t portIrq[portCount] = {4, 3, 4, 3};

// UART registers, as offsets from portBase.
constexpr std::uint16_t uartData = 0;          // receive / transmit; divisor low with DLAB
constexpr std::uint16_t uartIer = 1;           // interrupt enable; divisor high with DLAB
constexpr std::uint16_t uartIir = 2;           // interrupt identification (read)
constexpr std::uint16_t uartFcr = 2;           // FIFO control of a 16550A (write)
constexpr std::uint16_t uartLcr = 3;           // line control
constexpr std::uint16_t uartMcr = 4;           // modem control
constexpr std::uint16_t uartLsr = 5;           // line status
constexpr std::uint16_t uartMsr = 6;           // modem status

// portStatus bits.
constexpr std::uint8_t inEmpty = 0x01;
constexpr std::uint8_t inFull = 0x02;
constexpr std::uint8_t outEmpty = 0x04;
constexpr std::uint8_t outFull = 0x08;

struct UartPort {
    std::uint8_t* inRing = nullptr;     // inSize bytes while open
    std::uint8_t* outRing = nullptr;    // outSize bytes while open
    std::uint16_t inWrite = 0;          // last byte the handler stored
    std::uint16_t outWrite = 0;         // last byte the main flow stored
    std::uint16_t inRead = 0;           // last byte the main flow took
    std::uint16_t outRead = 0;          // last byte the handler took
    std::uint16_t inSize = 0;
    std::uint16_t outSize = 0;
    std::uint8_t portStatus = inEmpty | outEmpty;
    std::uint8_t transmitDepth = 1;     // bytes written at an empty transmitter: 16 with a FIFO
    bool isOpen = false;
};

extern UartPort uartPort[portCount];    // index port - 1
extern std::uint8_t savedIer;           // IER read at the latest uartOpen
extern InterruptHandler savedVector[5]; // indexed by IRQ, 1 to 4

void uartInit();
bool uartOpen(std::uint16_t port, std::uint16_t inSize, std::uint16_t outSize);
void uartClose(std::uint16_t port);
void uartCloseAll();
void uartSetLine(std::uint16_t port, std::int32_t bps, std::uint8_t dataBits, char parity,
                 std::uint8_t stopBits);
void uartSend(std::uint16_t port, std::uint8_t ch);
// The bytes in order, as uartSend would send them one by one, each time as
// many as the transmit ring has room for.
void uartSendBlock(std::uint16_t port, const std::uint8_t* data, std::size_t length);
std::uint8_t uartRead(std::uint16_t port);
std::uint16_t uartInputFree(std::uint16_t port);
bool uartCarrier(std::uint16_t port);
void uartWaitSent(std::uint16_t port);
void uartPurge(std::uint16_t port, char which);
void uartInterrupt();

// The divisor uartSetLine programs for a speed (clamped to 50..115200).
std::uint16_t uartDivisor(std::int32_t bps);
