#include "kit/config/numbers.h"

#include <gtest/gtest.h>

namespace {

struct NumberCase {
    const char* text;
    std::int64_t value;
};

TEST(Numbers, DecimalHexadecimalAndEverythingElseZero) {
    const NumberCase cases[] = {
        {"123", 123},   {"  42", 42},   {"+7", 7},     {"-5", -5},      {"0", 0},
        {"$FF", 255},   {"$ff", 255},   {"-$10", -16}, {"$220", 544},   {"007", 7},
        {"", 0},        {"   ", 0},     {"12 ", 0},    {"1a", 0},       {"1.5", 0},
        {"$", 0},       {"-", 0},       {"+", 0},      {"$G", 0},       {"\t5", 0},
        {"5-", 0},      {"--5", 0},     {"$-5", 0},    {"COM1", 0},     {"0x10", 0},
    };
    for (const NumberCase& c : cases) EXPECT_EQ(numberValue(c.text), c.value) << '"' << c.text << '"';
}

TEST(Numbers, FieldsKeepTheLowBitsOfTheirWidth) {
    EXPECT_EQ(numberByte("258"), 2);
    EXPECT_EQ(numberByte("-1"), 255);
    EXPECT_EQ(numberWord("70000"), 4464);
    EXPECT_EQ(numberWord("-1"), 65535);
    EXPECT_EQ(numberInteger("40000"), -25536);
    EXPECT_EQ(numberInteger("-5"), -5);
    // Far longer than any width: wraps instead of overflowing.
    EXPECT_EQ(numberWord("18446744073709551617"), 1);
}

TEST(Numbers, OneCharacterNumbers) {
    EXPECT_EQ(digitNumber('0'), 0);
    EXPECT_EQ(digitNumber('7'), 7);
    EXPECT_EQ(digitNumber('9'), 9);
    EXPECT_EQ(digitNumber('A'), 0);
    EXPECT_EQ(digitNumber(' '), 0);
    EXPECT_EQ(digitNumber('\0'), 0);
}

}  // namespace
