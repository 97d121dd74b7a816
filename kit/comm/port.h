// The port layer: every byte exchanged with the caller passes here, to the
// FOSSIL driver or to the kit's own UART driver.
#pragma once

#include <cstddef>
#include <cstdint>

enum class CommDriver : std::uint8_t { fossilDriver = 0, internalDriver = 1 };

extern CommDriver commDriver;
extern std::uint16_t currentPort;
extern bool portOpened;
constexpr std::uint16_t inBufferSize = 2048;
constexpr std::uint16_t outBufferSize = 256;

void portInit();
void selectFossil();
void selectInternalDriver();
void openPort(std::uint16_t port);
void closePort();
void setSpeed(std::uint16_t bps);
void sendChar(std::uint8_t ch);
// A run of bytes, in order, as sendChar would send them one by one, handed
// over in blocks: write blocks to the FOSSIL, ring-fulls to the UART driver.
void sendBlock(const std::uint8_t* data, std::size_t length);
void receiveChar(std::uint8_t& ch);
// The next byte from the caller if one is waiting, asked and taken in one
// call to the back end; false (and ch 0) when none is.
bool takeChar(std::uint8_t& ch);
bool charWaiting();
bool carrierPresent();
void flushOutput();
void purgeOutput();
