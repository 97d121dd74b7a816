// Every program's answer on a standard output that takes nothing (/dev/full,
// a disk that is full): the program ends with exit code 1 and says in one
// line on standard error that its output was lost, rather than passing for a
// success. What the command does is still done.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/door_process.h"

namespace {

namespace fs = std::filesystem;

struct UnwritableCase {
    std::string program;   // "" for veltor
    std::vector<std::string> args;   // "DOOR" stands for the door directory
};

TEST(UnwritableOutput, EveryProgramEndsWithOneAndSaysSo) {
    const UnwritableCase cases[] = {
        {"", {"--help"}},
        {"", {"--version"}},
        {VELTOR_SETUP_BINARY, {"--help"}},
        {VELTOR_SETUP_BINARY, {"--version"}},
        {VELTOR_SETUP_BINARY, {"DOOR"}},
        {VELTOR_WALL_BINARY, {"--help"}},
        {VELTOR_WALL_BINARY, {"--version"}},
        {VELTOR_WALL_BINARY, {"DOOR", "list"}},
    };
    for (const UnwritableCase& c : cases) {
        std::string name = c.program.empty() ? "veltor" : fs::path(c.program).filename().string();
        SCOPED_TRACE(name + " " + c.args.back());
        ScratchDir dir;
        const std::string door = dir.file("door");
        if (name == "veltor-wall" && c.args[0] == "DOOR") {
            DoorSpec setup;
            setup.program = VELTOR_SETUP_BINARY;
            setup.args = {door};
            setup.sysopTerminal = false;
            DoorProcess made(setup);
            ASSERT_TRUE(made.waitExit(60000));
            ASSERT_EQ(made.exitCode(), 0);
        }
        DoorSpec s;
        s.program = c.program;
        s.directory = dir.path();
        for (const std::string& arg : c.args) s.args.push_back(arg == "DOOR" ? door : arg);
        s.sysopTerminal = false;
        s.captureStderr = true;
        s.standardOutputFile = "/dev/full";
        DoorProcess program(s);
        ASSERT_TRUE(program.waitExit(60000));
        EXPECT_EQ(program.exitCode(), 1);
        const std::string& err = program.standardError();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_TRUE(err.starts_with(name + ": ")) << err;
        EXPECT_NE(err.find("standard output"), std::string::npos) << err;
        // The set-up itself is done; only its report is lost.
        if (name == "veltor-setup" && c.args[0] == "DOOR") {
            for (const char* made : {"RENEGADE.DAT", "VELTOR.CFG", "DATA/VELTOR.dat", "DATA/VELTOR.1"})
                EXPECT_TRUE(fs::is_regular_file(door + "/" + made)) << made;
        }
    }
}

}  // namespace
