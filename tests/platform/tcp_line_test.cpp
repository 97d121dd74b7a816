// A tcp: line to a numeric address or to localhost is connected without the
// name service (the program is linked statically).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "platform/host/lines.h"
#include "support/host_fixture.h"
#include "support/line_settings.h"

namespace {

class TcpLineTest : public HostTest {};

TEST_F(TcpLineTest, NumericAddressesAndLocalhostConnect) {
    for (const char* host : {"127.0.0.1", "localhost", "LocalHost"}) {
        int server = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ASSERT_EQ(listen(server, 1), 0);
        socklen_t length = sizeof addr;
        getsockname(server, reinterpret_cast<sockaddr*>(&addr), &length);
        testSetEnv("DOOR_COM1", std::string("tcp:") + host + ":" + std::to_string(ntohs(addr.sin_port)));
        restartLinesFromEnv();
        EXPECT_TRUE(lineOpen(0)) << host << ": " << lineError(0);
        int peer = accept(server, nullptr, nullptr);
        EXPECT_GE(peer, 0) << host;
        const std::uint8_t out[] = {'h', 'i'};
        EXPECT_EQ(lineSend(0, out, sizeof out, LineWait::wait), sizeof out);
        char got[2] = {};
        EXPECT_EQ(read(peer, got, sizeof got), 2) << host;
        restartLinesFromEnv();
        close(peer);
        close(server);
    }
}

}  // namespace
