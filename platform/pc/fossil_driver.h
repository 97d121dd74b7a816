// The resident FOSSIL driver on interrupt 14h (revision 5 of the FOSSIL
// interface): AH the function, DX the port (0 = COM1), answers in AX. It
// keeps a receive queue and a transmit queue per port between the program
// and the port's host line, and answers the activation call (04h) with the
// signature 1954h only for a port that has a line. Functions 00h-0Ch, and
// the block transfers 18h (read) and 19h (write), which move CX bytes
// between the queue and the buffer at ES:DI without waiting and give the
// count moved in AX.
#pragma once

#include <cstdint>

#include "platform/registers.h"

constexpr int fossilDriverVector = 0x14;
constexpr std::uint16_t fossilDriverSignature = 0x1954;

// Status bits (functions 00h, 01h, 03h): AH receive data ready 01h,
// overrun 02h, room in the transmit queue 20h, transmit queue empty 40h;
// AL carrier 80h, and 08h always set.
constexpr std::uint16_t fossilStatusDataReady = 0x0100;
constexpr std::uint16_t fossilStatusOverrun = 0x0200;
constexpr std::uint16_t fossilStatusRoom = 0x2000;
constexpr std::uint16_t fossilStatusEmpty = 0x4000;
constexpr std::uint16_t fossilStatusCarrier = 0x0080;
constexpr std::uint16_t fossilStatusAlways = 0x0008;

// Queues empty, no port active.
void fossilDriverReset();
// The handler on vector 14h: reads and answers the registers of the call.
void fossilDriverInterrupt(Registers& regs);
// After the host lines were read: received bytes into the receive queues
// of active ports, and queued output handed to the lines as far as they
// take it now.
void fossilDriverService();
bool fossilDriverInputWaiting();
bool fossilDriverOutputPending();
// An idle wait: the queues of ports that hold nothing are given back.
bool fossilDriverReleaseIdle();   // true when something was given back
// The end of the program: the queues to the lines, waiting a little.
void fossilDriverFlushAtExit();
