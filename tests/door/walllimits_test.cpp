// The sysop's limits on the wall: the gap between two lines of a caller,
// lines a day, blocked words and the same line twice, and the door's store
// that applies them under its lock.
#include "door/walllimits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/listfiles.h"
#include "door/store.h"
#include "door/wallsettings.h"
#include "kit/core/kit_fixture.h"
#include "kit/core/utctime.h"

namespace {

const std::string prefix = " |08\xFE |07";
constexpr std::int64_t now = 1798270800;

WallLogEntry post(std::int64_t time, const char* name, const char* event = "post") {
    WallLogEntry e;
    e.time = time;
    e.event = event;
    e.name = name;
    e.line = prefix + "x";
    return e;
}

TEST(WallLimits, EachLimitAndWhatTheCallerIsTold) {
    WallSettings gap, perDay, words;
    gap.postGapSeconds = 300;
    perDay.postsPerDay = 2;
    words.blockWordsFile = "BLOCKED.TXT";
    const std::vector<std::string> blocked = {"darn", "spam link"};
    const std::vector<std::string> wall = {prefix + "first", prefix + "|12Hello |09World  "};
    struct Case {
        const char* what;
        const WallSettings& settings;
        std::string line;
        std::vector<WallLogEntry> log;
        std::string reason;
        std::string message;
    };
    const Case cases[] = {
        {"gap: too soon", gap, prefix + "hi", {post(now - 250, "JOHN DOE")}, "postgap",
         "|04P|12lease wait |1550 |12more seconds before your next oneliner|04!"},
        {"gap: the name in any case", gap, prefix + "hi", {post(now - 299, "john doe")}, "postgap",
         "|04P|12lease wait |151 |12more second before your next oneliner|04!"},
        {"gap: long waits in minutes", WallSettings{3600, 0, "", false, false}, prefix + "hi",
         {post(now - 60, "JOHN DOE")}, "postgap", "|04P|12lease wait |1559 |12more minutes before your next oneliner|04!"},
        {"gap: past it", gap, prefix + "hi", {post(now - 300, "JOHN DOE")}, "", ""},
        {"gap: another caller", gap, prefix + "hi", {post(now - 10, "JANE DOE")}, "", ""},
        {"gap: a refusal is no post", gap, prefix + "hi", {post(now - 10, "JOHN DOE", "refused")}, "", ""},
        {"per day: at the limit", perDay, prefix + "hi", {post(now - 80000, "JOHN DOE"), post(now - 5, "JOHN DOE")},
         "postsperday", "|04Y|12ou have posted |152 |12oneliners in the last 24 hours, the most this wall takes|04!"},
        {"per day: one fell out of the day", perDay, prefix + "hi",
         {post(now - 90000, "JOHN DOE"), post(now - 5, "JOHN DOE")}, "", ""},
        {"words: any case", words, prefix + "Oh DARN it", {}, "blockwords",
         "|04T|12hat line has a word this wall does not take|04!"},
        {"words: pipe codes left out", words, prefix + "d|12ar|04n", {}, "blockwords",
         "|04T|12hat line has a word this wall does not take|04!"},
        {"words: a phrase", words, prefix + "my spam link here", {}, "blockwords",
         "|04T|12hat line has a word this wall does not take|04!"},
        {"words: clean", words, prefix + "all fine", {}, "", ""},
        {"repeat: the last line again, other codes and case", words, prefix + "|14hello world", {}, "repeat",
         "|04T|12hat line is on the wall already|04!"},
        {"repeat: an older line is fine", words, prefix + "first", {}, "", ""},
        {"repeat: off without BLOCKWORDS", gap, prefix + "|14hello world", {}, "", ""},
        {"nothing set", WallSettings{}, prefix + "darn", {post(now, "JOHN DOE")}, "", ""},
    };
    for (const Case& c : cases) {
        WallRefusal r = wallCheckLimits(c.line, "JOHN DOE", now, wall, c.log, c.settings, blocked);
        EXPECT_EQ(r.reason, c.reason) << c.what;
        EXPECT_EQ(r.message, c.message) << c.what;
    }
    // Before the caller types: only the caller's own limits.
    EXPECT_EQ(wallCheckLimits("", "JOHN DOE", now, {}, {post(now - 1, "JOHN DOE")}, gap, {}).reason, "postgap");
    EXPECT_EQ(wallCheckLimits("", "JOHN DOE", now, wall, {}, words, blocked).reason, "");
}

class WallLimitsStore : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        listFilesInit();
        wallLogInit();
        wallSettingsInit();
        writeFile("VELTOR.1", "head\r\n");
        writeFile("VELTOR.dat", "");
        headerExt = "1";
    }
    void TearDown() override {
        wallSettingsInit();
        KitTest::TearDown();
    }
};

TEST_F(WallLimitsStore, ARefusedLineIsLoggedAndNothingElseChanges) {
    writeFile("WORDS.TXT", "; words the wall does not take\r\n\r\n  Rude \r\n");
    wallSettings.blockWordsFile = "WORDS.TXT";
    wallSettings.postGapSeconds = 60;
    EXPECT_EQ(storeAndPublish("a rUDe line").reason, "blockwords");
    EXPECT_EQ(storeAndPublish("polite").reason, "");
    std::string list = readFile("VELTOR.dat"), bulletin = readFile("VELTOR.ans");
    EXPECT_EQ(list, prefix + "polite\r\n");
    WallRefusal again = storeAndPublish("more");
    EXPECT_EQ(again.reason, "postgap");
    EXPECT_NE(again.message.find("more seconds before your next oneliner"), std::string::npos);
    EXPECT_EQ(readFile("VELTOR.dat"), list);
    EXPECT_EQ(readFile("VELTOR.ans"), bulletin);
    std::vector<WallLogEntry> log = wallLogRead();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].event, "refused");
    EXPECT_EQ(log[0].reason, "blockwords");
    EXPECT_EQ(log[0].line, prefix + "a rUDe line");
    EXPECT_EQ(log[1].event, "post");
    EXPECT_EQ(log[2].reason, "postgap");
}

TEST_F(WallLimitsStore, KeywordsOfTheConfiguration) {
    writeFile("VELTOR.CFG", "BBSNAME Far Hills\r\npostgap 90\r\nPOSTSPERDAY 5\r\nBLOCKWORDS data/Words.txt\r\n"
                            "EXPORT html\r\nEXPORT JSON\r\nEXPORT PDF\r\n");
    wallReadSettings("VELTOR.CFG");
    EXPECT_EQ(wallSettings.postGapSeconds, 90);
    EXPECT_EQ(wallSettings.postsPerDay, 5);
    EXPECT_EQ(wallSettings.blockWordsFile, "data/Words.txt");
    EXPECT_TRUE(wallSettings.exportHtml);
    EXPECT_TRUE(wallSettings.exportJson);
    EXPECT_EQ(doorInfo.bbsName, "Far Hills");
}

}  // namespace
