#include "platform/pc/fossil.h"

#include <cstring>

#include "platform/host/host.h"

namespace {

constexpr std::size_t receiveCapacity = 4096;
constexpr std::size_t transmitCapacity = lineBatchSize;
constexpr int portCount = 4;
constexpr std::uint8_t highestFunction = 0x0C;
constexpr std::uint8_t revision = 5;

struct FossilPort {
    bool active = false;
    bool dtr = false;
    // What the line said at the last status, valid while lineChangeCount
    // stays at lineSeen.
    bool lineKnown = false;
    bool lineCarrierSeen = false;
    bool lineGraceSeen = false;
    std::uint32_t lineSeen = 0;
    std::size_t receiveStart = 0, receiveEnd = 0;
    std::size_t transmitLength = 0;
    std::uint8_t receive[receiveCapacity];
    std::uint8_t transmit[transmitCapacity];
};

FossilPort ports[portCount];
std::uint32_t outputCount = 0;

std::size_t held(const FossilPort& p) { return p.receiveEnd - p.receiveStart; }

// Takes what the line has received, as far as the queue has room.
void pull(int port) {
    FossilPort& p = ports[port];
    if (p.receiveStart == p.receiveEnd) p.receiveStart = p.receiveEnd = 0;
    if (p.receiveEnd == receiveCapacity && p.receiveStart > 0) {
        std::memmove(p.receive, p.receive + p.receiveStart, held(p));
        p.receiveEnd -= p.receiveStart;
        p.receiveStart = 0;
    }
    p.receiveEnd += lineReceive(port, p.receive + p.receiveEnd, receiveCapacity - p.receiveEnd);
}

[[gnu::noinline]] void handToLine(int port, LineWait wait) {
    FossilPort& p = ports[port];
    if (p.transmitLength) {
        std::size_t taken = lineSend(port, p.transmit, p.transmitLength, wait);
        std::memmove(p.transmit, p.transmit + taken, p.transmitLength - taken);
        p.transmitLength -= taken;
    }
    if (wait != LineWait::noWait) lineDrain(port, wait);
}

bool lineUnchanged(const FossilPort& p) { return p.lineKnown && p.lineSeen == lineChangeCount; }

// The status word from the queues and the carrier last seen.
std::uint16_t statusOf(const FossilPort& p) {
    std::uint16_t s = fossilStatusAlways;
    if (held(p)) s |= fossilStatusDataReady;
    if (p.transmitLength < transmitCapacity) s |= fossilStatusRoom;
    if (p.transmitLength == 0) s |= fossilStatusEmpty;
    // Carrier holds while bytes received before it went are still queued,
    // for the line's grace after a hang-up.
    if (p.lineCarrierSeen || (held(p) && p.lineGraceSeen)) s |= fossilStatusCarrier;
    return s;
}

std::uint16_t status(int port) {
    FossilPort& p = ports[port];
    if (!lineUnchanged(p)) {
        if (lineAvailable(port)) pull(port);
        p.lineCarrierSeen = lineCarrier(port);
        p.lineGraceSeen = lineHangupGrace(port);
        p.lineSeen = lineChangeCount;
        p.lineKnown = true;
    }
    return statusOf(p);
}

void queueByte(int port, std::uint8_t b) {
    FossilPort& p = ports[port];
    if (p.transmitLength == transmitCapacity) {
        handToLine(port, LineWait::wait);
        if (p.transmitLength == transmitCapacity) return;   // line gone while waiting
    }
    p.transmit[p.transmitLength++] = b;
    ++outputCount;
}

// Bits 7-5 of the line parameters of function 00h.
long speedOfCode(std::uint8_t al) {
    static const long speeds[] = {19200, 38400, 300, 600, 1200, 2400, 4800, 9600};
    return speeds[al >> 5];
}

void setLine(int port, std::uint8_t al) {
    static const char parities[] = {'N', 'O', 'N', 'E'};
    lineSetSpeed(port, speedOfCode(al));
    lineSetFrame(port, (al & 0x03) + 5, parities[(al >> 3) & 0x03], (al & 0x04) ? 2 : 1);
}

}  // namespace

void fossilDriverReset() {
    for (FossilPort& p : ports) {
        p.active = false;
        p.dtr = false;
        p.lineKnown = false;
        p.receiveStart = p.receiveEnd = 0;
        p.transmitLength = 0;
    }
    outputCount = 0;
}

namespace {

// Every function but the two the kit calls for each character it shows.
[[gnu::noinline]] void otherFunction(Registers& r, int port) {
    FossilPort& p = ports[port];
    switch (r.ah()) {
    case 0x00:      // set line parameters
        setLine(port, r.al());
        r.ax = status(port);
        break;
    case 0x02:      // receive with wait
        pull(port);
        while (!held(p) && lineCarrier(port)) {
            lineWaitInput(port, 1000);
            pull(port);
        }
        if (held(p)) {
            r.ax = p.receive[p.receiveStart++];
        } else {
            r.ax = 0x8000;      // carrier gone with nothing to read: time-out
        }
        break;
    case 0x04:      // initialise: only a port with a line answers
        if (!lineOpen(port)) break;
        handToLine(port, LineWait::wait);     // a new start loses nothing already sent
        p.receiveStart = p.receiveEnd = 0;
        p.active = true;
        p.dtr = true;
        lineSetModemControl(port, true, true);
        r.ax = fossilDriverSignature;
        r.setBh(revision);
        r.setBl(highestFunction);
        break;
    case 0x05:      // deinitialise; DTR stays as it is
        if (p.active) handToLine(port, LineWait::wait);
        p.active = false;
        break;
    case 0x06:      // DTR: AL 1 raises, 0 lowers
        p.dtr = r.al() != 0;
        lineSetModemControl(port, p.dtr, true);
        break;
    case 0x07:      // timer tick: interrupt 1Ch, 18 ticks a second, 55 ms each
        r.setAl(0x1C);
        r.setAh(18);
        r.dx = 55;
        break;
    case 0x08:      // wait until the transmit queue has gone
        handToLine(port, LineWait::wait);
        break;
    case 0x09:      // discard the transmit queue
        p.transmitLength = 0;
        break;
    case 0x0A:      // discard the receive queue
        p.receiveStart = p.receiveEnd = 0;
        break;
    case 0x0B:      // transmit without waiting: AX 1 when taken
        if (p.transmitLength < transmitCapacity) {
            p.transmit[p.transmitLength++] = r.al();
            ++outputCount;
            r.ax = 1;
        } else {
            r.ax = 0;
        }
        break;
    case 0x0C:      // look at the next received byte, FFFFh when none
        pull(port);
        r.ax = held(p) ? p.receive[p.receiveStart] : 0xFFFF;
        break;
    default:
        break;
    }
    // A byte taken or the queue emptied leaves room for what the line holds:
    // the next status asks the line again.
    p.lineKnown = false;
}

}  // namespace

void fossilDriverInterrupt(Registers& r) {
    if (r.dx >= portCount) return;      // no such port: nothing answers
    int port = r.dx;
    switch (r.ah()) {
    case 0x01:      // transmit with wait
        queueByte(port, r.al());
        r.ax = status(port);
        break;
    case 0x03:      // status
        r.ax = status(port);
        break;
    default:
        otherFunction(r, port);
        break;
    }
}

bool fossilDriverQuickCall(Registers& r) {
    unsigned port = r.dx;
    if (port >= portCount) return false;
    FossilPort& p = ports[port];
    if (!lineUnchanged(p)) return false;
    std::uint16_t ax = r.ax;
    if ((ax >> 8) == 0x01) {
        std::size_t length = p.transmitLength;
        if (length == transmitCapacity) return false;
        p.transmit[length] = static_cast<std::uint8_t>(ax);
        p.transmitLength = length + 1;
        ++outputCount;
    } else if ((ax >> 8) != 0x03) {
        return false;
    }
    r.ax = statusOf(p);
    return true;
}

void fossilDriverService(bool handOutput) {
    for (int port = 0; port < portCount; ++port) {
        if (!lineIsOpen(port)) continue;
        if (handOutput) handToLine(port, LineWait::noWait);
        // Only an active port takes input: the UART may be the one reading the line.
        if (ports[port].active) pull(port);
    }
}

bool fossilDriverInputWaiting() {
    for (int port = 0; port < portCount; ++port) {
        if (ports[port].active && held(ports[port])) return true;
    }
    return false;
}

bool fossilDriverOutputPending() {
    for (int port = 0; port < portCount; ++port) {
        if (ports[port].transmitLength || lineOutputHeld(port)) return true;
    }
    return false;
}

std::uint32_t fossilDriverOutputCount() { return outputCount; }

void fossilDriverFlushAtExit() {
    for (int port = 0; port < portCount; ++port) handToLine(port, LineWait::atExit);
}
