// Four 8250 UARTs at 3F8h, 2F8h, 3E8h and 2E8h (COM1 to COM4), each with the
// FIFO control of a 16550A (FCR at offset 2: bit 0 on, and IIR then has
// bits 6 and 7 set, so a driver may write 16 bytes at an empty transmitter),
// COM1 and COM3 on IRQ 4, COM2 and COM4 on IRQ 3. Behind each sits its host
// line: received bytes come into the receive buffer one at a time, the next
// as soon as the last has been read; transmitted bytes queue in the model
// and go to the line in batches. Carrier (DCD) follows the line's carrier.
#pragma once

#include <cstdint>

constexpr int uartModelCount = 4;
constexpr std::uint16_t uartModelBase[uartModelCount] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
constexpr int uartModelIrq[uartModelCount] = {4, 3, 4, 3};

// Register offsets and bits the model knows.
constexpr int uartRegData = 0, uartRegIer = 1, uartRegIir = 2, uartRegLcr = 3;
constexpr int uartRegMcr = 4, uartRegLsr = 5, uartRegMsr = 6, uartRegScratch = 7;
constexpr std::uint8_t uartLcrDlab = 0x80;
constexpr std::uint8_t uartMcrDtr = 0x01, uartMcrRts = 0x02, uartMcrOut2 = 0x08;
constexpr std::uint8_t uartLsrDataReady = 0x01, uartLsrThre = 0x20, uartLsrTemt = 0x40;
constexpr std::uint8_t uartMsrDcd = 0x80, uartMsrDeltaDcd = 0x08;
constexpr std::uint8_t uartIirFifos = 0xC0;

// Power-on state (9600 bit/s, 8N1, modem control lines low), queues empty,
// no line touched.
void uart8250Reset();

// The UART and register that answer at an I/O port.
bool uart8250Decode(std::uint16_t port, int& index, int& reg);
std::uint8_t uart8250Read(int index, int reg);
void uart8250Write(int index, int reg, std::uint8_t value);
// The bytes written to one register in turn (a FIFO filled by a string output).
void uart8250WriteBlock(int index, int reg, const std::uint8_t* data, std::size_t count);

// The IRQ lines the UARTs drive now, a bit per IRQ: some cause pending that
// the IER enables, on a UART whose OUT2 is set.
std::uint8_t uart8250Requests();
// A bit per UART whose OUT2 is set. While it is 0 no UART can raise an
// interrupt, which a boundary tells without a call.
extern std::uint8_t uart8250OutTwoSet;
inline bool uart8250MayRequest() { return uart8250OutTwoSet != 0; }

// After the host lines were read: received bytes into empty receive
// buffers, modem status brought up to date, and queued output handed to
// the lines as far as they take it now.
void uart8250Service();
// A transmitter holds a full queue that its line has not taken.
bool uart8250TransmitBlocked();
// Waits until the lines have taken the full queues (or lost the carrier).
void uart8250WaitTransmit();
bool uart8250OutputPending();
// The end of the program: the queues to the lines, waiting a little.
void uart8250FlushAtExit();
// An idle wait: the transmit queues that hold nothing are given back.
bool uart8250ReleaseIdle();   // true when something was given back

// For tests of the model: line status error bits (02h overrun, 04h parity,
// 08h framing, 10h break) as if the receiver had seen them.
void uart8250InjectLineStatus(int index, std::uint8_t bits);
