// The fixture of tests that talk to COM1 over a line: COM1 is one end of a
// socket pair, the test holds the other (the far end, where a caller's
// terminal would be), and COM2 to COM4 have no line, so nothing in a test
// reaches the real standard streams.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/host/lines.h"
#include "support/caller_endpoint.h"
#include "support/testhost.h"
#include "support/host_fixture.h"

class Com1LineTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        ASSERT_TRUE(peer_.made());
        for (const char* name : {"DOOR_COM2", "DOOR_COM3", "DOOR_COM4"}) testSetEnv(name, "none");
        peer_.useAsCom1();
    }

    // The far end sends, and the bytes reach the line, as the platform's
    // next look at the lines would take them in.
    void peerSends(const std::string& bytes) {
        ASSERT_TRUE(peer_.send(bytes));
        linesPoll();
    }
    // Everything that has reached the far end, until nothing more comes
    // for 50 ms.
    std::string peerReceives() { return peer_.read(); }
    // The far end hangs up: the line loses its carrier once what was sent
    // before has been taken (seen at the platform's next look at the lines).
    void peerHangsUp() {
        peer_.hangUp();
        linesPoll();
    }

    CallerEndpoint peer_{50};
};
