#include "platform/pc/fossil_driver.h"

#include <algorithm>
#include <cstring>

#include "platform/host/host.h"
#include "platform/pc/memory.h"

namespace {

constexpr std::size_t receiveCapacity = 4096;
constexpr std::size_t transmitCapacity = lineBatchSize;
constexpr int portCount = 4;
constexpr std::uint8_t highestFunction = 0x19;
constexpr std::uint8_t revision = 5;
// Above every value of the 32-bit count of line changes.
constexpr std::uint64_t noStatus = ~std::uint64_t(0);

struct FossilPort {
    bool active = false;
    bool dtr = false;
    // The status word as the last look at the line left it: it stands while
    // lineChangeCount stays at statusFor and the queues are as they were.
    // A queue that changes sets statusFor to noStatus, which no count
    // equals, so whether it stands is one comparison.
    bool lineCarrierSeen = false;
    bool lineGraceSeen = false;
    std::uint16_t statusWord = 0;
    std::uint64_t statusFor = noStatus;
    std::size_t receiveStart = 0, receiveEnd = 0;
    std::size_t transmitLength = 0;
    // The queues live apart (queues, below), so that the state of all four
    // ports shares a page and empty queues can be given back.
    std::uint8_t* receive = nullptr;    // receiveCapacity bytes
    std::uint8_t* transmit = nullptr;   // transmitCapacity bytes
    bool queuesUsed = false;
};

struct alignas(hostPageSize) FossilQueues {
    std::uint8_t receive[receiveCapacity];
    std::uint8_t transmit[transmitCapacity];
};

FossilQueues queues[portCount];
FossilPort ports[portCount];

std::size_t held(const FossilPort& p) { return p.receiveEnd - p.receiveStart; }

// What the line has received into the receive queue, as far as it has
// room. Only the look at the line (lookAtLine) calls it.
void takeFromLine(int port) {
    FossilPort& p = ports[port];
    if (p.receiveStart == p.receiveEnd) p.receiveStart = p.receiveEnd = 0;
    if (p.receiveEnd == receiveCapacity && p.receiveStart > 0) {
        std::memmove(p.receive, p.receive + p.receiveStart, held(p));
        p.receiveEnd -= p.receiveStart;
        p.receiveStart = 0;
    }
    std::size_t got = lineReceive(port, p.receive + p.receiveEnd, receiveCapacity - p.receiveEnd);
    p.receiveEnd += got;
    if (got) p.queuesUsed = true;
    p.statusFor = noStatus;
}

// The one routine that moves the transmit queue to the line. It runs at
// the ports' service without waiting, where a function needs room or the
// queue gone (waiting as `wait` says), and at the end.
[[gnu::noinline]] void handToLine(int port, LineWait wait) {
    FossilPort& p = ports[port];
    if (p.transmitLength) {
        std::size_t taken = lineSend(port, p.transmit, p.transmitLength, wait);
        std::memmove(p.transmit, p.transmit + taken, p.transmitLength - taken);
        p.transmitLength -= taken;
        p.statusFor = noStatus;
    }
    if (wait != LineWait::noWait) lineDrain(port, wait);
}

bool statusStands(const FossilPort& p) { return p.statusFor == lineChangeCount; }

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

// The driver's look at the port's line, the one place where received bytes
// move from the line into the receive queue: what the line holds comes in,
// the carrier is read and the status word made anew. The ports' service
// looks for every active port; between services a status asked after the
// line or the queues changed looks (status, below), and every function
// that reads the queue looks first.
[[gnu::noinline]] std::uint16_t lookAtLine(int port) {
    FossilPort& p = ports[port];
    if (lineAvailable(port)) takeFromLine(port);
    p.lineCarrierSeen = lineCarrier(port);
    p.lineGraceSeen = lineHangupGrace(port);
    p.statusWord = statusOf(p);
    p.statusFor = lineChangeCount;
    return p.statusWord;
}

std::uint16_t status(int port) {
    return statusStands(ports[port]) ? ports[port].statusWord : lookAtLine(port);
}

// Bits 7-5 of the line parameters of function 00h.
long speedOfCode(std::uint8_t al) {
    static const long speeds[] = {19200, 38400, 300, 600, 1200, 2400, 4800, 9600};
    return speeds[al >> 5];
}

// The functions, one routine each. A caller asks for the status before
// every character it shows and hands the characters over in blocks, so
// the interrupt answers the status first and the rest are kept out of its
// way.

[[gnu::noinline]] void setLineParameters(Registers& r, int port) {
    static const char parities[] = {'N', 'O', 'N', 'E'};
    std::uint8_t al = r.al();
    lineSetSpeed(port, speedOfCode(al));
    lineSetFrame(port, (al & 0x03) + 5, parities[(al >> 3) & 0x03], (al & 0x04) ? 2 : 1);
    r.ax = status(port);
}

[[gnu::noinline]] void transmitWithWait(Registers& r, int port) {
    FossilPort& p = ports[port];
    if (p.transmitLength == transmitCapacity) handToLine(port, LineWait::wait);
    // A line that went while the driver waited takes nothing more.
    if (p.transmitLength < transmitCapacity) {
        p.transmit[p.transmitLength++] = r.al();
        p.queuesUsed = true;
    }
    r.ax = status(port);
}

[[gnu::noinline]] void receiveWithWait(Registers& r, int port) {
    FossilPort& p = ports[port];
    lookAtLine(port);
    while (!held(p) && lineCarrier(port)) {
        lineWaitInput(port, 1000);
        lookAtLine(port);
    }
    if (held(p)) {
        r.ax = p.receive[p.receiveStart++];
        p.statusFor = noStatus;
    } else {
        r.ax = 0x8000;      // carrier gone with nothing to read: time-out
    }
}

// Only a port with a line answers.
[[gnu::noinline]] void initialise(Registers& r, int port) {
    FossilPort& p = ports[port];
    if (!lineOpen(port)) return;
    handToLine(port, LineWait::wait);     // a new start loses nothing already sent
    p.receiveStart = p.receiveEnd = 0;
    p.active = true;
    p.dtr = true;
    lineSetModemControl(port, true, true);
    r.ax = fossilDriverSignature;
    r.setBh(revision);
    r.setBl(highestFunction);
}

// DTR stays as it is.
[[gnu::noinline]] void deinitialise(int port) {
    if (ports[port].active) handToLine(port, LineWait::wait);
    ports[port].active = false;
}

// AL 1 raises DTR, 0 lowers it.
[[gnu::noinline]] void setDtr(const Registers& r, int port) {
    ports[port].dtr = r.al() != 0;
    lineSetModemControl(port, ports[port].dtr, true);
}

// Interrupt 1Ch, 18 ticks a second, 55 ms each.
void timerTickInformation(Registers& r) {
    r.setAl(0x1C);
    r.setAh(18);
    r.dx = 55;
}

// AX 1 when the queue had room for AL.
void transmitNoWait(Registers& r, int port) {
    FossilPort& p = ports[port];
    if (p.transmitLength < transmitCapacity) {
        p.transmit[p.transmitLength++] = r.al();
        p.queuesUsed = true;
        r.ax = 1;
    } else {
        r.ax = 0;
    }
}

// The next received byte, left in the queue; FFFFh when there is none.
[[gnu::noinline]] void peekAhead(Registers& r, int port) {
    lookAtLine(port);
    const FossilPort& p = ports[port];
    r.ax = held(p) ? p.receive[p.receiveStart] : 0xFFFF;
}

// Up to CX received bytes into ES:DI; AX the count.
[[gnu::noinline]] void readBlock(Registers& r, int port) {
    FossilPort& p = ports[port];
    lookAtLine(port);
    std::uint8_t* to = memoryAt(r.es, r.di, r.cx);
    std::size_t count = to ? std::min<std::size_t>(r.cx, held(p)) : 0;
    if (count) std::memcpy(to, p.receive + p.receiveStart, count);
    p.receiveStart += count;
    p.statusFor = noStatus;
    r.ax = static_cast<std::uint16_t>(count);
}

// Up to CX bytes from ES:DI into the transmit queue; AX the count. A queue
// too full for them first hands what the line takes now to it, without
// waiting, as a real port would have sent some meanwhile.
[[gnu::noinline]] void writeBlock(Registers& r, int port) {
    FossilPort& p = ports[port];
    const std::uint8_t* from = memoryAt(r.es, r.di, r.cx);
    std::size_t count = 0;
    if (from) {
        if (transmitCapacity - p.transmitLength < r.cx) handToLine(port, LineWait::noWait);
        count = std::min<std::size_t>(r.cx, transmitCapacity - p.transmitLength);
        std::memcpy(p.transmit + p.transmitLength, from, count);
        p.queuesUsed = true;
        p.transmitLength += count;
    }
    r.ax = static_cast<std::uint16_t>(count);
}

// Every function but the status. Each may change a queue, the line's
// state or both: a status after it (its own, or the next call's) looks at
// them anew.
[[gnu::noinline]] void answerFunction(Registers& r, int port) {
    FossilPort& p = ports[port];
    p.statusFor = noStatus;
    switch (r.ah()) {
    case 0x00: setLineParameters(r, port); break;
    case 0x01: transmitWithWait(r, port); break;
    case 0x02: receiveWithWait(r, port); break;
    case 0x04: initialise(r, port); break;
    case 0x05: deinitialise(port); break;
    case 0x06: setDtr(r, port); break;
    case 0x07: timerTickInformation(r); break;
    case 0x08: handToLine(port, LineWait::wait); break;     // wait until the queue has gone
    case 0x09: p.transmitLength = 0; break;                 // discard the transmit queue
    case 0x0A: p.receiveStart = p.receiveEnd = 0; break;    // discard the receive queue
    case 0x0B: transmitNoWait(r, port); break;
    case 0x0C: peekAhead(r, port); break;
    case 0x18: readBlock(r, port); break;
    case 0x19: writeBlock(r, port); break;
    default: break;
    }
}

[[gnu::noinline]] void answerFreshStatus(Registers& r, int port) { r.ax = lookAtLine(port); }

}  // namespace

void fossilDriverReset() {
    for (int port = 0; port < portCount; ++port) {
        FossilPort& p = ports[port];
        p.receive = queues[port].receive;
        p.transmit = queues[port].transmit;
        p.queuesUsed = false;
        p.active = false;
        p.dtr = false;
        p.statusFor = noStatus;
        p.receiveStart = p.receiveEnd = 0;
        p.transmitLength = 0;
    }
}

// While nothing has changed, the status costs a look at two words.
void fossilDriverInterrupt(Registers& r) {
    if (r.dx >= portCount) return;      // no such port: nothing answers
    int port = r.dx;
    if (r.ah() != 0x03) {
        answerFunction(r, port);
    } else if (statusStands(ports[port])) {
        r.ax = ports[port].statusWord;
    } else {
        answerFreshStatus(r, port);
    }
}

void fossilDriverService() {
    for (int port = 0; port < portCount; ++port) {
        if (!lineIsOpen(port)) continue;
        handToLine(port, LineWait::noWait);
        // Only an active port takes input: the UART may be the one reading the line.
        if (ports[port].active) lookAtLine(port);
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

bool fossilDriverReleaseIdle() {
    bool released = false;
    for (int port = 0; port < portCount; ++port) {
        FossilPort& p = ports[port];
        if (!p.queuesUsed || held(p) || p.transmitLength) continue;
        p.receiveStart = p.receiveEnd = 0;
        hostReleasePages(&queues[port], sizeof(FossilQueues));
        p.queuesUsed = false;
        released = true;
    }
    return released;
}

void fossilDriverFlushAtExit() {
    for (int port = 0; port < portCount; ++port) handToLine(port, LineWait::atExit);
}
