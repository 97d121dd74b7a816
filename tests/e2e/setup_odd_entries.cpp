// veltor-setup in a directory a sysop (or someone else) prepared badly:
// links that lead out of it, special files where files belong, a plain file
// where a directory belongs. Nothing is made through a link, nothing but a
// plain file is read, and what stops the set-up stops it before anything
// is made.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/door_process.h"

namespace {

namespace fs = std::filesystem;

struct SetupRun {
    int exitCode;
    std::string out, err;
};

SetupRun runSetup(std::vector<std::string> args) {
    DoorSpec s;
    s.program = VELTOR_SETUP_BINARY;
    s.args = std::move(args);
    s.sysopTerminal = false;
    s.captureStderr = true;
    DoorProcess tool(s);
    // A set-up that blocks on a special file never ends: the wait says so.
    EXPECT_TRUE(tool.waitExit(20000));
    return {tool.exitCode(), tool.standardOutput(), tool.standardError()};
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::vector<std::string> entriesOf(const std::string& directory) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(SetupOddEntries, DataDirectoryThatIsALinkIsKeptAndNothingIsMadeThroughIt) {
    for (const char* name : {"DATA", "data"}) {
        SCOPED_TRACE(name);
        ScratchDir bbs;
        fs::create_directory(bbs.file("elsewhere"));
        fs::create_directory(bbs.file("door"));
        fs::create_directory_symlink("../elsewhere", bbs.file(std::string("door/") + name));
        SetupRun setup = runSetup({bbs.file("door")});
        ASSERT_EQ(setup.exitCode, 0) << setup.out << setup.err;
        EXPECT_TRUE(entriesOf(bbs.file("elsewhere")).empty());
        EXPECT_TRUE(fs::is_symlink(bbs.file(std::string("door/") + name)));
        std::vector<std::string> made = {"RENEGADE.DAT", "VELTOR.CFG", name};
        std::sort(made.begin(), made.end());
        EXPECT_EQ(entriesOf(bbs.file("door")), made);
        for (std::string line : {"  kept     " + std::string(name) + "  ", std::string("a symbolic link to ../elsewhere"),
                                 "Note: " + std::string(name) + " is a symbolic link"})
            EXPECT_TRUE(contains(setup.out, line)) << line << "\n" << setup.out;
        EXPECT_FALSE(contains(setup.out, "/VELTOR.dat")) << setup.out;
    }
}

// What is kept is named for what it is; what the door cannot read is said.
TEST(SetupOddEntries, KeptEntriesThatAreNotPlainFilesAreNamedAndOnlyPlainFilesAreRead) {
    struct Case {
        const char* what;
        std::function<void(const ScratchDir&)> prepare;   // in DIR
        std::vector<std::string> said;                    // in the output
        bool dataMade;                                    // DATA and its files made
    };
    const Case cases[] = {
        {"RENEGADE.DAT a named pipe",
         [](const ScratchDir& d) { ASSERT_EQ(mkfifo(d.file("RENEGADE.DAT").c_str(), 0644), 0); },
         {"kept     RENEGADE.DAT     it was there already, a named pipe",
          "Note: RENEGADE.DAT is a named pipe: the door cannot read it"},
         false},
        {"RENEGADE.DAT a link to /dev/zero",
         [](const ScratchDir& d) { fs::create_symlink("/dev/zero", d.file("RENEGADE.DAT")); },
         {"a symbolic link to /dev/zero, which is a device", "the door cannot read it"},
         false},
        {"RENEGADE.DAT a directory",
         [](const ScratchDir& d) { fs::create_directory(d.file("renegade.dat")); },
         {"kept     renegade.dat     it was there already, a directory"},
         false},
        {"VELTOR.CFG a link to nowhere",
         [](const ScratchDir& d) { fs::create_symlink("gone.cfg", d.file("VELTOR.CFG")); },
         {"kept     VELTOR.CFG       it was there already, a symbolic link to gone.cfg, which leads nowhere",
          "Note: VELTOR.CFG is a symbolic link to gone.cfg, which leads nowhere: the door cannot read it"},
         true},
        {"VELTOR.CFG a directory",
         [](const ScratchDir& d) { fs::create_directory(d.file("VELTOR.CFG")); },
         {"kept     VELTOR.CFG       it was there already, a directory",
          "Note: VELTOR.CFG is a directory: the door cannot read it"},
         true},
        {"RENEGADE.DAT of two records",
         [](const ScratchDir& d) {
             std::string record(9471, '\0');
             record[41] = 5;
             record.replace(42, 5, "DATA\\");
             d.write("RENEGADE.DAT", record + record);
         },
         {"kept     RENEGADE.DAT     it was there already; it points the door at DATA\\"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir door;
        c.prepare(door);
        SetupRun setup = runSetup({door.path()});
        ASSERT_EQ(setup.exitCode, 0) << setup.out << setup.err;
        for (const std::string& line : c.said) EXPECT_TRUE(contains(setup.out, line)) << line << "\n" << setup.out;
        EXPECT_EQ(door.exists("DATA/VELTOR.dat"), c.dataMade) << setup.out;
    }
}

// A fault that stops the set-up is found before anything is made.
TEST(SetupOddEntries, WhatStopsTheSetUpStopsItBeforeAnythingIsMade) {
    ScratchDir bbs;
    fs::create_directory(bbs.file("door"));
    bbs.write("door/Data", "a file where the data directory belongs\n");
    SetupRun setup = runSetup({bbs.file("door")});
    EXPECT_EQ(setup.exitCode, 1);
    EXPECT_TRUE(contains(setup.err, "Data is there and is not a directory; nothing was made")) << setup.err;
    EXPECT_EQ(entriesOf(bbs.file("door")), std::vector<std::string>{"Data"});

    // A line end in DIR's name would split what the sysop copies from here.
    setup = runSetup({bbs.file("new\ndoor")});
    EXPECT_EQ(setup.exitCode, 2);
    EXPECT_TRUE(contains(setup.err, "control character")) << setup.err;
    EXPECT_EQ(entriesOf(bbs.path()), std::vector<std::string>{"door"});
}

}  // namespace
