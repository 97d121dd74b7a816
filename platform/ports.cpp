#include "platform/ports.h"

#include "platform/host/host.h"
#include "platform/pc/fossil_driver.h"
#include "platform/pc/memory.h"
#include "platform/pc/pic8259.h"
#include "platform/pc/uart8250.h"

namespace {

constexpr int vectorCount = 256;
// A boundary while output flows leaves the lines alone, except once in a
// while: reading them costs system calls, and the kit passes a boundary for
// every character it sends. They are served before every wait and at least
// this often.
constexpr std::int64_t serviceIntervalMs = 4;
// A boundary only counts down; every this many the clock is read and the
// lines are served when the interval has passed, so a boundary in between
// costs a decrement.
constexpr int boundariesPerLook = 64;
// Before the first service: long enough ago that the first look serves.
constexpr std::int64_t neverServedMs = -(std::int64_t(1) << 40);
// A handler that leaves its cause pending is run again at most this often
// per boundary.
constexpr int deliveriesPerBoundary = 64;

InterruptHandler vectors[vectorCount];
bool interruptFlag = true;
Registers noRegisters;
Registers* currentRegisters = &noRegisters;
bool hooksAdded = false;

std::int64_t lastServiceMs = neverServedMs;
bool inputArrived = false;
int lookCountdown = boundariesPerLook;

// Restores the interrupt flag and the register record on every way out of
// a handler, a halt inside it included.
struct HandlerScope {
    bool flag;
    Registers* registers;
    HandlerScope() : flag(interruptFlag), registers(currentRegisters) {}
    ~HandlerScope() {
        interruptFlag = flag;
        currentRegisters = registers;
    }
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;
};

// The interrupt flag alone, for a handler that is handed its registers.
struct FlagScope {
    bool flag = interruptFlag;
    ~FlagScope() { interruptFlag = flag; }
};

// The ports' service, the one step that moves bytes between the lines and
// the models on the platform's own schedule: the lines read, then each
// model meets its lines, handing them its queued output as far as they
// take it now and taking what they hold (the FOSSIL driver for its active
// ports, every UART touched). It runs at a boundary once the interval has
// passed, before every wait and at the idle point; between services bytes
// move only inside a program's call that needs them (fossil_driver.cpp,
// uart8250.cpp).
void servePorts() {
    lastServiceMs = hostMilliseconds();
    inputArrived = linesPoll() || inputArrived;
    fossilDriverService();
    uart8250Service();
}

void deliverInterrupts() {
    for (int round = 0; round < deliveriesPerBoundary && interruptFlag; ++round) {
        std::uint8_t requests = uart8250Requests();
        if (!requests) return;
        int irq = pic8259NextIrq(requests);
        if (irq < 0) return;
        InterruptHandler handler = vectors[picVectorBase + irq];
        if (!handler) return;
        pic8259Acknowledge(irq);
        HandlerScope scope;
        interruptFlag = false;
        handler();
        hostNoteArrival();
    }
}

// One look at the lines: once the interval has passed, queued output is
// handed on and input read.
void lookAtLines() {
    lookCountdown = boundariesPerLook;
    if (!linesAnyOpen() || linesBusy()) return;
    if (hostMilliseconds() - lastServiceMs >= serviceIntervalMs) servePorts();
}

inline void boundary() {
    if (--lookCountdown <= 0) lookAtLines();
    // Nothing can be raised while no UART lets its interrupt out (the
    // FOSSIL back end): then there is nothing to deliver.
    if (uart8250MayRequest()) deliverInterrupts();
}

// A wait is where a door spends most of a call: what was kept for a burst
// of output need not stay resident meanwhile.
void releaseIdle() {
    // Once per burst of output: the heap is trimmed when a line or a model
    // had something to give back.
    bool released = fossilDriverReleaseIdle();
    released = uart8250ReleaseIdle() || released;
    released = linesReleaseIdle() || released;
    if (released) hostTrimHeap();
}

// Before any wait: output out, so the caller sees it during a delay rather
// than after, and input in; true when the program has input to look at.
bool beforeWait() {
    if (!linesAnyOpen() || linesBusy()) return false;
    servePorts();
    deliverInterrupts();
    bool ready = inputArrived || fossilDriverInputWaiting();
    inputArrived = false;
    releaseIdle();
    return ready;
}

// An orderly end of the program, or another program about to run: what is
// queued goes out (the restore, linesRestore, comes after and never waits).
void flushAtExit() {
    fossilDriverFlushAtExit();
    uart8250FlushAtExit();
}

}  // namespace

InterruptHandler getIntVec(int vector) {
    return vector >= 0 && vector < vectorCount ? vectors[vector] : nullptr;
}

void setIntVec(int vector, InterruptHandler handler) {
    if (vector >= 0 && vector < vectorCount) vectors[vector] = handler;
}

void disableInterrupts() { interruptFlag = false; }

void enableInterrupts() {
    interruptFlag = true;
    boundary();
}

bool interruptsEnabled() { return interruptFlag; }

std::uint8_t portIn(std::uint16_t port) {
    std::uint8_t value = 0xFF;      // nothing answers: the bus floats high
    int index = 0, reg = 0;
    if (port == picCommandPort || port == picMaskPort) {
        value = pic8259Read(port);
    } else if (uart8250Decode(port, index, reg)) {
        value = uart8250Read(index, reg);
    }
    if (interruptFlag) boundary();
    return value;
}

void portOutBlock(std::uint16_t port, const std::uint8_t* data, std::size_t count) {
    int index = 0, reg = 0;
    if (uart8250Decode(port, index, reg)) {
        uart8250WriteBlock(index, reg, data, count);
    } else {
        for (std::size_t i = 0; i < count; ++i) portOut(port, data[i]);
        return;
    }
    if (interruptFlag) boundary();
}

void portOut(std::uint16_t port, std::uint8_t value) {
    int index = 0, reg = 0;
    if (port == picCommandPort || port == picMaskPort) {
        pic8259Write(port, value);
    } else if (uart8250Decode(port, index, reg)) {
        uart8250Write(index, reg, value);
    }
    if (interruptFlag) boundary();
}

namespace {

// Like the processor's INT: flags saved, interrupts off, back after.
void runHandler(InterruptHandler handler, Registers& regs) {
    HandlerScope scope;
    currentRegisters = &regs;
    interruptFlag = false;
    handler();
}

// Vector 14h: the resident FOSSIL driver answers the registers of the call.
void fossilVector() { fossilDriverInterrupt(*currentRegisters); }

}  // namespace

void intr(int vector, Registers& regs) {
    // Pending hardware interrupts and the lines first, so the call sees
    // what has arrived.
    if (interruptFlag) boundary();
    InterruptHandler handler = getIntVec(vector);
    if (handler == fossilVector) {
        // The resident driver, still hooked: the same routine its vector
        // reaches, called directly so that the status asked before every
        // character shown is not a call through a pointer. It is given its
        // record and reads no other, so only the flag is saved.
        FlagScope scope;
        interruptFlag = false;
        fossilDriverInterrupt(regs);
    } else if (handler) {
        runHandler(handler, regs);
    }
}

std::uint32_t portsInputCount() {
    // Only the resident driver's queues are filled by the lines alone; any
    // other handler on 14h may have something new at every call.
    if (vectors[fossilDriverVector] != fossilVector) ++hostInputArrivals;
    return hostInputArrivals;
}

std::uint16_t segmentOf(std::uint8_t* block, std::size_t size) { return memorySegmentOf(block, size); }

Registers& interruptRegisters() { return *currentRegisters; }


void platformIdlePoint() {
    if (linesAnyOpen() && !linesBusy()) {
        servePorts();
        // A transmitter whose line does not take more holds the program
        // here, waiting on the line rather than spinning.
        if (uart8250TransmitBlocked()) {
            uart8250WaitTransmit();
            servePorts();
        }
    }
    deliverInterrupts();
}

void portsInit() {
    for (InterruptHandler& v : vectors) v = nullptr;
    vectors[fossilDriverVector] = fossilVector;
    interruptFlag = true;
    currentRegisters = &noRegisters;
    pic8259Reset();
    uart8250Reset();
    fossilDriverReset();
    linesInit({hostEnv("DOOR_COM1"), hostEnv("DOOR_COM2"), hostEnv("DOOR_COM3"), hostEnv("DOOR_COM4")});
    lastServiceMs = neverServedMs;
    inputArrived = false;
    lookCountdown = boundariesPerLook;
    if (!hooksAdded) {
        hooksAdded = true;
        hostAddBoundaryHook([] {
            if (!linesBusy()) boundary();
        });
        hostAddBeforeWaitHook(beforeWait);
        hostAddFlushHook(flushAtExit);
        hostAddRestoreHook(linesRestore);
        hostAddResumeHook(linesResume);
    }
}

bool portsHandOverLine(int port, const PortHandOver& handOver) {
    return lineHandOver(port, LineHandOver{.handle = handOver.handle,
                                           .inPlaceOfStdio = handOver.inPlaceOfStdio,
                                           .telnetRemoved = handOver.telnetRemoved});
}

std::string portsHandOverRefusal(int port) { return lineHandOverRefusal(port); }

void portsLineSpeaksUtf8(int port) { lineSpeaksUtf8(port); }

std::string portsLineProblem(int port) { return lineError(port); }

void portsAddOutputWaitCheck(void (*check)(std::int64_t stalledMs)) { hostAddOutputWaitHook(check); }

void portsAbandonOutput() { linesAbandonOutput(); }
