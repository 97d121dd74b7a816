#include "door/oneliner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "door/credit.h"
#include "kit/core/kit_fixture.h"

namespace {

const std::string prefix = " |08\xFE |07";
const std::string header = "\x1b[1;36mTHE WALL\x1b[0m\r\nof lines\r\n";

std::string renegadeDat(const std::string& dir, std::size_t size = 9471) {
    std::string record(size, '\0');
    record[41] = static_cast<char>(dir.size());
    record.replace(42, dir.size(), dir);
    return record;
}

// The local screen as the door left it at its prompt.
struct Snapshot {
    std::vector<std::string> rows;
    std::vector<std::vector<std::uint8_t>> attrs;
    int find(const std::string& text) const {
        for (std::size_t r = 0; r < rows.size(); ++r)
            if (rows[r].find(text) != std::string::npos) return static_cast<int>(r);
        return -1;
    }
};

class OnelinerTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        writeFile("RENEGADE.DAT", renegadeDat(""));
        writeFile("VELTOR.CFG", "BBSTYPE SYSOP\r\nBBSNAME Nowhere Hills\r\nSTATUS OFF\r\n");
        writeFile("VELTOR.1", header);
        writeFile("VELTOR.dat", "");
        testSetParams({"1"});
    }

    // Runs the door with the caller typing `keys` after a while; the screen
    // is taken at the first wait for a key.
    int runDoor(const std::string& keys) {
        testKeyboardTypeAt(5000, keys);
        testOnIdle([this] {
            if (!snapshot.rows.empty()) return;
            for (int row = 1; row <= 25; ++row) {
                snapshot.rows.push_back(consoleRowText(row));
                std::vector<std::uint8_t> a;
                for (int col = 1; col <= 80; ++col) a.push_back(consoleCellAttr(col, row));
                snapshot.attrs.push_back(a);
            }
        });
        return testRunUntilHalt(onelinerMain);
    }

    Snapshot snapshot;
};

TEST_F(OnelinerTest, StoresTheLineAndRebuildsTheBulletin) {
    EXPECT_EQ(runDoor("Hello |12world\r"), 0);
    EXPECT_EQ(readFile("VELTOR.dat"), prefix + "Hello |12world\r\n");
    EXPECT_EQ(readFile("VELTOR.ans"), header + prefix + "Hello |12world\r\n");
}

TEST_F(OnelinerTest, ShowsHeaderCreditAndPromptsInTheirColours) {
    runDoor("x\r");
    ASSERT_FALSE(snapshot.rows.empty());
    int title = snapshot.find("THE WALL");
    ASSERT_EQ(title, 0);
    EXPECT_EQ(snapshot.attrs[0][0], 0x0B);   // the header's own colours
    int credit = snapshot.find("Veltor's by");
    ASSERT_GT(credit, title);
    const std::string& line = snapshot.rows[credit];
    EXPECT_EQ(line, "\xFE\xFE Veltor's by Valdric Doorkits\xFE\xFE");
    EXPECT_EQ(snapshot.attrs[credit][0], 0x01);
    EXPECT_EQ(snapshot.attrs[credit][1], 0x09);
    std::size_t first = line.find("Valdric"), last = line.find("Doorkits");
    EXPECT_EQ(snapshot.attrs[credit][line.find("Veltor")], 0x0F);
    EXPECT_EQ(snapshot.attrs[credit][first], 0x07);       // initials in light grey
    EXPECT_EQ(snapshot.attrs[credit][first + 1], 0x0F);   // the rest in white
    EXPECT_EQ(snapshot.attrs[credit][last], 0x07);
    EXPECT_EQ(snapshot.attrs[credit][last + 1], 0x0F);

    int enter = snapshot.find("Enter your oneliner now!");
    EXPECT_EQ(enter, credit + 3);
    EXPECT_EQ(snapshot.attrs[enter][0], 0x07);
    EXPECT_EQ(snapshot.attrs[enter][1], 0x0F);
    int help = snapshot.find("You can use the pipe color system with |XX where XX is");
    EXPECT_EQ(help, enter + 2);
    EXPECT_EQ(snapshot.rows[help + 1], "a number from 00 to 15. Ex: |09 = Blue.");
    int abort = snapshot.find("Press [Enter] to abort and return to BBS.");
    EXPECT_EQ(abort, help + 3);
    EXPECT_EQ(snapshot.attrs[abort][6], 0x08);   // the bracket in dark grey
    EXPECT_EQ(snapshot.rows[abort + 2], "\xFE");
    EXPECT_EQ(snapshot.attrs[abort + 2][0], 0x08);
}

TEST_F(OnelinerTest, EnterAloneLeavesBothFilesAsTheyWere) {
    const std::string list = prefix + "one\r\n" + prefix + "two";   // hand-made, no end
    writeFile("VELTOR.dat", list);
    writeFile("VELTOR.ans", "old\r\n");
    EXPECT_EQ(runDoor("\r"), 0);
    EXPECT_EQ(readFile("VELTOR.dat"), list);
    EXPECT_EQ(readFile("VELTOR.ans"), "old\r\n");
}

TEST_F(OnelinerTest, StoresAtMostSeventyTypedCharacters) {
    EXPECT_EQ(runDoor(std::string(75, 'q') + "\r"), 0);
    EXPECT_EQ(readFile("VELTOR.dat"), prefix + std::string(70, 'q') + "\r\n");
}

TEST_F(OnelinerTest, FailuresBeforeTheCallerSeesAnything) {
    struct Case {
        const char* what;
        bool renegade;
        std::size_t renegadeSize;
        bool list;
        int exitCode;
    };
    for (const Case& c : {Case{"no RENEGADE.DAT", false, 0, true, 0},
                          Case{"a short RENEGADE.DAT", true, 100, true, 100},
                          Case{"no VELTOR.dat", true, 9471, false, 2}}) {
        SCOPED_TRACE(c.what);
        testHostReset();
        std::filesystem::remove(path("RENEGADE.DAT"));
        std::filesystem::remove(path("VELTOR.dat"));
        if (c.renegade) writeFile("RENEGADE.DAT", renegadeDat("", c.renegadeSize));
        if (c.list) writeFile("VELTOR.dat", "");
        EXPECT_EQ(runDoor("never typed\r"), c.exitCode);
        EXPECT_TRUE(snapshot.rows.empty());   // no key was ever waited for
        if (!c.renegade) {
            EXPECT_EQ(consoleRowText(1), "RENEGADE.DAT not found!");
        } else {
            EXPECT_NE(testLastRunErrorReport(), "");
        }
        EXPECT_FALSE(fileExists("VELTOR.ans"));
    }
}

TEST_F(OnelinerTest, UnscrambleLowersEveryCode) {
    EXPECT_EQ(unscramble("bmesjd!"), "aldric ");
    EXPECT_EQ(unscramble(std::string("\x00\x01\xFF", 3)), std::string("\xFF\x00\xFE", 3));
    EXPECT_EQ(unscramble(""), "");
}

}  // namespace
