#include "kit/comm/fossil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kit/comm/port.h"
#include "platform/pc/memory.h"
#include "platform/ports.h"
#include "support/host_fixture.h"

namespace {

// A stand-in FOSSIL on interrupt 14h that records every call and answers
// status calls with what the test sets.
std::vector<Registers> calls;
std::uint16_t statusAnswer = 0;      // AX after function 03h
std::uint16_t activateAnswer = 0x1954;
std::uint8_t receiveAnswer = 0;
// The most a write block (19h) takes; -1 leaves AX as it came, as when
// nothing resident answers.
int blockRoom = 0;
std::string handedOver;     // the bytes of transmits (01h) and of the blocks taken

void recordingFossil() {
    Registers& regs = interruptRegisters();
    calls.push_back(regs);
    switch (regs.ah()) {
    case 0x01: handedOver += static_cast<char>(regs.al()); break;
    case 0x02: regs.ax = receiveAnswer; break;
    case 0x03: regs.ax = statusAnswer; break;
    case 0x04: regs.ax = activateAnswer; break;
    case 0x19:
        if (blockRoom >= 0) {
            regs.ax = std::min<std::uint16_t>(regs.cx, static_cast<std::uint16_t>(blockRoom));
            if (const std::uint8_t* bytes = memoryAt(regs.es, regs.di, regs.ax))
                handedOver.append(reinterpret_cast<const char*>(bytes), regs.ax);
        }
        break;
    default: break;
    }
}

std::vector<int> functions() {
    std::vector<int> f;
    for (const Registers& r : calls) f.push_back(r.ah());
    return f;
}

class FossilTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        portInit();
        calls.clear();
        statusAnswer = 0;
        activateAnswer = 0x1954;
        receiveAnswer = 0;
        blockRoom = 0;
        handedOver.clear();
        setIntVec(fossilInterrupt, recordingFossil);
    }
};

TEST_F(FossilTest, SpeedCodesWithEightNoneOne) {
    struct Case {
        std::uint16_t bps;
        std::uint8_t al;
    };
    const Case cases[] = {{300, 0x43},  {1200, 0x83},  {2400, 0xA3},  {4800, 0xC3},
                          {9600, 0xE3}, {19200, 0x03}, {38400, 0x03}, {57600, 0x03},
                          {0, 0x03},    {110, 0x03},   {14400, 0x03}};
    fossilPort = 2;
    for (const Case& c : cases) {
        calls.clear();
        fossilSetSpeed(c.bps);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].ah(), 0x00) << c.bps;
        EXPECT_EQ(calls[0].al(), c.al) << c.bps;
        EXPECT_EQ(calls[0].dx, 2) << c.bps;
    }
}

TEST_F(FossilTest, ReceiveAsksForDataOnlyWhenTheStatusShowsSome) {
    // Room and empty output, carrier, the bit that is always set: no data.
    statusAnswer = 0x6088;
    receiveAnswer = 'q';
    std::uint8_t ch = 77;
    EXPECT_FALSE(fossilReceive(ch));
    EXPECT_EQ(ch, 0);
    EXPECT_EQ(functions(), std::vector<int>{0x03});

    calls.clear();
    statusAnswer = 0x6188;
    EXPECT_TRUE(fossilReceive(ch));
    EXPECT_EQ(ch, 'q');
    EXPECT_EQ(functions(), (std::vector<int>{0x03, 0x02}));
}

TEST_F(FossilTest, StatusBitsForCarrierAndWaitingData) {
    struct Case {
        std::uint16_t ax;
        bool carrier, ready;
    };
    const Case cases[] = {{0x0008, false, false}, {0x0088, true, false}, {0x0108, false, true},
                          {0x6188, true, true},   {0xFE7F, false, false}, {0x0180, true, true}};
    for (const Case& c : cases) {
        statusAnswer = c.ax;
        EXPECT_EQ(fossilCarrier(), c.carrier) << std::hex << c.ax;
        EXPECT_EQ(fossilCharReady(), c.ready) << std::hex << c.ax;
    }
}

TEST_F(FossilTest, ActivationNeedsTheSignatureExactly) {
    struct Case {
        std::uint16_t ax;
        bool active;
    };
    const Case cases[] = {{0x1954, true},  {0x1955, false}, {0x0054, false},
                          {0x1900, false}, {0x5419, false}, {0x0400, false}};
    for (const Case& c : cases) {
        calls.clear();
        activateAnswer = c.ax;
        EXPECT_EQ(fossilActivate(), c.active) << std::hex << c.ax;
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].ah(), 0x04);
        EXPECT_EQ(calls[0].bx, 0);
    }
}

TEST_F(FossilTest, EveryCallNamesThePortInDx) {
    fossilPort = 3;
    std::uint8_t ch;
    fossilSend('x');
    fossilReceive(ch);
    fossilCarrier();
    fossilCharReady();
    fossilActivate();
    fossilDeactivate();
    fossilFlushOutput();
    fossilPurgeOutput();
    EXPECT_EQ(functions(), (std::vector<int>{0x01, 0x03, 0x03, 0x03, 0x04, 0x05, 0x08, 0x09}));
    for (const Registers& r : calls) EXPECT_EQ(r.dx, 3) << "function " << int(r.ah());
    EXPECT_EQ(calls[0].al(), 'x');
}

// The port layer over this back end.
TEST_F(FossilTest, OpenPortReleasesThePreviousPortFirst) {
    selectFossil();
    openPort(3);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].ah(), 0x05);
    EXPECT_EQ(calls[0].dx, 0) << "COM1 before any open";
    EXPECT_EQ(calls[1].ah(), 0x04);
    EXPECT_EQ(calls[1].dx, 2);
    EXPECT_TRUE(portOpened);
    EXPECT_EQ(currentPort, 3);

    calls.clear();
    activateAnswer = 0;
    openPort(1);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].ah(), 0x05);
    EXPECT_EQ(calls[0].dx, 2);
    EXPECT_EQ(calls[1].dx, 0);
    EXPECT_FALSE(portOpened);

    // Without a driver the layer goes on issuing its calls.
    calls.clear();
    statusAnswer = 0;
    std::uint8_t ch = 9;
    EXPECT_FALSE(charWaiting());
    receiveChar(ch);
    EXPECT_EQ(ch, 0);
    sendChar(0xFF);
    setSpeed(2400);
    flushOutput();
    purgeOutput();
    closePort();
    EXPECT_EQ(functions(), (std::vector<int>{0x03, 0x03, 0x01, 0x00, 0x08, 0x09, 0x05}));
    EXPECT_EQ(calls[2].al(), 0xFF);
    EXPECT_EQ(calls[3].al(), 0xA3);
    EXPECT_EQ(currentPort, 1) << "closePort keeps the port";
}

// A run goes to the driver in write blocks; when the driver takes less than
// a block, the next byte waits for room with a transmit, and the blocks go
// on from the byte after it. Nothing is lost, nothing is sent twice, and a
// driver that answers nothing does not hold the sender.
TEST_F(FossilTest, SendBlockHandsTheRunOverInBlocksAndWaitsOnlyWhenTheDriverIsFull) {
    std::string run;
    for (int i = 0; i < 3000; ++i) run += static_cast<char>(i % 253);
    struct Case {
        const char* what;
        int room;                  // blockRoom
        std::size_t runLength;
        bool allBlocks;            // no transmit needed
    } cases[] = {
        {"the driver takes every block", 0xFFFF, 3000, true},
        {"a run shorter than a block", 0xFFFF, 200, true},
        {"the driver takes 100 of each block", 100, 3000, false},
        {"the driver's queue is full every time", 0, 50, false},
        {"nothing resident", -1, 3000, true},
    };
    for (const Case& c : cases) {
        calls.clear();
        handedOver.clear();
        blockRoom = c.room;
        fossilPort = 2;
        std::string sent = run.substr(0, c.runLength);
        fossilSendBlock(reinterpret_cast<const std::uint8_t*>(sent.data()), sent.size());
        if (c.room >= 0) {
            EXPECT_EQ(handedOver, sent) << c.what;
        }
        int transmits = 0, blocks = 0;
        for (const Registers& r : calls) {
            EXPECT_EQ(r.dx, 2) << c.what;
            if (r.ah() == 0x01) ++transmits;
            if (r.ah() == 0x19) ++blocks;
        }
        EXPECT_EQ(transmits + blocks, static_cast<int>(calls.size())) << c.what;
        EXPECT_EQ(transmits == 0, c.allBlocks) << c.what;
        if (c.allBlocks) {
            EXPECT_LE(blocks, static_cast<int>(c.runLength / 1000 + 1)) << c.what;
        }
    }
}

} // namespace
