// Interrupts at platform boundaries: the 8259's mask and end of interrupt,
// the flag, and handlers run one interrupt at a time.
#include <gtest/gtest.h>

#include <string>

#include "platform/pc/pic8259.h"
#include "platform/ports.h"
#include "support/com1_line.h"

namespace {

constexpr std::uint16_t com1 = 0x3F8;

int interrupts = 0;
int bytesTaken = 0;
bool flagInsideHandler = true;
bool sendEoi = true;

// One received byte per interrupt, like a handler that does not loop.
void oneByteHandler() {
    ++interrupts;
    flagInsideHandler = interruptsEnabled();
    if (portIn(com1 + 5) & 0x01) {
        portIn(com1);
        ++bytesTaken;
    }
    if (sendEoi) portOut(0x20, 0x20);
}

class InterruptDeliveryTest : public Com1LineTest {
protected:
    void SetUp() override {
        Com1LineTest::SetUp();
        interrupts = bytesTaken = 0;
        flagInsideHandler = true;
        sendEoi = true;
    }
    // COM1 raising IRQ 4 for received data, the handler on vector 0Ch.
    void armCom1(bool unmask = true) {
        disableInterrupts();
        setIntVec(0x0C, oneByteHandler);
        portOut(com1 + 1, 0x01);
        portOut(com1 + 4, 0x0B);
        if (unmask) portOut(0x21, portIn(0x21) & ~0x10);
    }
};

TEST_F(InterruptDeliveryTest, EachByteIsItsOwnInterruptWithTheFlagClearedMeanwhile) {
    armCom1();
    peerSends("hello");
    platformIdlePoint();
    EXPECT_EQ(interrupts, 0) << "flag clear: nothing delivered";
    enableInterrupts();
    EXPECT_EQ(bytesTaken, 5);
    EXPECT_EQ(interrupts, 5);
    EXPECT_FALSE(flagInsideHandler);
    EXPECT_TRUE(interruptsEnabled());
}

TEST_F(InterruptDeliveryTest, MaskedOrUnacknowledgedIrqWaits) {
    armCom1(false);
    peerSends("ab");
    enableInterrupts();
    platformIdlePoint();
    EXPECT_EQ(interrupts, 0) << "IRQ 4 masked after power-on";

    sendEoi = false;
    portOut(0x21, portIn(0x21) & ~0x10);
    EXPECT_EQ(interrupts, 1);
    platformIdlePoint();
    EXPECT_EQ(interrupts, 1) << "in service until the end of interrupt";
    EXPECT_EQ(pic8259InService(), 0x10);
    sendEoi = true;
    portOut(0x20, 0x20);
    EXPECT_EQ(interrupts, 2);
    EXPECT_EQ(bytesTaken, 2);
}

TEST_F(InterruptDeliveryTest, HigherPriorityIrqFirstAndLowerOnesWaitWhileItIsInService) {
    pic8259Write(0x21, 0x00);
    EXPECT_EQ(pic8259NextIrq(0x18), 3);
    pic8259Acknowledge(3);
    EXPECT_EQ(pic8259NextIrq(0x10), -1) << "IRQ 4 waits for IRQ 3's end";
    pic8259Acknowledge(1);      // a nested one of higher priority
    pic8259Write(0x20, 0x20);   // ends IRQ 1, the highest in service
    EXPECT_EQ(pic8259InService(), 0x08);
    pic8259Write(0x20, 0x63);   // specific end of IRQ 3
    EXPECT_EQ(pic8259NextIrq(0x10), 4);
    pic8259Write(0x21, 0x10);
    EXPECT_EQ(pic8259NextIrq(0x10), -1);
    EXPECT_EQ(pic8259Read(0x21), 0x10);
}

std::uint16_t seenAx = 0;
void answeringHandler() {
    Registers& r = interruptRegisters();
    seenAx = r.ax;
    r.ax = 0xBEEF;
    flagInsideHandler = interruptsEnabled();
}

TEST_F(InterruptDeliveryTest, SoftwareInterruptsReachTheHandlerWithTheRegisterRecord) {
    InterruptHandler resident = getIntVec(0x14);
    EXPECT_NE(resident, nullptr) << "the FOSSIL driver is resident";
    setIntVec(0x60, answeringHandler);
    Registers r;
    r.ax = 0x1234;
    intr(0x60, r);
    EXPECT_EQ(seenAx, 0x1234);
    EXPECT_EQ(r.ax, 0xBEEF);
    EXPECT_FALSE(flagInsideHandler);
    EXPECT_TRUE(interruptsEnabled());
    Registers untouched;
    untouched.ax = 7;
    intr(0x61, untouched);      // empty vector: nothing answers
    EXPECT_EQ(untouched.ax, 7);
}

}  // namespace
