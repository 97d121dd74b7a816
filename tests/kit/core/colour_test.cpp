#include "kit/core/colour.h"

#include <gtest/gtest.h>

#include "kit/core/kit_fixture.h"

namespace {

class ColourTest : public KitTest {};

std::uint8_t attr(int fg, int bg) { return static_cast<std::uint8_t>(bg * 16 + fg); }

TEST_F(ColourTest, LocalColoursFollowForegroundAndFoldedBackground) {
    struct Case {
        int foreground, background;
        std::uint8_t expected;
    };
    for (const Case& c : {Case{7, 0, attr(7, 0)}, Case{15, 1, attr(15, 1)}, Case{1, 9, attr(1, 1)},
                          Case{12, 8, attr(12, 0)}, Case{14, 15, attr(14, 7)}}) {
        setForeground(c.foreground);
        setBackground(c.background);
        EXPECT_EQ(consoleTextAttr(), c.expected) << c.foreground << "/" << c.background;
        EXPECT_EQ(currentForeground, c.foreground);
        EXPECT_EQ(currentBackground, c.background & 7);
    }
}

TEST_F(ColourTest, ForegroundAfterABlueBackgroundKeepsItLocally) {
    setBackground(1);
    setForeground(7);
    EXPECT_EQ(consoleTextAttr(), attr(7, 1));
}

TEST_F(ColourTest, WithoutAnsiNothingChanges) {
    setForeground(3);
    doorInfo.ansiMode = false;
    setForeground(12);
    setBackground(4);
    EXPECT_EQ(consoleTextAttr(), attr(3, 0));
    EXPECT_EQ(currentForeground, 3);
    EXPECT_EQ(currentBackground, 0);
}

TEST_F(ColourTest, MonochromeScreenKeepsItsColoursButTheKitRemembers) {
    doorInfo.localColor = false;
    setForeground(10);
    setBackground(2);
    EXPECT_EQ(consoleTextAttr(), attr(7, 0));
    EXPECT_EQ(currentForeground, 10);
    EXPECT_EQ(localForeground, 10);
    EXPECT_EQ(localBackground, 2);
}

TEST_F(ColourTest, ColoursOutsideTheSixteenAreIgnored) {
    setForeground(2);
    setBackground(3);
    for (int wrong : {16, 23, 59, -1}) {
        setBackground(wrong);
        setForeground(wrong);
    }
    EXPECT_EQ(consoleTextAttr(), attr(2, 3));
    EXPECT_EQ(currentForeground, 2);
    EXPECT_EQ(currentBackground, 3);
}

}  // namespace
