#include "platform/pc/pic8259.h"

namespace {
constexpr std::uint8_t powerOnMask = 0xB8;  // IRQ 3, 4, 5 and 7 masked

std::uint8_t mask = powerOnMask;
std::uint8_t inService = 0;
std::uint8_t lastRequests = 0;
bool readInService = false;     // OCW3 chooses what a read of 20h gives
}  // namespace

void pic8259Reset() {
    mask = powerOnMask;
    inService = 0;
    lastRequests = 0;
    readInService = false;
}

std::uint8_t pic8259Read(std::uint16_t port) {
    if (port == picMaskPort) return mask;
    return readInService ? inService : lastRequests;
}

void pic8259Write(std::uint16_t port, std::uint8_t value) {
    if (port == picMaskPort) {
        mask = value;
        return;
    }
    if (value == picEndOfInterrupt) {
        // Non-specific: the highest-priority level in service ends.
        for (int irq = 0; irq < 8; ++irq) {
            if (inService & (1u << irq)) {
                inService &= static_cast<std::uint8_t>(~(1u << irq));
                break;
            }
        }
    } else if ((value & 0xF8) == 0x60) {
        inService &= static_cast<std::uint8_t>(~(1u << (value & 7)));   // specific end of interrupt
    } else if ((value & 0x18) == 0x08 && (value & 0x02)) {
        readInService = value & 0x01;   // OCW3: read IRR (0Ah) or ISR (0Bh)
    }
}

int pic8259NextIrq(std::uint8_t requests) {
    lastRequests = requests;
    for (int irq = 0; irq < 8; ++irq) {
        std::uint8_t bit = static_cast<std::uint8_t>(1u << irq);
        if (inService & bit) return -1;     // this level and all below it wait
        if ((requests & bit) && !(mask & bit)) return irq;
    }
    return -1;
}

void pic8259Acknowledge(int irq) {
    if (irq >= 0 && irq < 8) inService |= static_cast<std::uint8_t>(1u << irq);
}

std::uint8_t pic8259Mask() { return mask; }
std::uint8_t pic8259InService() { return inService; }
