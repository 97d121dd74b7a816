// A tcp: line to a numeric address, localhost or a name of the hosts file is
// connected without a name server (the program is linked statically).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/host/line_backend.h"
#include "platform/host/lines.h"
#include "support/host_fixture.h"
#include "support/line_settings.h"

namespace {

class TcpLineTest : public HostTest {};

// A listening socket on loopback in the family; its port.
int listenOnLoopback(int family, int& port) {
    int server = socket(family, SOCK_STREAM, 0);
    // The zeroed storage leaves the port at 0 in either family, so bind picks a free port and
    // getsockname below has to read back which one it was.
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (family == AF_INET) {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
        v4->sin_family = AF_INET;
        v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof *v4;
    } else {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
        v6->sin6_family = AF_INET6;
        v6->sin6_addr = in6addr_loopback;
        length = sizeof *v6;
    }
    // A backlog of 1 is enough for the single caller of each round. On failure the socket is
    // closed here and port keeps the value the caller gave it, so only the returned -1 tells of
    // it.
    if (bind(server, reinterpret_cast<sockaddr*>(&storage), length) != 0 || listen(server, 1) != 0) {
        close(server);
        return -1;
    }
    getsockname(server, reinterpret_cast<sockaddr*>(&storage), &length);
    port = ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in*>(&storage)->sin_port
                                   : reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port);
    return server;
}

TEST_F(TcpLineTest, NumericAddressesAndLocalhostConnect) {
    // LocalHost checks that case does not matter. The bare ::1 makes a setting such as
    // tcp:::1:40000, which connects only if the port is taken from after the last colon; the
    // bracketed form must reach the same address.
    const std::pair<const char*, int> hosts[] = {
        {"127.0.0.1", AF_INET}, {"localhost", AF_INET}, {"LocalHost", AF_INET}, {"[::1]", AF_INET6}, {"::1", AF_INET6}};
    for (const auto& [host, family] : hosts) {
        int port = 0;
        int server = listenOnLoopback(family, port);
        if (server < 0 && family == AF_INET6) continue;    // no IPv6 loopback here
        ASSERT_GE(server, 0);
        // The port is known only once the server listens, so the setting is built anew in each
        // round, and the lines must be restarted before they see it.
        testSetEnv("DOOR_COM1", std::string("tcp:") + host + ":" + std::to_string(port));
        restartLinesFromEnv();
        EXPECT_TRUE(lineOpen(0)) << host << ": " << lineError(0);
        // The kernel completes the connection to a listening socket by itself, so lineOpen can
        // return before accept is called and one thread can play both ends.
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

// Without a name server: a name is found in the hosts file or not at all,
// and the sysop is told which.
TEST_F(TcpLineTest, NamesComeFromTheHostsFileAlone) {
    // A hosts file of the test's own keeps the expected addresses independent of the machine it
    // runs on.
    std::string hostsFile = testing::TempDir() + "veltor-hosts";
    {
        std::ofstream out(hostsFile);
        // The entries cover a comment line, a tab and runs of spaces as separators, two names for
        // one address, a comment after the names, one name on two lines and a line whose address
        // cannot be parsed.
        out << "# the board's machines\n10.1.2.3\tbbs  BBS.example.net # the old one\n::1 six\n"
               "127.0.0.1 both\n::1 both\nnot-an-address nowhere\n";
    }
    auto families = [&](const std::string& host) {
        std::string kinds;
        for (const LineTcpAddress& a : lineTcpAddresses(host, 23, hostsFile)) {
            kinds += a.storage.ss_family == AF_INET ? "4" : "6";
            if (a.storage.ss_family == AF_INET) {
                char text[INET_ADDRSTRLEN];
                inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&a.storage)->sin_addr, text, sizeof text);
                kinds += std::string("=") + text;
            }
            kinds += " ";
        }
        return kinds;
    };
    EXPECT_EQ(families("bbs"), "4=10.1.2.3 ");
    EXPECT_EQ(families("bbs.EXAMPLE.net"), "4=10.1.2.3 ");
    EXPECT_EQ(families("six"), "6 ");
    EXPECT_EQ(families("both"), "4=127.0.0.1 6 ");
    // The line with the unparsable address is passed over, so its name counts as not found.
    EXPECT_EQ(families("nowhere"), "");
    EXPECT_EQ(families("old"), "") << "a comment is no name";
    // A numeric address needs no entry in the file.
    EXPECT_EQ(families("192.0.2.7"), "4=192.0.2.7 ");
    // A hosts file that cannot be opened gives an empty list, the same as a name that is not in
    // it.
    EXPECT_EQ(lineTcpAddresses("bbs", 23, "/nonexistent/hosts").size(), 0u);
    std::remove(hostsFile.c_str());

    // Each message repeats the whole setting before the reason. The .invalid domain is reserved,
    // so the first name is not expected in a real hosts file; the second fails on its port
    // although its host is good.
    const std::pair<const char*, const char*> errors[] = {
        {"tcp:no-such-host.invalid:2323",
         "tcp:no-such-host.invalid:2323: the name is not a numeric address, localhost or a name in /etc/hosts"},
        {"tcp:localhost:telnet", "tcp:localhost:telnet: the port is not a number from 1 to 65535"},
    };
    for (const auto& [setting, error] : errors) {
        testSetEnv("DOOR_COM1", setting);
        restartLinesFromEnv();
        EXPECT_FALSE(lineOpen(0)) << setting;
        EXPECT_EQ(lineError(0), error);
    }
}

}  // namespace
