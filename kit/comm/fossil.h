// The FOSSIL back end: a resident serial driver reached through interrupt
// 14h, function number in AH and port number in DX. Buffering, flow control
// and the line itself are the driver's business.
#pragma once

#include <cstddef>
#include <cstdint>

extern std::uint16_t fossilPort;    // 0 = COM1

constexpr int fossilInterrupt = 0x14;
constexpr std::uint16_t fossilSignature = 0x1954;

void fossilInit();
void fossilSetSpeed(std::uint16_t bps);     // always 8 data bits, no parity, 1 stop bit
void fossilSend(std::uint8_t ch);           // waits for room
// Function 19h, write block without waiting: hands over as many of the
// bytes as the driver's queue takes now; gives that count.
std::uint16_t fossilWriteBlock(const std::uint8_t* data, std::uint16_t count);
// All the bytes, in blocks; waits for room as fossilSend does.
void fossilSendBlock(const std::uint8_t* data, std::size_t count);
bool fossilReceive(std::uint8_t& ch);       // never waits; ch is 0 when nothing came
// Function 18h for one byte: the byte and whether one was waiting, in one
// call (the status and 02h are two).
bool fossilReadByte(std::uint8_t& ch);
bool fossilCarrier();
bool fossilCharReady();
bool fossilActivate();                      // true when the driver answers for the port
void fossilDeactivate();
void fossilFlushOutput();                   // returns once queued output is sent
void fossilPurgeOutput();                   // queued output is thrown away

// The AL value of function 00h for a speed: speed code + 03h (8N1).
std::uint8_t fossilSpeedByte(std::uint16_t bps);
