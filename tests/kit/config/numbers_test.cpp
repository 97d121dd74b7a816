/*
 * Table tests for turning text into numbers, whole strings first, then fixed widths and single
 * characters. Text that is not a number gives 0 and no error, so a caller can't tell it from a
 * real "0".
 */
#include "kit/config/numbers.h"

#include <gtest/gtest.h>

#include <string_view>
#include <tuple>
#include <utility>

namespace {

struct NumberCase {
    const char* text;
    std::int64_t value;
};

// Leading spaces, one sign and "$" for hexadecimal are accepted, the sign before the "$". A
// trailing space or a tab already makes the whole text 0.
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
    struct Width {
        const char* name;
        // The wider return type lets one table hold all widths, and a byte prints as a number.
        std::int64_t (*read)(std::string_view);
    };
    const Width byte{"byte", [](std::string_view t) -> std::int64_t { return numberByte(t); }};
    const Width word{"word", [](std::string_view t) -> std::int64_t { return numberWord(t); }};
    const Width integer{"integer", [](std::string_view t) -> std::int64_t { return numberInteger(t); }};
    // 258 - 256 = 2, 70000 - 65536 = 4464 and 40000 - 65536 = -25536. The longest text is 2^64 +
    // 1, which leaves 1.
    const std::tuple<Width, const char*, std::int64_t> cases[] = {
        {byte, "258", 2},    {byte, "-1", 255},          {word, "70000", 4464},
        {word, "-1", 65535}, {integer, "40000", -25536}, {integer, "-5", -5},
        // Far longer than any width: wraps instead of overflowing.
        {word, "18446744073709551617", 1},
    };
    for (const auto& [width, text, value] : cases) EXPECT_EQ(width.read(text), value) << width.name << " " << text;
}

TEST(Numbers, OneCharacterNumbers) {
    const std::pair<char, int> cases[] = {{'0', 0}, {'7', 7}, {'9', 9}, {'A', 0}, {' ', 0}, {'\0', 0}};
    // Prints the character's code, since a NUL would not show.
    for (const auto& [digit, value] : cases) EXPECT_EQ(digitNumber(digit), value) << static_cast<int>(digit);
}

}  // namespace
