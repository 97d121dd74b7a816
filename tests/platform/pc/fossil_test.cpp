/*
 * Drives the FOSSIL driver through interrupt 14h as a program would: registers go in, the
 * interrupt runs, and the returned registers are held against what the other end of the socket
 * pair sent or received. A test that moves bytes calls function 04h on port 0 first, then writes,
 * flushes and reads on that same line, so the order of calls within it matters.
 */
#include "platform/pc/fossil.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/ports.h"
#include "support/com1_line.h"

namespace {

// AH and AL are set apart but share AX, so call(0x01, 0, 'x') raises the interrupt with AX =
// 0x0178 and DX = 0.
Registers call(std::uint8_t function, std::uint16_t port = 0, std::uint8_t al = 0) {
    Registers r;
    r.setAh(function);
    r.setAl(al);
    r.dx = port;
    intr(0x14, r);
    return r;
}

// COM1 on a socket pair, COM2 without a line.
using FossilDriverTest = Com1LineTest;

TEST_F(FossilDriverTest, SignatureOnlyForAPortWithALine) {
    struct Case {
        std::uint16_t port;
        bool answers;
    };
    for (Case c : {Case{0, true}, Case{1, false}, Case{4, false}, Case{0xFF, false}}) {
        Registers r = call(0x04, c.port);
        EXPECT_EQ(r.ax == fossilDriverSignature, c.answers) << c.port;
        if (c.answers) {
            EXPECT_EQ(r.bh(), 5) << "revision";
        }
    }
}

TEST_F(FossilDriverTest, StatusBits) {
    Registers none = call(0x03, 1);
    EXPECT_EQ(none.ax, 0x6008) << "no line: room, empty, bit 3, no carrier";

    call(0x04);
    EXPECT_EQ(call(0x03).ax, 0x6088) << "carrier, nothing received, output empty";
    call(0x01, 0, 'x');
    call(0x08);
    EXPECT_EQ(peerReceives(), "x");
    peerSends("y");
    Registers ready = call(0x03);
    // 0x6088 plus 0x0100: the low bit of AH says a byte waits.
    EXPECT_EQ(ready.ax, 0x6188);
    // Peeking leaves the byte queued, so the receive below still gets it and the next peek finds
    // nothing, 0xFFFF.
    Registers peek = call(0x0C);
    EXPECT_EQ(peek.ax, 'y');
    Registers got = call(0x02);
    EXPECT_EQ(got.ax, 'y');
    EXPECT_EQ(call(0x0C).ax, 0xFFFF);
}

TEST_F(FossilDriverTest, EveryByteGoesOutAndComesInUnchanged) {
    call(0x04);
    std::string all;
    for (int b = 0; b < 256; ++b) all += char(b);
    for (char c : all) call(0x01, 0, static_cast<std::uint8_t>(c));
    call(0x08);
    EXPECT_EQ(peerReceives(), all);
    peerSends(all);
    std::string back;
    while (call(0x03).ah() & 0x01) back += char(call(0x02).al());
    EXPECT_EQ(back, all);
}

TEST_F(FossilDriverTest, CarrierHoldsUntilTheBytesBeforeTheHangUpAreRead) {
    call(0x04);
    peerSends("ok");
    peerHangsUp();
    EXPECT_TRUE(call(0x03).al() & 0x80);
    // Takes 'o' and leaves 'k', which still holds the carrier up.
    call(0x02);
    EXPECT_TRUE(call(0x03).al() & 0x80);
    EXPECT_EQ(call(0x02).al(), 'k');
    EXPECT_FALSE(call(0x03).al() & 0x80);
    EXPECT_EQ(call(0x02).ax, 0x8000) << "receive with wait gives up without carrier";
}

TEST_F(FossilDriverTest, PurgeInputAndTransmitWithoutWait) {
    call(0x04);
    EXPECT_EQ(call(0x0B, 0, 'a').ax, 1);
    call(0x09);
    EXPECT_EQ(call(0x03).ah() & 0x40, 0x40) << "transmit queue empty";
    peerSends("zz");
    call(0x03);
    call(0x0A);
    EXPECT_EQ(call(0x03).ah() & 0x01, 0) << "receive queue discarded";
}

}  // namespace
