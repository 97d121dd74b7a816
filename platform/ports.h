// The PC below the serial code: interrupt vectors, the interrupt flag, I/O
// ports (the 8259 at 20h/21h, 8250 UARTs at 3F8h, 2F8h, 3E8h, 2E8h) and
// software interrupts (the FOSSIL driver on 14h). Interrupts are delivered
// at platform boundaries: a port access, enabling interrupts, a key check or
// a wait runs the ports' service when it is due (the lines read, bytes
// moved between them and the device models; every wait runs it) and then
// the handler of each raised, unmasked IRQ while the flag is set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/bios.h"

using InterruptHandler = void (*)();

InterruptHandler getIntVec(int vector);
void setIntVec(int vector, InterruptHandler handler);

void disableInterrupts();
void enableInterrupts();
bool interruptsEnabled();

std::uint8_t portIn(std::uint16_t port);
void portOut(std::uint16_t port, std::uint8_t value);
// The bytes written to one port in turn, as a string output (REP OUTSB) does:
// a FIFO filled at once.
void portOutBlock(std::uint16_t port, const std::uint8_t* data, std::size_t count);

// Calls software interrupt `vector` with the register record, read back after.
void intr(int vector, Registers& regs);
// The register record of the software interrupt being served: what a
// handler installed with setIntVec reads and answers.
Registers& interruptRegisters();

// The segment of a block of the program's, for a call whose registers name
// a buffer by segment and offset (ES:DI of the FOSSIL's block functions):
// offset 0 is the block's first byte. The block must live as long as the
// program; 0 when no segment is left.
std::uint16_t segmentOf(std::uint8_t* block, std::size_t size);

// A count that moves whenever input may have come for the program since it
// was last read: a local key, bytes from a line, an interrupt handled, or
// anything at all while interrupt 14h is not the resident driver. A look for
// input that found nothing stands while the count has not moved.
std::uint32_t portsInputCount();

// Lets pending interrupts run (the kit's spin loops call it on each turn).
void platformIdlePoint();

// Start-up of the unit: vectors empty, flag set, device models reset.
void portsInit();

// A drop file that hands the door its caller's line (port 0 is COM1).
struct PortHandOver {
    // The descriptor it names (-1: none given, the setting stands). It
    // becomes the port's line in place of what its setting names when it is
    // a connected stream socket or a terminal the door was given; one that
    // is not open, or is one of the door's own, leaves the setting's line.
    int handle = -1;
    // The caller is on standard input and output: the descriptor is taken
    // only where those are no caller's line (/dev/null, a file) and it is a
    // connected socket.
    bool inPlaceOfStdio = false;
    // The host took telnet out of the line already.
    bool telnetRemoved = false;
};
// Either way telnet commands are dropped from the line's input (a 0xFF
// before a byte that is no command stays) unless the setting asks for
// ",telnet" or ",raw", or the host took telnet out. True when the
// descriptor was taken.
bool portsHandOverLine(int port, const PortHandOver& handOver);
// Why the hand-over leaves the port without a line the caller is on, for an
// error ("descriptor 7 is a regular file (/srv/bbs/log)"); "" when nothing
// is wrong.
std::string portsHandOverRefusal(int port);
// A drop file says the caller's terminal speaks UTF-8: the port's line
// takes the ",utf8" option, whatever its setting says.
void portsLineSpeaksUtf8(int port);

// While a caller does not take the output sent to its port (the program not
// ending): `check` runs on every pass of the wait, at least every quarter
// second, with how many milliseconds the caller has taken nothing and sent
// nothing. It may end the program, as an end signal may there.
void portsAddOutputWaitCheck(void (*check)(std::int64_t stalledMs));
// Output that the callers have not taken is given up, and no output from
// now on waits for them: for an end that must not wait on a caller.
void portsAbandonOutput();

// Why a port (0 is COM1) that was asked for has no line, for the sysop: a
// fault in its DOOR_COMn setting, or what stopped the line from opening;
// "" when it has one, or when nothing was said about it.
std::string portsLineProblem(int port);
