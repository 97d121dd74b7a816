// The fixture of tests that talk to COM1 over a line: COM1 is one end of a
// socket pair, the test holds the other (the far end, where a caller's
// terminal would be), and COM2 to COM4 have no line, so nothing in a test
// reaches the real standard streams.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "platform/host/lines.h"
#include "support/testhost.h"
#include "support/host_fixture.h"
#include "support/line_settings.h"

class Com1LineTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        int sv[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
        line_ = sv[0];
        peer_ = sv[1];
        testSetEnv("DOOR_COM1", "fd:" + std::to_string(line_));
        for (const char* name : {"DOOR_COM2", "DOOR_COM3", "DOOR_COM4"}) testSetEnv(name, "none");
        restartLinesFromEnv();
    }
    void TearDown() override {
        HostTest::TearDown();
        close(line_);
        if (peer_ >= 0) close(peer_);
    }

    // The far end sends, and the bytes reach the line, as the platform's
    // next look at the lines would take them in.
    void peerSends(const std::string& bytes) {
        ASSERT_EQ(write(peer_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        linesPoll();
    }
    // Everything that has reached the far end, until nothing more comes
    // for 50 ms.
    std::string peerReceives() {
        std::string got;
        char buf[4096];
        pollfd p{peer_, POLLIN, 0};
        while (poll(&p, 1, 50) > 0) {
            ssize_t n = read(peer_, buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, static_cast<std::size_t>(n));
        }
        return got;
    }
    // The far end hangs up: the line loses its carrier once what was sent
    // before has been taken (seen at the platform's next look at the lines).
    void peerHangsUp() {
        if (peer_ >= 0) close(peer_);
        peer_ = -1;
        linesPoll();
    }

    int line_ = -1;
    int peer_ = -1;
};
