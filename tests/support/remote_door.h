// What the end-to-end tests of remote calls share: a DOOR.SYS for a remote
// caller on a port, and the two back ends a call can run on.
#pragma once

#include <gtest/gtest.h>

#include <string>

// A DOOR.SYS for a remote call at 38400 on `port` ("COM1:"), the caller
// "Far Away" with 60 minutes and ANSI.
inline std::string remoteDoorSys(const std::string& port = "COM1:") {
    return port + "\r\n0\r\n8\r\n1\r\n38400\r\nY\r\nY\r\nY\r\nY\r\nFar Away\r\n\r\n\r\n\r\n\r\n"
                  "100\r\n0\r\n\r\n\r\n60\r\nGR\r\n";
}

enum class Backend { fossil, internal };

inline std::string backendName(const testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::fossil ? "Fossil" : "Internal";
}
