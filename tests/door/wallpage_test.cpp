// The wall on the board's web page: the bulletin's cells as a caller's
// terminal draws them, the page made of them, the JSON of the list, and the
// exports written after a store.
#include "door/wallpage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/listfiles.h"
#include "door/store.h"
#include "door/wallsettings.h"
#include "kit/core/kit_fixture.h"

namespace {

const std::string prefix = " |08\xFE |07";

// A row as text, and its colours as "fb" hex digits per cell.
std::string rowText(const std::vector<WallCell>& row) {
    std::string s;
    for (const WallCell& c : row) s += c.glyph;
    return s.substr(0, s.find_last_not_of(' ') + 1);
}
std::string rowColours(const std::vector<WallCell>& row, std::size_t count) {
    const char hex[] = "0123456789abcdef";
    std::string s;
    for (std::size_t i = 0; i < count && i < row.size(); ++i) {
        s += hex[row[i].foreground];
        s += hex[row[i].background];
        s += ' ';
    }
    return s;
}

TEST(WallPage, BulletinCellsAsATerminalDrawsThem) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> rows;
        std::size_t colourRow;
        std::string colours;   // of the first cells of that row
    };
    const Case cases[] = {
        {"plain lines", "ab\r\ncd\r\n", {"ab", "cd"}, 0, "70 70 "},
        {"SGR bold and colours", "\x1b[1;31mR\x1b[0;44mB\x1b[mX", {"RBX"}, 0, "c0 71 70 "},
        {"pipe codes of a list line", prefix + "|12hi|17x", {" \xFE hi" "x"}, 0, "70 80 80 c0 c0 c1 70 "},
        {"a code takes three bytes, whatever they are", "|1xa|5", {"a"}, 0, "10 "},
        {"cursor moves and clears", "abc\x1b[2Dz\x1b[K\r\n\x1b[2;5Hq", {"az", "    q"}, 1, "70 70 70 70 70 "},
        {"a clear screen starts again", "old\x1b[2Jnew", {"new"}, 0, "70 70 70 "},
        {"wrap at 80 columns", std::string(81, 'w'), {std::string(80, 'w'), "w"}, 1, "70 "},
        {"no wrap before the last column is written past", std::string(80, 'v') + "\r\n+", {std::string(80, 'v'), "+"},
         1, "70 "},
        {"tabs", "a\tb", {"a       b"}, 0, "70 "},
        {"the background fills what a clear takes", "\x1b[44m\x1b[K", {""}, 0, "71 71 "},
    };
    for (const Case& c : cases) {
        std::vector<std::vector<WallCell>> cells = wallBulletinCells(c.bytes);
        std::vector<std::string> rows;
        for (const auto& row : cells) rows.push_back(rowText(row));
        EXPECT_EQ(rows, c.rows) << c.what;
        if (c.colourRow < cells.size()) {
            EXPECT_EQ(rowColours(cells[c.colourRow], c.colours.size() / 3), c.colours) << c.what;
        }
    }
}

TEST(WallPage, NothingInALineBecomesMarkup) {
    std::string html = wallPageHtml(wallBulletinCells("<script>&\"'\x01\x1b]0;x\a"), "A <b> & \"BBS\"");
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_NE(html.find("&lt;</span>"), std::string::npos);
    EXPECT_NE(html.find("<title>A &lt;b&gt; &amp; &quot;BBS&quot;</title>"), std::string::npos);
    EXPECT_NE(html.find("\xE2\x98\xBA"), std::string::npos) << "byte 1 is its glyph, U+263A";
    EXPECT_EQ(html.find('\x1b'), std::string::npos);
    EXPECT_EQ(html.find("://"), std::string::npos) << "nothing fetched from elsewhere";
    EXPECT_EQ(html.find("src="), std::string::npos);
    EXPECT_NE(html.find("default-src 'none'"), std::string::npos);
}

TEST(WallPage, ListAsJson) {
    WallLogEntry e;
    e.time = 1798270800;
    e.event = "post";
    e.node = 2;
    e.name = "Jos\x82";
    e.line = prefix + "|12hi \"</script>\"";
    std::string json = wallListJson({prefix + "by hand", e.line}, {e});
    EXPECT_EQ(json,
              "{\"lines\": [\n"
              "  {\"line\": \" |08\xE2\x96\xA0 |07by hand\", \"text\": \"by hand\"},\n"
              "  {\"line\": \" |08\xE2\x96\xA0 |07|12hi \\\"\\u003c/script>\\\"\", \"text\": \"hi \\\"\\u003c/script>\\\"\", "
              "\"name\": \"Jos\xC3\xA9\", \"node\": 2, \"time\": \"2026-12-26T07:40:00Z\"}\n"
              "]}\n");
    EXPECT_EQ(wallListJson({}, {}), "{\"lines\": []}\n");
}

class WallExport : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        listFilesInit();
        wallLogInit();
        wallSettingsInit();
        writeFile("VELTOR.1", "\x1b[1;33mHEAD\r\n");
        writeFile("VELTOR.dat", "");
        headerExt = "1";
    }
    void TearDown() override {
        wallSettingsInit();
        KitTest::TearDown();
    }
};

TEST_F(WallExport, AfterEveryStoreWhenTurnedOn) {
    storeAndPublish("off");
    EXPECT_FALSE(fileExists("VELTOR.html"));
    EXPECT_FALSE(fileExists("VELTOR.json"));
    wallSettings.exportHtml = wallSettings.exportJson = true;
    storeAndPublish("on");
    std::string html = readFile("VELTOR.html");
    EXPECT_NE(html.find("<span class=\"f14 b0\">H</span>"), std::string::npos);
    std::string json = readFile("VELTOR.json");
    EXPECT_NE(json.find("\"text\": \"on\", \"name\": \"JOHN DOE\", \"node\": 1"), std::string::npos) << json;
    EXPECT_NE(json.find("\"text\": \"off\", \"name\""), std::string::npos) << json;
}

}  // namespace
