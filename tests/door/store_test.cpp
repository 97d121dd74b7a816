// The wall's one transaction and its log: what a store records, the log's
// lines both ways, a log that cannot be written, an edit that changes
// nothing.
#include "door/store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "door/listfiles.h"
#include "door/walllog.h"
#include "kit/core/kit_fixture.h"
#include "kit/core/utctime.h"

namespace {

const std::string prefix = " |08\xFE |07";

class StoreTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        listFilesInit();
        wallLogInit();
        writeFile("VELTOR.1", "head\r\n");
        writeFile("VELTOR.dat", "");
        headerExt = "1";
        doorInfo.bbsName = "Test BBS";
        doorInfo.nodeNumber = 3;
    }
};

TEST_F(StoreTest, AStoreRecordsWhoPostedWhat) {
    std::int64_t before = utcNow();
    doorInfo.userAlias = "JD";
    storeAndPublish("hello \"there\"");
    std::vector<WallLogEntry> log = wallLogRead();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].event, "post");
    EXPECT_EQ(log[0].node, 3);
    EXPECT_EQ(log[0].name, "JOHN DOE");
    EXPECT_EQ(log[0].alias, "JD");
    EXPECT_EQ(log[0].bbs, "Test BBS");
    EXPECT_EQ(log[0].line, prefix + "hello \"there\"");
    EXPECT_GE(log[0].time, before);
    EXPECT_LE(log[0].time, utcNow());
    // One object a line, in UTF-8: the square is U+25A0.
    std::string text = readFile("VELTOR.log");
    EXPECT_NE(text.find("\"line\":\" |08\xE2\x96\xA0 |07hello \\\"there\\\"\""), std::string::npos) << text;
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(readFile("VELTOR.ans"), "head\r\n" + prefix + "hello \"there\"\r\n");
}

TEST_F(StoreTest, LogLinesComeBackAsTheyWere) {
    WallLogEntry entry;
    entry.time = 1798271999;   // 2026-12-26T07:59:59Z
    entry.event = "post";
    entry.node = 12;
    entry.name = "J\x81rgen \\ \"Q\"";        // code page 437's u-umlaut
    entry.alias = "tab\there";
    entry.bbs = "Board\x1b[31m";
    entry.line = prefix + "\xDB\xB0 |12red \x7f";
    entry.reason = "because";
    std::string line = wallLogLine(entry);
    EXPECT_EQ(line.substr(0, 31), "{\"time\":\"2026-12-26T07:59:59Z\",");
    EXPECT_EQ(line.find('\x1b'), std::string::npos);
    WallLogEntry back;
    ASSERT_TRUE(wallParseLogLine(line, back)) << line;
    EXPECT_EQ(back.time, entry.time);
    EXPECT_EQ(back.node, 12);
    EXPECT_EQ(back.name, entry.name);
    EXPECT_EQ(back.alias, entry.alias);
    EXPECT_EQ(back.bbs, entry.bbs);
    EXPECT_EQ(back.line, entry.line);
    EXPECT_EQ(back.reason, entry.reason);
}

TEST_F(StoreTest, LinesThatAreNoEntry) {
    struct Case {
        const char* line;
        bool parses;
    };
    for (const Case& c : {
             Case{R"({"time":"2026-01-02T03:04:05Z","event":"post","node":1,"line":"x"})", true},
             Case{R"( { "time" : "2026-01-02T03:04:05Z" , "extra" : [1] } )", false},
             Case{R"({"time":"2026-01-02T03:04:05Z","extra":true,"more":null})", true},
             Case{R"({"event":"post"})", false},
             Case{R"({"time":"yesterday"})", false},
             Case{R"({"time":"2026-02-30T00:00:00Z"})", false},
             Case{R"({"time":"2026-01-02T03:04:05Z")", false},
             Case{R"({"time":"2026-01-02T03:04:05Z","line":"\ud83d\ude00"})", true},
             Case{R"({"time":"2026-01-02T03:04:05Z","line":"\q"})", false},
             Case{R"({"time":"2026-01-02T03:04:05Z"} trailing)", false},
             Case{"", false},
             Case{"not json", false},
         }) {
        WallLogEntry entry;
        EXPECT_EQ(wallParseLogLine(c.line, entry), c.parses) << c.line;
    }
}

TEST_F(StoreTest, ALogThatCannotBeWrittenNeverStopsAStore) {
    ASSERT_EQ(mkdir(path("VELTOR.log").c_str(), 0755), 0);   // no file can be opened there
    storeAndPublish("first");
    storeAndPublish("second");
    EXPECT_TRUE(wallLogFailed);
    EXPECT_EQ(wallLogError, 5);
    EXPECT_EQ(readFile("VELTOR.dat"), prefix + "first\r\n" + prefix + "second\r\n");
    EXPECT_EQ(readFile("VELTOR.ans"), "head\r\n" + prefix + "first\r\n" + prefix + "second\r\n");
}

TEST_F(StoreTest, AnEditThatRewritesNothingLeavesTheFiles) {
    writeFile("VELTOR.dat", "one\r\ntwo");
    writeFile("VELTOR.ans", "old");
    std::vector<std::string> seen;
    wallRebuild([&](WallChange& change) {
        seen = change.lines;
        change.lines.clear();
        change.rewrite = false;
        WallLogEntry entry;
        entry.event = "refused";
        change.log.push_back(entry);
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(readFile("VELTOR.dat"), "one\r\ntwo");
    EXPECT_EQ(readFile("VELTOR.ans"), "old");
    ASSERT_EQ(wallLogRead().size(), 1u);
    EXPECT_EQ(wallLogRead()[0].event, "refused");
}

TEST_F(StoreTest, AnEditKeepsTheLastNine) {
    wallRebuild([](WallChange& change) {
        for (int i = 1; i <= 12; ++i) change.lines.push_back("l" + std::to_string(i));
    });
    std::string expected;
    for (int i = 4; i <= 12; ++i) expected += "l" + std::to_string(i) + "\r\n";
    EXPECT_EQ(readFile("VELTOR.dat"), expected);
    EXPECT_EQ(readFile("VELTOR.ans"), "head\r\n" + expected);
}

TEST_F(StoreTest, TheLogKnowsTheNewestPostOfEachLine) {
    auto post = [](std::int64_t time, const char* name, const char* line) {
        WallLogEntry e;
        e.time = time;
        e.event = "post";
        e.name = name;
        e.line = line;
        return e;
    };
    std::vector<WallLogEntry> log = {post(1, "A", "same"), post(2, "B", "other"), post(3, "C", "same"),
                                     post(4, "D", "gone")};
    log.push_back(log[1]);
    log.back().event = "delete";
    EXPECT_EQ(wallLogAuthors({"same", "same", "other", "unknown"}, log), (std::vector<int>{0, 2, 1, -1}));
    EXPECT_EQ(wallLogAuthors({"same"}, log), (std::vector<int>{2}));
}

TEST(UtcTime, TextBothWays) {
    struct Case {
        const char* text;
        bool parses;
        std::int64_t time;
    };
    for (const Case& c : {
             Case{"1970-01-01T00:00:00Z", true, 0},
             Case{"2026-12-26T07:40:00Z", true, 1798270800},
             Case{"2026-12-26 07:40:00", true, 1798270800},
             Case{"2026-12-26T07:40:00.250Z", true, 1798270800},
             Case{"2026-12-26T09:40:00+02:00", true, 1798270800},
             Case{"2026-12-26T02:40:00-05:00", true, 1798270800},
             Case{"2024-02-29T00:00:00Z", true, 1709164800},
             Case{"2026-02-29T00:00:00Z", false, 0},
             Case{"2026-12-26T24:00:00Z", false, 0},
             Case{"2026-12-26T07:40Z", false, 0},
             Case{"2026-12-26T07:40:00+2", false, 0},
             Case{"2026-12-26T07:40:00Zjunk", false, 0},
             Case{"", false, 0},
         }) {
        std::int64_t t = -1;
        EXPECT_EQ(utcParseTime(c.text, t), c.parses) << c.text;
        if (c.parses) {
            EXPECT_EQ(t, c.time) << c.text;
        }
    }
    EXPECT_EQ(utcTimeText(1798270800), "2026-12-26T07:40:00Z");
    EXPECT_EQ(utcTimeText(0), "1970-01-01T00:00:00Z");
}

}  // namespace
