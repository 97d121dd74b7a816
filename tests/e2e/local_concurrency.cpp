// Several nodes of a BBS run the door at once from the same directory:
// lines stored at the same moment are all kept, within the nine.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "support/door_process.h"

namespace {

const std::string prefix = " |08\xFE |07";

std::vector<std::string> splitLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(bytes.substr(start));
            break;
        }
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

TEST(LocalConcurrency, SixteenNodesStoringAtOnceLoseNothing) {
    constexpr int nodes = 16;
    ScratchDir dir;
    dir.copyFrom(VELTOR_SOURCE_DIR "/demo");
    std::string old;
    for (int i = 1; i <= 9; ++i) old += prefix + "old line " + std::to_string(i) + "\r\n";
    dir.write("DATA/VELTOR.dat", old);

    std::vector<std::unique_ptr<DoorProcess>> doors;
    for (int n = 0; n < nodes; ++n) {
        DoorSpec s;
        s.directory = dir.path();
        s.args = {"1"};
        doors.push_back(std::make_unique<DoorProcess>(s));
    }
    for (auto& door : doors)
        ASSERT_TRUE(door->waitForSysopText("to abort and return to BBS.", 30000)) << door->sysopScreen().text();

    std::set<std::string> typed;
    for (int n = 0; n < nodes; ++n) {
        std::string line = "node " + std::to_string(n + 1) + " was here " + std::string(40, 'a' + n);
        typed.insert(prefix + line);
        doors[n]->typeSysop(line + "\r");
    }
    for (auto& door : doors) {
        ASSERT_TRUE(door->waitExit(30000));
        EXPECT_EQ(door->exitCode(), 0);
    }

    std::vector<std::string> list = splitLines(dir.read("DATA/VELTOR.dat"));
    ASSERT_EQ(list.size(), 9u) << dir.read("DATA/VELTOR.dat");
    EXPECT_EQ(dir.read("DATA/VELTOR.dat").substr(dir.read("DATA/VELTOR.dat").size() - 2), "\r\n");
    std::set<std::string> distinct(list.begin(), list.end());
    EXPECT_EQ(distinct.size(), 9u);
    for (const auto& line : list) EXPECT_TRUE(typed.count(line)) << "not one of the new lines: " << line;

    // The bulletin was rebuilt last by the node that stored last: the header
    // and exactly these lines.
    std::string listBytes = dir.read("DATA/VELTOR.dat");
    EXPECT_EQ(dir.read("DATA/VELTOR.ans"), dir.read("DATA/VELTOR.1") + listBytes);
}

}  // namespace
