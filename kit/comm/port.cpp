#include "kit/comm/port.h"

#include "kit/comm/fossil.h"
#include "kit/comm/uart.h"

CommDriver commDriver = CommDriver::internalDriver;
std::uint16_t currentPort = 1;
bool portOpened = false;

// The back ends come up first: the UART driver's port table, then the
// FOSSIL port number, then the layer's own defaults.
void portInit() {
    uartInit();
    fossilInit();
    commDriver = CommDriver::internalDriver;
    currentPort = 1;
    portOpened = false;
}

void selectFossil() { commDriver = CommDriver::fossilDriver; }
void selectInternalDriver() { commDriver = CommDriver::internalDriver; }

void openPort(std::uint16_t port) {
    currentPort = port;
    switch (commDriver) {
    case CommDriver::fossilDriver:
        fossilDeactivate();     // the port of the previous open, COM1 before any
        fossilPort = port - 1;
        portOpened = fossilActivate();
        break;
    case CommDriver::internalDriver:
        uartCloseAll();
        portOpened = uartOpen(port, inBufferSize, outBufferSize);
        break;
    }
}

void closePort() {
    switch (commDriver) {
    case CommDriver::fossilDriver: fossilDeactivate(); break;
    case CommDriver::internalDriver: uartCloseAll(); break;
    }
}

void setSpeed(std::uint16_t bps) {
    switch (commDriver) {
    case CommDriver::fossilDriver: fossilSetSpeed(bps); break;
    case CommDriver::internalDriver: uartSetLine(currentPort, bps, 8, 'N', 1); break;
    }
}

void sendChar(std::uint8_t ch) {
    switch (commDriver) {
    case CommDriver::fossilDriver: fossilSend(ch); break;
    case CommDriver::internalDriver: uartSend(currentPort, ch); break;
    }
}

void sendBlock(const std::uint8_t* data, std::size_t length) {
    switch (commDriver) {
    case CommDriver::fossilDriver: fossilSendBlock(data, length); break;
    case CommDriver::internalDriver: uartSendBlock(currentPort, data, length); break;
    }
}

void receiveChar(std::uint8_t& ch) {
    switch (commDriver) {
    case CommDriver::fossilDriver: fossilReceive(ch); break;
    case CommDriver::internalDriver: ch = uartRead(currentPort); break;
    }
}

bool charWaiting() {
    switch (commDriver) {
    case CommDriver::fossilDriver: return fossilCharReady();
    case CommDriver::internalDriver:
        // A full ring holds bytes too, though it has no free room.
        if (currentPort < 1 || currentPort > portCount || !uartPort[currentPort - 1].isOpen)
            return false;
        return uartInputFree(currentPort) < uartPort[currentPort - 1].inSize;
    }
    return false;
}

bool carrierPresent() {
    switch (commDriver) {
    case CommDriver::fossilDriver: return fossilCarrier();
    case CommDriver::internalDriver: return uartCarrier(currentPort);
    }
    return false;
}

void flushOutput() {
    switch (commDriver) {
    case CommDriver::fossilDriver: fossilFlushOutput(); break;
    case CommDriver::internalDriver: uartWaitSent(currentPort); break;
    }
}

void purgeOutput() {
    switch (commDriver) {
    case CommDriver::fossilDriver: fossilPurgeOutput(); break;
    case CommDriver::internalDriver: uartPurge(currentPort, 'O'); break;
    }
}
