/*
 * Drives the interrupt-driven serial code against a simulated COM1 whose other end the test holds,
 * and checks both the UART's registers and the bytes that cross the line. Bytes and interrupts
 * move when the platform gets an idle turn, so a test sends, settles and only then looks. A port
 * is opened first and given its speed and frame after that, because a closed port ignores both
 * settings and data. Port numbers count from 1 while uartPort counts from 0, so COM1's state is in
 * uartPort[0]. The last test goes through the port layer instead of calling the driver directly.
 */
#include "kit/comm/uart.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "kit/comm/port.h"
#include "platform/ports.h"
#include "support/testhost.h"
#include "support/com1_line.h"

namespace {

// Base address; the tests reach the registers by offset: 0 data, 1 interrupt enable (IER), 3 line
// control (LCR), 4 modem control (MCR).
constexpr std::uint16_t com1 = 0x3F8;
constexpr std::uint16_t com3 = 0x3E8;
// Mask register of the first interrupt controller. A set bit blocks its IRQ, so 0x10 clear means
// IRQ 4 gets through.
constexpr std::uint16_t picMask = 0x21;

// Does nothing; its address marks a vector, so a test can tell whether the old handler was put
// back.
void sentinelHandler() {}

// COM1 on a socket pair: the test holds the caller's end.
class UartTest : public Com1LineTest {
protected:
    void SetUp() override {
        Com1LineTest::SetUp();
        portInit();
    }
    // Several tests end with a port open. The ports are closed while the line still exists, before
    // the base fixture takes it down.
    void TearDown() override {
        uartCloseAll();
        peerHangsUp();
        Com1LineTest::TearDown();
    }

    // Lets the platform move bytes and deliver interrupts for a while.
    static void settle(int turns = 200) {
        for (int i = 0; i < turns; ++i) platformIdlePoint();
    }

    void callerSends(const std::string& bytes) { peerSends(bytes); }

    // Everything that has reached the caller so far.
    std::string callerReceives() { return peerReceives(); }

    // Speed and frame as the UART holds them.
    static std::uint16_t divisorOf(std::uint16_t base) {
        std::uint8_t lcr = portIn(base + 3);
        // With bit 7 of LCR set, offsets 0 and 1 are the divisor latch instead of data and IER.
        // The old LCR must go back afterwards, or later reads of those registers would see the
        // divisor. For 2304 the low byte is 0 and the high byte 9.
        portOut(base + 3, lcr | 0x80);
        std::uint16_t divisor = portIn(base) | (portIn(base + 1) << 8);
        portOut(base + 3, lcr);
        return divisor;
    }

    // A failed ASSERT here leaves only this helper, not the test that called it.
    void openCom1() {
        ASSERT_TRUE(uartOpen(1, inBufferSize, outBufferSize));
        uartSetLine(1, 2400, 8, 'N', 1);
    }

};

TEST_F(UartTest, SpeedsProgramTheDivisorOfTheClampedSpeed) {
    struct Case {
        std::int32_t bps;
        std::uint16_t divisor;
    };
    // The divisor is 115200 / bps with the fraction dropped: 110 gives 1047. Speeds are held
    // between 50 and 115200, so 0 and -9600 get the 2304 of 50, and 230400 gets 1.
    const Case cases[] = {{0, 2304}, {-9600, 2304}, {50, 2304}, {110, 1047}, {300, 384},
                          {2400, 48}, {9600, 12}, {19200, 6}, {38400, 3}, {57600, 2},
                          {115200, 1}, {230400, 1}};
    ASSERT_TRUE(uartOpen(1, inBufferSize, outBufferSize));
    for (const Case& c : cases) {
        EXPECT_EQ(uartDivisor(c.bps), c.divisor) << c.bps;
        uartSetLine(1, c.bps, 8, 'N', 1);
        EXPECT_EQ(divisorOf(com1), c.divisor) << c.bps;
        EXPECT_EQ(portIn(com1 + 3), 0x03) << "8N1, divisor latch off";
        EXPECT_EQ(portIn(com1 + 4) & 0x0B, 0x0B) << "DTR, RTS, OUT2";
    }
}

TEST_F(UartTest, FrameBitsFromDataParityAndStopBits) {
    struct Case {
        std::uint8_t dataBits;
        char parity;
        std::uint8_t stopBits;
        std::uint8_t lcr;
    };
    // Data bits less 5 are in bits 0 and 1, a second stop bit adds 0x04, and parity sits in bits 3
    // to 5. 7E1 is 0x02 + 0x18 = 0x1A, and two stop bits make it 0x1E. Parity letters work in
    // either case; values out of range fall back to 8N1.
    const Case cases[] = {{8, 'N', 1, 0x03}, {7, 'E', 1, 0x1A}, {7, 'e', 2, 0x1E},
                          {5, 'O', 1, 0x08}, {6, 'M', 1, 0x29}, {8, 'S', 2, 0x3F},
                          {9, 'X', 3, 0x03}, {4, 'N', 1, 0x03}};
    ASSERT_TRUE(uartOpen(1, inBufferSize, outBufferSize));
    for (const Case& c : cases) {
        uartSetLine(1, 9600, c.dataBits, c.parity, c.stopBits);
        EXPECT_EQ(portIn(com1 + 3), c.lcr) << int(c.dataBits) << c.parity << int(c.stopBits);
    }
}

TEST_F(UartTest, ByteBeyondAFullReceiveRingIsLostAndTheRestComeBackInOrder) {
    openCom1();
    std::string sent;
    // i * 7 alone repeats every 256 bytes; adding i / 256 makes each stretch differ, so swapped or
    // repeated stretches would show.
    for (int i = 0; i < inBufferSize; ++i) sent += static_cast<char>(i * 7 + i / 256);
    callerSends(sent + "X");
    // More turns than usual, since a whole ring and one byte must come in.
    settle(5000);

    EXPECT_EQ(uartInputFree(1), 0);
    EXPECT_TRUE(uartPort[0].portStatus & inFull);
    EXPECT_TRUE(charWaiting()) << "a full ring holds bytes";

    std::string got;
    for (int i = 0; i < inBufferSize; ++i) got += static_cast<char>(uartRead(1));
    EXPECT_EQ(got, sent);
    EXPECT_TRUE(uartPort[0].portStatus & inEmpty);
    EXPECT_EQ(uartInputFree(1), inBufferSize);

    // The X was taken from the UART and dropped: what comes next is new.
    settle();
    // If the X had been left waiting in the UART, it would have moved into the ring now that there
    // is room.
    EXPECT_EQ(uartInputFree(1), inBufferSize);
    callerSends("Y");
    settle();
    EXPECT_EQ(uartInputFree(1), inBufferSize - 1);
    EXPECT_EQ(uartRead(1), 'Y');
    EXPECT_EQ(uartRead(1), 0) << "empty ring gives 0 at once";
}

TEST_F(UartTest, OutputReachesTheCallerWholeThroughTheSmallRing) {
    openCom1();
    std::string text;
    // More than three rings long, so uartSend must wait for room rather than drop bytes.
    for (int i = 0; i < 3 * outBufferSize + 17; ++i) text += static_cast<char>(i);
    for (unsigned char ch : text) uartSend(1, ch);
    uartWaitSent(1);
    EXPECT_TRUE(uartPort[0].portStatus & outEmpty);
    EXPECT_EQ(portIn(com1 + 1) & 0x02, 0) << "transmit interrupt off once drained";
    // An empty ring means the UART has the last bytes; these turns carry them over to the caller.
    settle();
    EXPECT_EQ(callerReceives(), text);
}

// A run several rings long, handed over a ring-full at a time; a closed
// port takes nothing.
TEST_F(UartTest, BlockReachesTheCallerWholeThroughTheSmallRing) {
    std::string text;
    for (int i = 0; i < 5 * outBufferSize + 3; ++i) text += static_cast<char>(i * 3);
    // The block offered to the closed port must be dropped, not kept: after the open below the
    // caller gets the text exactly once.
    uartSendBlock(1, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    settle();
    EXPECT_EQ(callerReceives(), "") << "COM1 not open yet";

    openCom1();
    uartSendBlock(1, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    // A single byte after the block shows that both ways of sending keep one order.
    uartSend(1, '!');
    uartWaitSent(1);
    EXPECT_TRUE(uartPort[0].portStatus & outEmpty);
    EXPECT_EQ(portIn(com1 + 1) & 0x02, 0) << "transmit interrupt off once drained";
    settle();
    EXPECT_EQ(callerReceives(), text + "!");
}

TEST_F(UartTest, PurgeEmptiesTheRingsItNames) {
    openCom1();
    callerSends("abc");
    settle();
    ASSERT_EQ(uartInputFree(1), inBufferSize - 3);
    // O names only the output ring, so the three received bytes stay. An unknown letter does
    // nothing, and b, in either case, empties both rings.
    uartPurge(1, 'O');
    EXPECT_EQ(uartInputFree(1), inBufferSize - 3);
    uartPurge(1, 'x');
    EXPECT_EQ(uartInputFree(1), inBufferSize - 3);
    uartPurge(1, 'b');
    EXPECT_EQ(uartInputFree(1), inBufferSize);
    EXPECT_EQ(uartPort[0].portStatus, inEmpty | outEmpty);
    EXPECT_EQ(uartRead(1), 0);
}

TEST_F(UartTest, CloseLeavesTheModemLinesUpAndTheIrqUnmasked) {
    // Vector 0x0C belongs to IRQ 4 (8 + 4). The marker must be in place before the open, which
    // saves what it finds there.
    setIntVec(0x0C, sentinelHandler);
    std::uint8_t ier = portIn(com1 + 1);
    openCom1();
    EXPECT_EQ(getIntVec(0x0C), uartInterrupt);
    EXPECT_EQ(portIn(picMask) & 0x10, 0);
    // Received data (0x01), line status (0x04) and modem status (0x08) interrupts are on; the
    // transmit bit 0x02 is left out of the check.
    EXPECT_EQ(portIn(com1 + 1) & 0x0D, 0x0D);

    uartClose(1);
    EXPECT_FALSE(uartPort[0].isOpen);
    EXPECT_EQ(uartPort[0].inRing, nullptr);
    EXPECT_EQ(getIntVec(0x0C), sentinelHandler);
    EXPECT_EQ(portIn(picMask) & 0x10, 0) << "IRQ 4 stays unmasked";
    EXPECT_EQ(portIn(com1 + 4) & 0x0B, 0x0B) << "DTR, RTS and OUT2 stay up";
    EXPECT_EQ(portIn(com1 + 1), ier) << "IER as it was before the open";
}

TEST_F(UartTest, Com1AndCom3ShareIrq4AndItsSavedVector) {
    setIntVec(0x0C, sentinelHandler);
    ASSERT_TRUE(uartOpen(3, inBufferSize, outBufferSize));
    ASSERT_TRUE(uartOpen(1, inBufferSize, outBufferSize));
    // The second open finds uartInterrupt already in the vector. Saving again would overwrite the
    // marker, and the last close would then put back the driver's own handler.
    EXPECT_EQ(savedVector[4], sentinelHandler) << "saved once, by the first open";
    EXPECT_EQ(getIntVec(0x0C), uartInterrupt);
    EXPECT_EQ(getIntVec(0x0B), nullptr) << "IRQ 3 untouched";

    uartClose(3);
    EXPECT_EQ(getIntVec(0x0C), uartInterrupt) << "COM1 still needs the handler";
    uartSetLine(1, 2400, 8, 'N', 1);
    callerSends("k");
    settle();
    EXPECT_EQ(uartRead(1), 'k');

    // Now no open port uses IRQ 4, so the old vector returns.
    uartClose(1);
    EXPECT_EQ(getIntVec(0x0C), sentinelHandler);
    EXPECT_EQ(portIn(picMask) & 0x10, 0);
}

TEST_F(UartTest, ReopenWithoutSetLineKeepsTheLineAndHandsOutNoStaleBytes) {
    ASSERT_TRUE(uartOpen(1, inBufferSize, outBufferSize));
    uartSetLine(1, 2400, 7, 'E', 1);
    callerSends("old");
    settle();
    ASSERT_EQ(uartInputFree(1), inBufferSize - 3);
    uartSend(1, 'Z');
    // The ring must be empty before the close; from there Z is in the UART's hands and no longer
    // depends on the open port.
    uartWaitSent(1);
    uartClose(1);
    settle();
    EXPECT_EQ(callerReceives(), "Z") << "a byte handed to the UART still goes out";

    ASSERT_TRUE(uartOpen(1, inBufferSize, outBufferSize));
    EXPECT_EQ(getIntVec(0x0C), uartInterrupt);
    EXPECT_EQ(portIn(picMask) & 0x10, 0);
    // No uartSetLine since the reopen: 48 and 0x1A (2400, 7E1) are still those of the first open.
    EXPECT_EQ(divisorOf(com1), 48);
    EXPECT_EQ(portIn(com1 + 3), 0x1A);
    EXPECT_EQ(uartInputFree(1), inBufferSize);
    EXPECT_EQ(uartRead(1), 0);
    EXPECT_EQ(uartPort[0].portStatus, inEmpty | outEmpty);

    callerSends("new");
    settle();
    std::string got;
    while (uartInputFree(1) < inBufferSize) got += static_cast<char>(uartRead(1));
    EXPECT_EQ(got, "new");
    for (char ch : std::string("sent")) uartSend(1, ch);
    uartWaitSent(1);
    settle();
    // The Z is not repeated: each call gives only what has come since the one before.
    EXPECT_EQ(callerReceives(), "sent");
}

TEST_F(UartTest, PortsOutOfRangeOrClosedAreLeftAlone) {
    // 0 and 5 lie just outside the valid port numbers; they must be refused before they are used
    // as an index.
    for (std::uint16_t port : {0, 5, 100}) {
        EXPECT_FALSE(uartOpen(port, inBufferSize, outBufferSize)) << port;
        EXPECT_FALSE(uartCarrier(port)) << port;
    }
    // Kept to show that the calls on the closed port below write neither register.
    std::uint8_t ier = portIn(com3 + 1), mcr = portIn(com3 + 4);
    uartSend(3, 'a');
    uartSetLine(3, 9600, 8, 'N', 1);
    uartPurge(3, 'B');
    uartWaitSent(3);
    uartClose(3);
    EXPECT_EQ(uartRead(3), 0);
    // A free count of 0 therefore means either a closed port or a full ring.
    EXPECT_EQ(uartInputFree(3), 0);
    EXPECT_EQ(portIn(com3 + 1), ier);
    EXPECT_EQ(portIn(com3 + 4), mcr);

    ASSERT_TRUE(uartOpen(3, inBufferSize, outBufferSize));
    EXPECT_FALSE(uartOpen(3, inBufferSize, outBufferSize)) << "already open";
    EXPECT_FALSE(uartOpen(1, 0, outBufferSize)) << "a ring of no bytes";
}

TEST_F(UartTest, CarrierFollowsTheLine) {
    EXPECT_TRUE(uartCarrier(1)) << "read from the UART, open or not";
    EXPECT_FALSE(uartCarrier(2)) << "a port without a line";
    openCom1();
    callerSends("bye");
    // The hang-up follows the bytes before any turn is given, so the driver has to deliver data
    // from a line that is already gone.
    peerHangsUp();
    settle();
    // The bytes before the hang-up are there to be read.
    std::string got;
    // The limit of 1000 turns lets the test fail instead of hanging if a byte is lost.
    for (int i = 0; i < 1000 && got.size() < 3; ++i) {
        if (uartInputFree(1) < inBufferSize) got += static_cast<char>(uartRead(1));
        platformIdlePoint();
    }
    EXPECT_EQ(got, "bye");
    settle();
    EXPECT_FALSE(uartCarrier(1));
}

// The port layer over this back end.
TEST_F(UartTest, PortLayerClosesEveryPortBeforeItOpens) {
    selectInternalDriver();
    // Opened behind the port layer's back, so openPort can't know of it as its current port and
    // must close all ports to shut it.
    ASSERT_TRUE(uartOpen(3, inBufferSize, outBufferSize));
    openPort(1);
    EXPECT_TRUE(portOpened);
    EXPECT_FALSE(uartPort[2].isOpen);
    setSpeed(2400);
    EXPECT_EQ(divisorOf(com1), 48);
    EXPECT_EQ(portIn(com1 + 3), 0x03);

    // Starts as 9 so that the 0 proves receiveChar stores a value even when nothing has come.
    std::uint8_t ch = 9;
    EXPECT_FALSE(charWaiting());
    receiveChar(ch);
    EXPECT_EQ(ch, 0);
    callerSends(std::string(1, '\0'));
    settle();
    EXPECT_TRUE(charWaiting()) << "a received 0 is told apart by charWaiting";
    ch = 9;
    receiveChar(ch);
    EXPECT_EQ(ch, 0);
    EXPECT_FALSE(charWaiting());

    openPort(1);    // the same port again, as after the DOS shell
    EXPECT_TRUE(portOpened);
    // The speed survives the reopen without another setSpeed.
    EXPECT_EQ(divisorOf(com1), 48);
    for (char c : std::string("hi\xFF")) sendChar(c);
    flushOutput();
    settle();
    EXPECT_EQ(callerReceives(), "hi\xFF");
    EXPECT_TRUE(carrierPresent());

    // The failed open still closes COM1. The layer's later calls then do nothing, and the x
    // reaches no one.
    openPort(5);
    EXPECT_FALSE(portOpened);
    EXPECT_FALSE(uartPort[0].isOpen);
    EXPECT_FALSE(carrierPresent());
    EXPECT_FALSE(charWaiting());
    sendChar('x');
    flushOutput();
    settle();
    EXPECT_EQ(callerReceives(), "");
}

} // namespace
