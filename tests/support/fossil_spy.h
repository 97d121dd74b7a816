// What a call to the FOSSIL has handed over for the caller, read once the
// driver has answered: AL of a transmit (01h, 0Bh when taken), or the
// bytes a write block (19h) took from ES:DI, as many as AX says.
#pragma once

#include <string>

#include "platform/registers.h"
#include "platform/pc/memory.h"

inline std::string fossilBytesTaken(const Registers& before, const Registers& after) {
    switch (before.ah()) {
    case 0x01: return std::string(1, static_cast<char>(before.al()));
    case 0x0B: return after.ax == 1 ? std::string(1, static_cast<char>(before.al())) : std::string();
    case 0x19:
        if (const std::uint8_t* bytes = memoryAt(before.es, before.di, after.ax))
            return std::string(reinterpret_cast<const char*>(bytes), after.ax);
        return {};
    default: return {};
    }
}
