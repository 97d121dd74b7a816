// The 8259 interrupt controller of the PC: the mask register at 21h, end of
// interrupt at 20h, and which request is served next. IRQ 0 has the highest
// priority; a request waits while it, or one of higher priority, is in
// service (until the handler's end of interrupt).
#pragma once

#include <cstdint>

constexpr std::uint16_t picCommandPort = 0x20;
constexpr std::uint16_t picMaskPort = 0x21;
constexpr std::uint8_t picEndOfInterrupt = 0x20;
constexpr int picVectorBase = 8;    // IRQ n comes in on vector 8 + n

// Power-on state: the timer, keyboard and cascade unmasked, the COM ports'
// IRQ 3 and 4 masked, nothing in service.
void pic8259Reset();

std::uint8_t pic8259Read(std::uint16_t port);
void pic8259Write(std::uint16_t port, std::uint8_t value);

// The request (a bit per IRQ line, as the devices drive them) to serve now,
// or -1: unmasked and not held back by one in service.
int pic8259NextIrq(std::uint8_t requests);
// The processor takes the interrupt: it is in service until the end of it.
void pic8259Acknowledge(int irq);

std::uint8_t pic8259Mask();
std::uint8_t pic8259InService();
