#include "kit/comm/port.h"

// Placeholder until the port layer lands: no port, output dropped.
CommDriver commDriver = CommDriver::internalDriver;
std::uint16_t currentPort = 1;
bool portOpened = false;

void portInit() {
    commDriver = CommDriver::internalDriver;
    currentPort = 1;
    portOpened = false;
}
void selectFossil() { commDriver = CommDriver::fossilDriver; }
void selectInternalDriver() { commDriver = CommDriver::internalDriver; }
void openPort(std::uint16_t port) { currentPort = port; portOpened = false; }
void closePort() {}
void setSpeed(std::uint16_t) {}
void sendChar(std::uint8_t) {}
void receiveChar(std::uint8_t& ch) { ch = 0; }
bool charWaiting() { return false; }
bool carrierPresent() { return true; }
void flushOutput() {}
void purgeOutput() {}
