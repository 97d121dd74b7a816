// The fixture of every test that runs on the simulated host: the test host
// installed and reset, and a fresh temporary directory per test as the
// current directory, removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/testhost.h"

class HostTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The temporary directory (absolute, no trailing slash).
    const std::string& dir() const { return dir_; }
    // The absolute path of a name in it.
    std::string path(std::string_view name) const;

    // Files in the directory, byte for byte.
    void writeFile(std::string_view name, std::string_view bytes) const;
    std::string readFile(std::string_view name) const;
    bool fileExists(std::string_view name) const;

private:
    std::string dir_;
    std::string previousDir_;
};
