#include "platform/pc/uart8250.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/ports.h"
#include "support/testhost.h"
#include "support/com1_line.h"

namespace {

constexpr std::uint16_t com1 = 0x3F8;
constexpr std::uint16_t com3 = 0x3E8;

// COM1 on a socket pair whose other end the test holds; the other ports
// have no line.
class Uart8250Test : public Com1LineTest {
protected:
    void SetUp() override {
        Com1LineTest::SetUp();
        disableInterrupts();    // the tests read the registers themselves
    }
    // What a boundary does: the lines are read and the models served.
    static void boundary() { platformIdlePoint(); }
};

TEST_F(Uart8250Test, ReceivesOneByteAtATimeTheNextAsSoonAsTheLastIsRead) {
    portIn(com1 + 5);       // first touch opens the line
    peerSends("abc");
    boundary();
    std::string got;
    while (portIn(com1 + 5) & uartLsrDataReady) got += char(portIn(com1));
    EXPECT_EQ(got, "abc");
    EXPECT_EQ(portIn(com1 + 5) & uartLsrDataReady, 0);
}

TEST_F(Uart8250Test, InterruptIdentificationByPriority) {
    portOut(com1 + 1, 0x0F);        // every cause enabled
    portIn(com1 + 6);               // modem deltas of the first touch read away
    portIn(com1 + 2);               // the transmit cause of enabling it read away
    EXPECT_EQ(portIn(com1 + 2), 0x01) << "nothing pending";

    peerSends("x");
    boundary();
    portOut(com1 + 1, 0x0F);        // transmit holding register empty again
    uart8250InjectLineStatus(0, 0x02);
    // Line status first, then received data, then transmit, each cleared
    // by what serves it.
    EXPECT_EQ(portIn(com1 + 2), 0x06);
    EXPECT_EQ(portIn(com1 + 5) & 0x02, 0x02) << "overrun reported once";
    EXPECT_EQ(portIn(com1 + 2), 0x04);
    EXPECT_EQ(portIn(com1), 'x');
    EXPECT_EQ(portIn(com1 + 2), 0x02);
    EXPECT_EQ(portIn(com1 + 2), 0x01) << "reading IIR served the transmit cause";

    peer_.hangUp();     // carrier goes: a modem status cause
    boundary();
    EXPECT_EQ(portIn(com1 + 2), 0x00);
    std::uint8_t msr = portIn(com1 + 6);
    EXPECT_EQ(msr & (uartMsrDcd | uartMsrDeltaDcd), uartMsrDeltaDcd);
    EXPECT_EQ(portIn(com1 + 2), 0x01);
}

TEST_F(Uart8250Test, Out2GatesTheInterruptLine) {
    portOut(com1 + 1, 0x01);
    peerSends("x");
    boundary();
    EXPECT_EQ(uart8250Requests(), 0) << "OUT2 low";
    portOut(com1 + 4, uartMcrOut2);
    EXPECT_EQ(uart8250Requests(), 1 << 4) << "COM1 drives IRQ 4";
    portOut(com3 + 1, 0x02);
    portOut(com3 + 4, uartMcrOut2);
    portIn(com1);
    EXPECT_EQ(uart8250Requests(), 1 << 4) << "COM3 shares IRQ 4";
    portOut(0x2F8 + 1, 0x02);
    portOut(0x2F8 + 4, uartMcrOut2);
    EXPECT_EQ(uart8250Requests(), (1 << 4) | (1 << 3)) << "COM2 on IRQ 3";
}

TEST_F(Uart8250Test, DivisorLatchAndLineControl) {
    portOut(com1 + 3, 0x80 | 0x1A);
    portOut(com1, 0x80);
    portOut(com1 + 1, 0x01);
    portOut(com1 + 3, 0x1A);
    EXPECT_EQ(portIn(com1 + 3), 0x1A);
    EXPECT_EQ(portIn(com1 + 1), 0x00) << "IER again once the latch is off";
    portOut(com1 + 3, 0x9A);
    EXPECT_EQ(portIn(com1) | (portIn(com1 + 1) << 8), 0x180);
}

TEST_F(Uart8250Test, TransmittedBytesReachTheLineUnchanged) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += char(b);
    for (char c : all) {
        ASSERT_TRUE(portIn(com1 + 5) & uartLsrThre);
        portOut(com1, static_cast<std::uint8_t>(c));
    }
    EXPECT_FALSE(portIn(com1 + 5) & uartLsrTemt) << "queued, not yet on the line";
    boundary();
    EXPECT_TRUE(portIn(com1 + 5) & uartLsrTemt);
    EXPECT_EQ(peerReceives(), all);
}

TEST_F(Uart8250Test, CarrierDropsOnlyAfterTheBytesBeforeItWereRead) {
    EXPECT_TRUE(portIn(com1 + 6) & uartMsrDcd);
    peerSends("hi");
    peer_.hangUp();
    boundary();
    EXPECT_TRUE(portIn(com1 + 6) & uartMsrDcd);
    EXPECT_EQ(portIn(com1), 'h');
    EXPECT_TRUE(portIn(com1 + 6) & uartMsrDcd) << "'i' still in the receive buffer";
    EXPECT_EQ(portIn(com1), 'i');
    EXPECT_FALSE(portIn(com1 + 6) & uartMsrDcd);
}

TEST_F(Uart8250Test, APortWithoutLineHasNoCarrierAndSwallowsOutput) {
    EXPECT_EQ(portIn(0x2F8 + 6) & 0xF0, 0);
    portOut(0x2F8, 'x');
    boundary();
    EXPECT_TRUE(portIn(0x2F8 + 5) & uartLsrTemt);
    EXPECT_EQ(portIn(0x2F8 + 5) & uartLsrDataReady, 0);
}

// The FIFO control of a 16550A: on, the identification says so in bits 6
// and 7, and a string output into the transmitter sends the bytes whole and
// in order, as one write after another would; off, it is an 8250 again.
TEST_F(Uart8250Test, FifoControlAndStringOutputToTheTransmitter) {
    portOut(com1 + 1, 0x00);
    EXPECT_EQ(portIn(com1 + 2), 0x01) << "no FIFO before it is turned on";
    portOut(com1 + 2, 0x01);
    EXPECT_EQ(portIn(com1 + 2), 0xC1);
    portOut(com1 + 1, 0x02);
    EXPECT_EQ(portIn(com1 + 2), 0xC2) << "the transmitter is empty";

    std::string sent;
    for (int i = 0; i < 40; ++i) sent += static_cast<char>('a' + i % 26);
    portOutBlock(com1, reinterpret_cast<const std::uint8_t*>(sent.data()), 16);
    EXPECT_EQ(portIn(com1 + 2), 0xC2) << "room for more at once";
    for (std::size_t i = 16; i < sent.size(); ++i) portOut(com1, static_cast<std::uint8_t>(sent[i]));
    boundary();
    EXPECT_EQ(peerReceives(), sent);

    portOut(com1 + 2, 0x00);
    portOut(com1 + 1, 0x00);
    EXPECT_EQ(portIn(com1 + 2), 0x01);
}

}  // namespace
