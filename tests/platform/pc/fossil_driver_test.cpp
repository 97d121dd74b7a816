#include "platform/pc/fossil_driver.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/host/hooks.h"
#include "platform/pc/memory.h"
#include "platform/ports.h"
#include "support/com1_line.h"

namespace {

Registers call(std::uint8_t function, std::uint16_t port = 0, std::uint8_t al = 0) {
    Registers r;
    r.setAh(function);
    r.setAl(al);
    r.dx = port;
    intr(0x14, r);
    return r;
}

// A block transfer (18h, 19h) of count bytes at segment:offset.
Registers blockCall(std::uint8_t function, std::uint16_t segment, std::uint16_t offset,
                    std::uint16_t count, std::uint16_t port = 0) {
    Registers r;
    r.setAh(function);
    r.cx = count;
    r.es = segment;
    r.di = offset;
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
            EXPECT_EQ(r.bl(), 0x19) << "the highest function: write block";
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
    EXPECT_EQ(ready.ax, 0x6188);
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

// More than the transmit queue holds, offered in one write block after
// another: each takes what fits and says how much in AX; what it took goes
// out whole and in order, from the offset named in DI.
TEST_F(FossilDriverTest, WriteBlockTakesWhatFitsAndLosesNothing) {
    call(0x04);
    static std::uint8_t buffer[65535];
    for (std::size_t i = 0; i < sizeof buffer; ++i) buffer[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    std::uint16_t segment = memorySegmentOf(buffer, sizeof buffer);
    std::uint16_t offset = 5;     // the first bytes are not part of it
    std::size_t sent = 0, total = 60000, calls = 0;
    while (sent < total && calls < 100) {
        auto rest = static_cast<std::uint16_t>(total - sent);
        Registers r = blockCall(0x19, segment, static_cast<std::uint16_t>(offset + sent), rest);
        EXPECT_LE(r.ax, rest);
        EXPECT_EQ(r.es, segment) << "ES:DI are left as they were";
        EXPECT_EQ(r.di, offset + sent);
        sent += r.ax;
        ++calls;
    }
    EXPECT_EQ(sent, total);
    EXPECT_GT(calls, 1u) << "a queue-full at most per call";
    call(0x08);
    EXPECT_EQ(peerReceives(), std::string(reinterpret_cast<char*>(buffer) + offset, total));
}

TEST_F(FossilDriverTest, ReadBlockGivesWhatHasArrivedUpToCx) {
    call(0x04);
    static std::uint8_t buffer[16];
    std::uint16_t segment = memorySegmentOf(buffer, sizeof buffer);
    peerSends("hello");
    EXPECT_EQ(call(0x03).ah() & 0x01, 0x01);
    Registers first = blockCall(0x18, segment, 2, 3);
    EXPECT_EQ(first.ax, 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer) + 2, 3), "hel");
    Registers rest = blockCall(0x18, segment, 0, 10);
    EXPECT_EQ(rest.ax, 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 2), "lo");
    EXPECT_EQ(call(0x03).ah() & 0x01, 0) << "nothing left to read";
    EXPECT_EQ(blockCall(0x18, segment, 0, 10).ax, 0) << "no wait";
}

// A function that reads the receive queue looks at the line itself: a byte
// that has just reached the line is there for it without a status first.
TEST_F(FossilDriverTest, ReadFunctionsSeeWhatJustReachedTheLine) {
    call(0x04);
    static std::uint8_t buffer[4];
    std::uint16_t segment = memorySegmentOf(buffer, sizeof buffer);
    struct Case {
        const char* what;
        char byte;
        std::uint16_t (*read)(std::uint16_t segment);
    } cases[] = {
        {"peek ahead (0Ch)", 'p', [](std::uint16_t) { return call(0x0C).ax; }},
        {"receive with wait (02h)", 'r', [](std::uint16_t) { return call(0x02).ax; }},
        {"read block (18h)", 'b', [](std::uint16_t seg) {
             return blockCall(0x18, seg, 0, sizeof buffer).ax == 1 ? std::uint16_t{buffer[0]} : std::uint16_t{0};
         }},
    };
    for (const Case& c : cases) {
        peerSends(std::string(1, c.byte));
        EXPECT_EQ(c.read(segment), c.byte) << c.what;
        call(0x0A);     // what a peek left behind
    }
}

// A buffer the driver cannot reach moves nothing.
TEST_F(FossilDriverTest, BlockOutsideMemoryOrPortMovesNothing) {
    call(0x04);
    static std::uint8_t buffer[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    std::uint16_t segment = memorySegmentOf(buffer, sizeof buffer);
    peerSends("in");
    struct Case {
        const char* what;
        std::uint8_t function;
        std::uint16_t segment, offset, count;
    } cases[] = {
        {"write past the block's end", 0x19, segment, 4, 5},
        {"write from an unknown segment", 0x19, 0x0040, 0, 4},
        {"write nothing", 0x19, segment, 0, 0},
        {"read into an unknown segment", 0x18, 0x0040, 0, 4},
        {"read past the block's end", 0x18, segment, 7, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(blockCall(c.function, c.segment, c.offset, c.count).ax, 0) << c.what;
    call(0x08);
    EXPECT_EQ(peerReceives(), "");
    EXPECT_EQ(call(0x03).ah() & 0x01, 0x01) << "the received bytes are still there";
}

// The way out of a crash gives the terminals and descriptors back and
// leaves what is queued for the caller where it is: it must not wait on a
// caller who takes nothing. Only the orderly end hands the queue on.
TEST_F(FossilDriverTest, RestoreLeavesQueuedOutputAndOnlyTheOrderlyEndFlushesIt) {
    call(0x04);
    call(0x01, 0, 'x');
    ASSERT_EQ(call(0x03).ah() & 0x40, 0) << "the byte is still queued";

    hostRunRestoreHooks();
    EXPECT_EQ(call(0x03).ah() & 0x40, 0) << "restoring does not flush";
    EXPECT_EQ(peerReceives(), "");

    hostRunResumeHooks();
    hostRunFlushHooks();
    EXPECT_EQ(peerReceives(), "x");
    EXPECT_EQ(call(0x03).ah() & 0x40, 0x40);
}

}  // namespace
