#include "platform/pc/fossil.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "platform/ports.h"
#include "support/host_fixture.h"

namespace {

Registers call(std::uint8_t function, std::uint16_t port = 0, std::uint8_t al = 0) {
    Registers r;
    r.setAh(function);
    r.setAl(al);
    r.dx = port;
    intr(0x14, r);
    return r;
}

// COM1 on a socket pair, COM2 without a line.
class FossilDriverTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        int sv[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
        line_ = sv[0];
        peer_ = sv[1];
        testSetEnv("DOOR_COM1", "fd:" + std::to_string(line_));
        for (const char* name : {"DOOR_COM2", "DOOR_COM3", "DOOR_COM4"}) testSetEnv(name, "none");
    }
    void TearDown() override {
        HostTest::TearDown();
        close(line_);
        if (peer_ >= 0) close(peer_);
    }
    void peerSends(const std::string& bytes) {
        ASSERT_EQ(write(peer_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    std::string peerReceives() {
        std::string got;
        char buf[4096];
        pollfd p{peer_, POLLIN, 0};
        while (poll(&p, 1, 50) > 0) {
            ssize_t n = read(peer_, buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, n);
        }
        return got;
    }
    int line_ = -1;
    int peer_ = -1;
};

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
    close(peer_);
    peer_ = -1;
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

}  // namespace
