#include "door/pipecodes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/core/kit_fixture.h"

namespace {

class PipeCodesTest : public KitTest {};

struct PipeCase {
    const char* text;
    std::string shown;
    std::vector<int> attrs;   // attribute of each shown character
    int finalAttr;            // the console's colours afterwards
};

TEST_F(PipeCodesTest, CodesBecomeColoursAndNeverShow) {
    const std::vector<PipeCase> cases = {
        {"|07E|15nter", "Enter", {0x07, 0x0F, 0x0F, 0x0F, 0x0F}, 0x0F},
        {"|1xA", "A", {0x01}, 0x01},                          // the x is swallowed
        {"|01|15w", "w", {0x0F}, 0x0F},                        // the last code wins
        {"|20r", "r", {0x47}, 0x47},                           // red background
        {"|20r|16b", "rb", {0x47, 0x07}, 0x07},                 // 16: the first background, black
        {"|09|17b", "b", {0x19}, 0x19},
        {"|25f", "f", {0x17}, 0x17},                           // 24-31 fold onto 0-7
        {"|12ab|5xc", "abc", {0x0C, 0x0C, 0x0C}, 0x0C},         // reuses 12
        {"|XXa", "a", {0x00}, 0x00},                           // black at the start
        {"|04a|XXb", "ab", {0x04, 0x04}, 0x04},                 // the previous code again
        {"|07ab|45c", "abc", {0x07, 0x07, 0x07}, 0x07},         // 075: no such background
        {"|10a|32b|39c", "abc", {0x0A, 0x0A, 0x0A}, 0x0A},      // backgrounds 16-23 are ignored
        {"abc|1", "abc", {0x07, 0x07, 0x07}, 0x01},             // a code cut by the end
        {"abc|", "abc", {0x07, 0x07, 0x07}, 0x00},
        {"", "", {}, 0x07},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        consoleClearScreen();
        setForeground(7);
        setBackground(0);
        pipeWrite(c.text);
        EXPECT_EQ(consoleRowText(1), c.shown);
        for (std::size_t i = 0; i < c.attrs.size(); ++i)
            EXPECT_EQ(consoleCellAttr(static_cast<int>(i) + 1, 1), c.attrs[i]) << "character " << i;
        EXPECT_EQ(consoleTextAttr(), c.finalAttr);
        EXPECT_EQ(consoleWhereY(), 1);
    }
}

// The bulletin's colours for hosts that show the file as it is: each line
// reads as pipeWrite reads it, and gives what an ANSI caller of pipeWrite
// receives, then a reset.
class PipeCodesToAnsiTest : public RemoteKitTest {};

TEST_F(PipeCodesToAnsiTest, TheSameSequencesAnAnsiCallerGetsThenAReset) {
    EXPECT_EQ(pipeCodesToAnsi(" |08\xFE |07caf\x82"), " \x1b[1;30m\xFE \x1b[0;37mcaf\x82\x1b[0m");
    EXPECT_EQ(pipeCodesToAnsi("no codes at all"), "no codes at all");
    EXPECT_EQ(pipeCodesToAnsi(""), "");
    EXPECT_EQ(pipeCodesToAnsi("|07ab|45c"), "\x1b[0;37mab" "c\x1b[0m");   // 075: no colour, nothing sent
    EXPECT_EQ(pipeCodesToAnsi("|39only"), "only") << "nothing set, nothing to reset";
    for (const char* line : {"|07E|15nter", "|1xA", "|01|15w", "|20r|16b", "|25f", "|12ab|5xc", "|XXa", "|04a|XXb",
                             "|10a|32b|39c", "abc|1", "abc|", "| |08\xFE |07|12red|20on red|| x"}) {
        SCOPED_TRACE(line);
        pipeWrite(line);
        std::string sent = callerReceives();
        std::string ansi = pipeCodesToAnsi(line);
        bool reset = ansi.ends_with("\x1b[0m");
        EXPECT_EQ(reset, sent.find('\x1b') != std::string::npos);
        EXPECT_EQ(reset ? ansi.substr(0, ansi.size() - 4) : ansi, sent);
    }
}

TEST_F(PipeCodesTest, WithoutAnsiCodesAreStillConsumed) {
    doorInfo.ansiMode = false;
    pipeWrite("|12red |20on red");
    EXPECT_EQ(consoleRowText(1), "red on red");
    EXPECT_EQ(consoleCellAttr(1, 1), 0x07);
    EXPECT_EQ(consoleTextAttr(), 0x07);
}

TEST_F(PipeCodesTest, PipeWriteLineEndsTheLineAndCountsIt) {
    pipeWriteLine("");
    EXPECT_EQ(consoleWhereY(), 2);
    EXPECT_EQ(lineCounter, 2);
    pipeWriteLine("|15x");
    EXPECT_EQ(consoleRowText(2), "x");
    EXPECT_EQ(consoleWhereY(), 3);
}

TEST_F(PipeCodesTest, LongRunsOfReusedDigitsReadAsZero) {
    std::string text = "|07";
    for (int i = 0; i < 20; ++i) text += "|x5";
    text += "z";
    pipeWrite(text);
    EXPECT_EQ(consoleRowText(1), "z");
    EXPECT_EQ(consoleCellAttr(1, 1), 0x00);
}

}  // namespace
