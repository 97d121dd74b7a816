/*
 * Runs the door's list and bulletin code on real files in the test directory and compares them
 * byte for byte. readDoorDir sets the directory put before the file names, chooseHeader sets
 * headerExt, and readList fills the lines in memory. storeOneliner rewrites VELTOR.dat,
 * rebuildBulletin joins the chosen header and that list, and storeAndPublish brings both files up
 * to date. These functions share global state, so listFilesInit runs before each test, and
 * headerExt must be set before a bulletin is built. Code that ends the program goes through run(),
 * which gives back the exit code.
 */
#include "door/listfiles.h"
#include "door/store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "kit/config/config.h"
#include "kit/core/kit_fixture.h"
#include "platform/dos.h"
#include "platform/system.h"
#include "support/unprivileged.h"

namespace {

// What the store puts before the text it is given.
const std::string prefix = " |08\xFE |07";

// Builds the record with the directory as a length byte at 41 and the characters from 42 on:
// "DATA\\" gives 5 and then bytes 42 to 46. The rest is filled with 0x55, not zeros, so reading
// from a wrong offset shows up.
std::string renegadeDat(const std::string& dir, std::size_t size = 9471) {
    std::string record(size, '\x55');
    record[41] = static_cast<char>(dir.size());
    record.replace(42, dir.size(), dir);
    return record;
}

std::string listOf(int count, const std::string& tag = "line") {
    std::string s;
    for (int i = 1; i <= count; ++i) s += prefix + tag + std::to_string(i) + "\r\n";
    return s;
}

class ListFilesTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        listFilesInit();
    }

    // Takes in every name in the directory, so a temporary file left behind fails a comparison.
    std::set<std::string> namesInDir() const {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir()))
            names.insert(e.path().filename().string());
        return names;
    }
};

TEST_F(ListFilesTest, DoorDirComesFromTheRecord) {
    // The directory on disk is in small letters while the record says DATA; doorDir keeps the
    // record's spelling.
    mkdir(path("data").c_str(), 0755);
    writeFile("RENEGADE.DAT", renegadeDat("DATA\\") + "anything after the record");
    readDoorDir();
    EXPECT_EQ(doorDir, "DATA\\");
    EXPECT_EQ(listFileName(), "DATA\\VELTOR.dat");
}

TEST_F(ListFilesTest, ShortRecordIsRunError100) {
    // One byte short of the 9471 the record needs.
    writeFile("RENEGADE.DAT", renegadeDat("", 9470));
    EXPECT_EQ(run([] { readDoorDir(); }), 100);
}

TEST_F(ListFilesTest, FileExists) {
    writeFile("RENEGADE.DAT", "x");
    EXPECT_TRUE(::fileExists("RENEGADE.DAT"));
    // The name is found whatever its case, as on DOS, though the disk may tell the two apart.
    EXPECT_TRUE(::fileExists("renegade.dat"));
    EXPECT_FALSE(::fileExists("MISSING.DAT"));
    EXPECT_FALSE(::fileExists(""));
}

TEST_F(ListFilesTest, RenegadeDatThatMayOnlyBeReadIsFoundAndRead) {
    // A BBS that owns RENEGADE.DAT lets the door's user read it, no more.
    mkdir(path("data").c_str(), 0755);
    writeFile("RENEGADE.DAT", renegadeDat("DATA\\"));
    chmod(path("RENEGADE.DAT").c_str(), 0444);
    openDirectoryToAll(dir());
    // Root passes over permission bits, so only an unprivileged user shows whether the file is
    // opened for reading alone.
    EXPECT_EQ(runUnprivileged([] {
                  if (!::fileExists("RENEGADE.DAT")) return std::string("not found");
                  readDoorDir();
                  return doorDir.str();
              }),
              "DATA\\");
}

TEST_F(ListFilesTest, HeaderFromTheFirstParameter) {
    // Only the first parameter counts. It is taken as given: there is no VELTOR.ans in the
    // directory.
    testSetParams({"ans", "2"});
    chooseHeader();
    EXPECT_EQ(headerExt, "ans");
    EXPECT_EQ(headerFileName(), "VELTOR.ans");
}

TEST_F(ListFilesTest, ASwitchInFirstPlaceIsNeverTheHeader) {
    // With a single header on disk the draw can only give 1, so that result means the parameter
    // was passed over.
    writeFile("VELTOR.1", "h\r\n");
    struct Case {
        std::vector<std::string> params;
        const char* ext;
    };
    // A switch in first place leads to the draw, even with "3" behind it. A lone "/" is no switch
    // and is taken as the extension, and so is "2", though there is no VELTOR.2.
    for (const Case& c : {Case{{"/P/bbs/drop/node1", "/N2"}, "1"}, Case{{"/N2", "3"}, "1"},
                          Case{{"/"}, "/"}, Case{{"2", "/N2"}, "2"}}) {
        SCOPED_TRACE(c.params[0]);
        testSetParams(c.params);
        chooseHeader();
        EXPECT_EQ(headerExt, c.ext);
    }
}

TEST_F(ListFilesTest, HeaderDrawnAmongTheMatchingNames) {
    // "VELTOR.?" finds VELTOR.1 to VELTOR.3 and the one-letter VELTOR.x, not
    // VELTOR.10 or the list: four names, so 1 to 4 can be drawn.
    for (const char* name : {"VELTOR.1", "VELTOR.2", "VELTOR.3", "VELTOR.x", "VELTOR.10", "VELTOR.dat"})
        writeFile(name, "h\r\n");
    std::set<std::string> drawn;
    for (int second = 0; second < 60; ++second) {
        // The draw depends on the clock, so each step sets another time to get another number.
        testClockSet(10, 0, second, second);
        chooseHeader();
        drawn.insert(headerExt.str());
    }
    // The draw gives a number up to the count of matching names, not the ending of one of them. So
    // 4 may come up and x may not.
    for (const auto& ext : drawn) EXPECT_TRUE(ext == "1" || ext == "2" || ext == "3" || ext == "4") << ext;
    // Asks only that the result varies, without tying the test to certain numbers.
    EXPECT_GE(drawn.size(), 2u);
}

// With nothing to draw from, the extension falls back to 1.
TEST_F(ListFilesTest, NoHeaderFilesGivesOne) {
    chooseHeader();
    EXPECT_EQ(headerExt, "1");
}

TEST_F(ListFilesTest, ReadListLines) {
    struct Case {
        const char* what;
        std::string bytes;
        int count;
        std::string first;
    };
    // Longer than the 255 characters a line in memory holds. The rest is dropped and not read as a
    // line of its own, so the count below is 2.
    const std::string longLine(300, 'L');
    for (const Case& c : {Case{"empty", "", 0, ""}, Case{"three", listOf(3), 3, prefix + "line1"},
                          Case{"only ten of twelve", listOf(12), 10, prefix + "line1"},
                          Case{"a long line is cut", longLine + "\r\nnext\r\n", 2, std::string(255, 'L')},
                          Case{"a lone LF stays in the line", "a\nb\r\n", 1, "a\nb"},
                          Case{"Ctrl-Z ends the file", "one\r\n\x1atwo\r\n", 1, "one"}}) {
        SCOPED_TRACE(c.what);
        writeFile("VELTOR.dat", c.bytes);
        EXPECT_EQ(readList(), c.count);
        // The count is returned and also kept in the global, and the two must agree.
        EXPECT_EQ(onelinerCount, c.count);
        // An empty list has no first line to compare.
        if (c.count > 0) {
            EXPECT_EQ(onelinerLines[0].str(), c.first);
        }
    }
}

TEST_F(ListFilesTest, MissingListIsRunError2) {
    EXPECT_EQ(run([] { readList(); }), 2);
}

// A full list is nine lines, the new one included, so at most eight old ones stay. From ten lines,
// 1 and 2 go, 3 to 10 stay, and the new line makes nine. Line ends of any kind are written back as
// CR LF.
TEST_F(ListFilesTest, StoreKeepsTheLastNineLines) {
    struct Case {
        const char* what;
        std::string before;
        std::string after;
    };
    const std::string added = prefix + "new\r\n";
    const std::string handMade(300, 'h');           // no cut at 255
    // 1,048,576 bytes, to show that length alone neither cuts nor splits a stored line.
    const std::string megabyte(1 << 20, 'm');
    for (const Case& c : {
             Case{"empty list", "", added},
             Case{"eight lines", listOf(8), listOf(8) + added},
             Case{"nine lines: the oldest goes", listOf(9), listOf(9).substr(listOf(1).size()) + added},
             Case{"ten lines: the two oldest go", listOf(10), listOf(10).substr(listOf(2).size()) + added},
             Case{"no line end at the end", listOf(2) + prefix + "last", listOf(2) + prefix + "last\r\n" + added},
             Case{"Ctrl-Z at the end is cut", listOf(2) + "\x1a", listOf(2) + added},
             Case{"lone CR and lone LF end lines too", "a\rb\nc\r\n", "a\r\nb\r\nc\r\n" + added},
             Case{"a list edited on Linux", "one\ntwo\n", "one\r\ntwo\r\n" + added},
             Case{"ten LF lines: the two oldest go", std::string("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n"),
                  "3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n" + added},
             Case{"hand-made lines kept whole in a full list", listOf(8) + handMade + "\r\n",
                  listOf(8).substr(listOf(1).size()) + handMade + "\r\n" + added},
             Case{"a 1 MB line", megabyte + "\r\n", megabyte + "\r\n" + added},
             Case{"a 1 MB line without an end", listOf(8) + megabyte,
                  listOf(8).substr(listOf(1).size()) + megabyte + "\r\n" + added},
         }) {
        SCOPED_TRACE(c.what);
        writeFile("VELTOR.dat", c.before);
        storeOneliner("new");
        // Compared inside EXPECT_TRUE, so a failure prints 400 characters and not a megabyte.
        EXPECT_TRUE(readFile("VELTOR.dat") == c.after) << readFile("VELTOR.dat").substr(0, 400);
    }
    EXPECT_EQ(namesInDir(), (std::set<std::string>{"VELTOR.dat"}));   // nothing left beside it
}

// Of 10000 lines the last eight stay, and 10000 - 8 + 1 = 9993 is the first of them.
TEST_F(ListFilesTest, StoreIntoTenThousandLines) {
    writeFile("VELTOR.dat", listOf(10000));
    storeOneliner("new");
    std::string expected;
    for (int i = 9993; i <= 10000; ++i) expected += prefix + "line" + std::to_string(i) + "\r\n";
    EXPECT_EQ(readFile("VELTOR.dat"), expected + prefix + "new\r\n");
}

TEST_F(ListFilesTest, BulletinIsHeaderThenListWithLineEnds) {
    struct Case {
        const char* what;
        std::string header;
        std::string headerPart;
    };
    // Past 255 bytes, so a header read through short strings would come out cut.
    const std::string art(300, '\xDB');
    for (const Case& c : {
             Case{"plain", "\x1b[1;33mTOP\r\nsecond\r\n", "\x1b[1;33mTOP\r\nsecond\r\n"},
             Case{"last line without an end", "top\r\nend", "top\r\nend\r\n"},
             Case{"a 300-byte line is kept whole", art + "\r\n" + art, art + "\r\n" + art + "\r\n"},
             Case{"bytes as they are, lone CR and LF included", "a\rb\nc\r\n", "a\rb\nc\r\n"},
             Case{"Ctrl-Z ends the header", "top\r\n\x1a" "hidden\r\n", "top\r\n"},
             Case{"empty header", "", ""},
         }) {
        SCOPED_TRACE(c.what);
        writeFile("VELTOR.1", c.header);
        // The last line has no end on purpose: the bulletin must add one, as it does for the
        // header.
        writeFile("VELTOR.dat", listOf(2) + prefix + "no end");
        headerExt = "1";
        rebuildBulletin("VELTOR.ans");
        EXPECT_EQ(readFile("VELTOR.ans"), c.headerPart + listOf(2) + prefix + "no end\r\n");
    }
}

// An unknown or missing value stops the program with exit code 0 and an error on the screen, and
// the style stays at pipe. Of two valid lines the last one counts.
TEST_F(ListFilesTest, BulletinKeywordOfTheConfiguration) {
    struct Case {
        const char* config;
        int exitCode;   // -1: read on to the end
        BulletinStyle style;
    };
    for (const Case& c : {Case{"BBSTYPE SYSOP\r\n", -1, BulletinStyle::pipe},
                          Case{"BULLETIN ANSI\r\n", -1, BulletinStyle::ansi},
                          Case{"bulletin ansi\r\nBULLETIN PIPE\r\n", -1, BulletinStyle::pipe},
                          Case{"BULLETIN HTML\r\n", 0, BulletinStyle::pipe},
                          Case{"BULLETIN\r\n", 0, BulletinStyle::pipe}}) {
        SCOPED_TRACE(c.config);
        // Puts the style back to its default, so no case inherits the one before it.
        listFilesInit();
        writeFile("VELTOR.CFG", c.config);
        // readConfigFile passes the door's own keywords to this handler. It is global, so it is
        // taken out again after the call.
        configExtensionHandler = doorConfigKeyword;
        EXPECT_EQ(run([] { readConfigFile("VELTOR.CFG"); }), c.exitCode);
        configExtensionHandler = nullptr;
        EXPECT_EQ(bulletinStyle, c.style);
        // Both sides are true or false: the message must be there when the program stopped and
        // must be missing when it did not.
        EXPECT_EQ(consoleRowText(1) == "ERROR: Invalid parameter", c.exitCode == 0) << consoleRowText(1);
        // Row 1 would otherwise still show this case's error in the next one.
        consoleClearScreen();
    }
}

// For a host that shows the bulletin as it is: the list's pipe codes become
// ANSI colours there, while the list keeps them as typed and the header is
// copied as it stands.
TEST_F(ListFilesTest, AnsiBulletinTurnsTheListsCodesIntoColours) {
    bulletinStyle = BulletinStyle::ansi;
    writeFile("VELTOR.1", "\x1b[1;33m|07TOP\r\n");
    writeFile("VELTOR.dat", prefix + "caf\x82 |12red\r\nhand-made, no codes\r\n");
    headerExt = "1";
    storeAndPublish("|09blue");
    // The prefix in ANSI: code 08 becomes 1;30 and code 07 becomes 0;37.
    const std::string grey = " \x1b[1;30m\xFE \x1b[0;37m";
    // A list line with codes ends in a colour reset, so its colour can't run into the next line.
    // The line without codes gets none, and |07 in the header stays as text.
    EXPECT_EQ(readFile("VELTOR.ans"), "\x1b[1;33m|07TOP\r\n" + grey + "caf\x82 \x1b[1;31mred\x1b[0m\r\n"
                                      "hand-made, no codes\r\n" + grey + "\x1b[1;34mblue\x1b[0m\r\n");
    EXPECT_EQ(readFile("VELTOR.dat"), prefix + "caf\x82 |12red\r\nhand-made, no codes\r\n" + prefix + "|09blue\r\n");
}

// The header is missing, so the rebuild fails, and it must do so before the old bulletin is
// touched.
TEST_F(ListFilesTest, MissingHeaderLeavesTheOldBulletinWhole) {
    writeFile("VELTOR.dat", listOf(1));
    writeFile("VELTOR.ans", "old bulletin\r\n");
    headerExt = "7";
    EXPECT_EQ(run([] { rebuildBulletin("VELTOR.ans"); }), 2);
    EXPECT_EQ(readFile("VELTOR.ans"), "old bulletin\r\n");
    EXPECT_EQ(namesInDir(), (std::set<std::string>{"VELTOR.ans", "VELTOR.dat"}));
}

TEST_F(ListFilesTest, AStoreClearsWhatKilledStoresLeft) {
    writeFile("VELTOR.dat", listOf(9));
    writeFile("VELTOR.1", "head\r\n");
    writeFile("VELTOR.ans", "head\r\n" + listOf(9));
    headerExt = "1";
    // A node killed after writing its new list and before moving it into
    // place: it leaves the one file it was writing, and the list as it was.
    for (const char* name : {"VELTOR.dat", "VELTOR.ans"}) {
        // The writer runs in a child because it has to die by a real kill, which the test process
        // must survive.
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            TextFile file;
            textReplace(file, name);
            // A shorter text could still sit in memory at the kill, and nothing of it would reach
            // the disk.
            textWriteLine(file, std::string(20000, 'k'));   // past the write buffer
            // SIGKILL can't be caught, so no cleanup runs and the half-written file stays.
            raise(SIGKILL);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // Makes sure the child died by a signal and did not exit in some other way.
        ASSERT_TRUE(WIFSIGNALED(status));
    }
    // The three files written above and one leftover from each killed child.
    EXPECT_EQ(namesInDir().size(), 5u);
    EXPECT_EQ(readFile("VELTOR.dat"), listOf(9));

    storeAndPublish("next");
    std::string expected = listOf(9).substr(listOf(1).size()) + prefix + "next\r\n";
    EXPECT_EQ(readFile("VELTOR.dat"), expected);
    EXPECT_EQ(readFile("VELTOR.ans"), "head\r\n" + expected);
    // Both leftovers are gone. The log is the one new name, made during the store.
    EXPECT_EQ(namesInDir(), (std::set<std::string>{"VELTOR.1", "VELTOR.ans", "VELTOR.dat", "VELTOR.log"}));
}

TEST_F(ListFilesTest, StoringReadsTheListAgain) {
    // Shown at the start: two lines. Meanwhile another node filled it to nine.
    writeFile("VELTOR.dat", listOf(2, "old"));
    writeFile("VELTOR.1", "head\r\n");
    headerExt = "1";
    // Puts the two old lines into memory. If the store wrote from there, "old1" and "old2" would
    // turn up in the file.
    readList();
    writeFile("VELTOR.dat", listOf(9));
    storeAndPublish("mine");
    std::string expected;
    for (int i = 2; i <= 9; ++i) expected += prefix + "line" + std::to_string(i) + "\r\n";
    expected += prefix + "mine\r\n";
    EXPECT_EQ(readFile("VELTOR.dat"), expected);
    EXPECT_EQ(readFile("VELTOR.ans"), "head\r\n" + expected);
}

}  // namespace
