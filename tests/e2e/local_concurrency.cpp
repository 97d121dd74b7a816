// Several nodes of a BBS run the door at once from the same directory:
// lines stored at the same moment are all kept, within the nine, even when
// some of the nodes are killed while they store.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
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

bool isKilled(int node) { return node % 4 == 3; }   // four of the sixteen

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
    // Some nodes are killed around their store: before it, in the middle of
    // it, or after it.
    for (int n = 0; n < nodes; ++n) {
        if (!isKilled(n)) continue;
        doors[n]->pump(n * 3);
        doors[n]->sendSignal(SIGKILL);
    }
    for (int n = 0; n < nodes; ++n) {
        ASSERT_TRUE(doors[n]->waitExit(30000));
        if (!isKilled(n)) {
            EXPECT_EQ(doors[n]->exitCode(), 0) << "node " << n + 1;
        }
    }

    auto expectNineNewLines = [&] {
        std::string bytes = dir.read("DATA/VELTOR.dat");
        std::vector<std::string> list = splitLines(bytes);
        ASSERT_EQ(list.size(), 9u) << bytes;
        EXPECT_TRUE(bytes.ends_with("\r\n"));
        std::set<std::string> distinct(list.begin(), list.end());
        EXPECT_EQ(distinct.size(), 9u);
        for (const auto& line : list) EXPECT_TRUE(typed.count(line)) << "not one of the new lines: " << line;
    };
    expectNineNewLines();

    // One more call stores cleanly after them: it clears what killed stores
    // left (the kills above may have left none, so two are added as a store
    // killed between writing and renaming leaves them), and its bulletin is
    // the header and exactly the list.
    dir.write("DATA/.VELTOR.dat.new-Ab12Cd", "half a list");
    dir.write("DATA/.VELTOR.ans.new-Xy34Zw", "half a bulletin");
    DoorSpec s;
    s.directory = dir.path();
    s.args = {"1"};
    DoorProcess last(s);
    ASSERT_TRUE(last.waitForSysopText("to abort and return to BBS.", 30000));
    last.typeSysop("the last one\r");
    typed.insert(prefix + "the last one");
    ASSERT_TRUE(last.waitExit(30000));
    EXPECT_EQ(last.exitCode(), 0);
    expectNineNewLines();
    std::string listBytes = dir.read("DATA/VELTOR.dat");
    EXPECT_TRUE(listBytes.ends_with(prefix + "the last one\r\n"));
    EXPECT_EQ(dir.read("DATA/VELTOR.ans"), dir.read("DATA/VELTOR.1") + listBytes);
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.file("DATA")))
        names.insert(e.path().filename().string());
    EXPECT_EQ(names,
              (std::set<std::string>{"VELTOR.1", "VELTOR.2", "VELTOR.3", "VELTOR.ans", "VELTOR.dat", "VELTOR.log"}));
    // Each stored line was logged under the same lock: one whole JSON line each.
    std::string log = dir.read("DATA/VELTOR.log");
    EXPECT_TRUE(log.ends_with("}\n")) << log;
    for (std::size_t start = 0, end = 0; (end = log.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string entry = log.substr(start, end - start);
        EXPECT_TRUE(entry.starts_with("{\"time\":") && entry.ends_with("}")) << entry;
    }
}

}  // namespace
