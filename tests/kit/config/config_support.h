// Shared pieces of the configuration and drop-file tests: a fresh record of
// the call per test, files written byte for byte into the test's directory,
// the configuration and drop-file steps of start-up, the drop files of
// tests/data/dropfiles, and the text of the local screen.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "kit/config/config.h"
#include "kit/config/dropfile.h"
#include "kit/core/doorinfo.h"
#include "platform/console.h"
#include "support/host_fixture.h"

class ConfigTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        doorInfoClear();
        doorInfo.nodeNumber = 1;
        configExtensionHandler = nullptr;
    }

    static std::string dataFile(const std::string& name) {
        std::ifstream in(std::string(VELTOR_SOURCE_DIR) + "/tests/data/dropfiles/" + name, std::ios::binary);
        EXPECT_TRUE(in.good()) << name;
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    // The configuration file VELTOR.CFG with these bytes, read as start-up
    // reads it; the exit code when it ended the program, -1 otherwise.
    int readConfig(std::string_view text) {
        writeFile("VELTOR.CFG", text);
        return testRunUntilHalt([] { readConfigFile("VELTOR.CFG"); });
    }

    // The same followed by the drop-file step, as start-up runs them, and
    // then `next` when given; the exit code, or -1.
    int startUp(std::string_view config, void (*next)() = nullptr) {
        writeFile("VELTOR.CFG", config);
        return testRunUntilHalt([next] {
            readConfigFile("VELTOR.CFG");
            readDropFile();
            if (next) next();
        });
    }

    // Every row of the local screen, trailing blanks removed, one per line.
    static std::string screenText() {
        std::string text;
        for (int row = 1; row <= consoleRows(); ++row) text += consoleRowText(row) + "\n";
        return text;
    }

    static bool screenShows(std::string_view line) {
        for (int row = 1; row <= consoleRows(); ++row) {
            if (consoleRowText(row) == line) return true;
        }
        return false;
    }
};
