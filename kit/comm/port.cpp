#include "kit/comm/port.h"

#include "kit/comm/fossil.h"
#include "kit/comm/uart.h"

CommDriver commDriver = CommDriver::internalDriver;
std::uint16_t currentPort = 1;
bool portOpened = false;

namespace {

// What each back end does for the port layer's operations, one table per
// back end; the layer calls through the selected one.
struct CommOps {
    bool (*open)(std::uint16_t port);
    void (*close)();
    void (*setSpeed)(std::uint16_t bps);
    void (*send)(std::uint8_t ch);
    void (*sendBlock)(const std::uint8_t* data, std::size_t length);
    // The next received byte; false (and 0) when none waits. take asks and
    // takes in one call.
    bool (*receive)(std::uint8_t& ch);
    bool (*take)(std::uint8_t& ch);
    bool (*charWaiting)();
    bool (*carrier)();
    void (*flushOutput)();
    void (*purgeOutput)();
};

bool fossilOpen(std::uint16_t port) {
    fossilDeactivate();     // the port of the previous open, COM1 before any
    fossilPort = port - 1;
    return fossilActivate();
}

constexpr CommOps fossilOps = {
    .open = fossilOpen,
    .close = fossilDeactivate,
    .setSpeed = fossilSetSpeed,
    .send = fossilSend,
    .sendBlock = fossilSendBlock,
    .receive = fossilReceive,
    .take = fossilReadByte,
    .charWaiting = fossilCharReady,
    .carrier = fossilCarrier,
    .flushOutput = fossilFlushOutput,
    .purgeOutput = fossilPurgeOutput,
};

bool uartPortOpen(std::uint16_t port) {
    uartCloseAll();
    return uartOpen(port, inBufferSize, outBufferSize);
}

void uartPortSetSpeed(std::uint16_t bps) { uartSetLine(currentPort, bps, 8, 'N', 1); }
void uartPortSend(std::uint8_t ch) { uartSend(currentPort, ch); }
void uartPortSendBlock(const std::uint8_t* data, std::size_t length) { uartSendBlock(currentPort, data, length); }

bool uartPortWaiting() {
    // A full ring holds bytes too, though it has no free room.
    if (currentPort < 1 || currentPort > portCount || !uartPort[currentPort - 1].isOpen) return false;
    return uartInputFree(currentPort) < uartPort[currentPort - 1].inSize;
}

bool uartPortReceive(std::uint8_t& ch) {
    ch = 0;
    if (!uartPortWaiting()) return false;
    ch = uartRead(currentPort);
    return true;
}

bool uartPortCarrier() { return uartCarrier(currentPort); }
void uartPortFlush() { uartWaitSent(currentPort); }
void uartPortPurge() { uartPurge(currentPort, 'O'); }

constexpr CommOps internalOps = {
    .open = uartPortOpen,
    .close = uartCloseAll,
    .setSpeed = uartPortSetSpeed,
    .send = uartPortSend,
    .sendBlock = uartPortSendBlock,
    .receive = uartPortReceive,
    .take = uartPortReceive,
    .charWaiting = uartPortWaiting,
    .carrier = uartPortCarrier,
    .flushOutput = uartPortFlush,
    .purgeOutput = uartPortPurge,
};

const CommOps* comm = &internalOps;

void select(CommDriver driver) {
    commDriver = driver;
    comm = driver == CommDriver::fossilDriver ? &fossilOps : &internalOps;
}

}  // namespace

// The back ends come up first: the UART driver's port table, then the
// FOSSIL port number, then the layer's own defaults.
void portInit() {
    uartInit();
    fossilInit();
    select(CommDriver::internalDriver);
    currentPort = 1;
    portOpened = false;
}

void selectFossil() { select(CommDriver::fossilDriver); }
void selectInternalDriver() { select(CommDriver::internalDriver); }

void openPort(std::uint16_t port) {
    currentPort = port;
    portOpened = comm->open(port);
}

void closePort() { comm->close(); }
void setSpeed(std::uint16_t bps) { comm->setSpeed(bps); }
void sendChar(std::uint8_t ch) { comm->send(ch); }
void sendBlock(const std::uint8_t* data, std::size_t length) { comm->sendBlock(data, length); }
void receiveChar(std::uint8_t& ch) { comm->receive(ch); }
bool takeChar(std::uint8_t& ch) { return comm->take(ch); }
bool charWaiting() { return comm->charWaiting(); }
bool carrierPresent() { return comm->carrier(); }
void flushOutput() { comm->flushOutput(); }
void purgeOutput() { comm->purgeOutput(); }
