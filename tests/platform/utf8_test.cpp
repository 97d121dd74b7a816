#include "platform/host/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/splits.h"

namespace {

std::string decode(Utf8Input& state, std::string_view bytes) {
    std::string out(bytes.size() + 1, '\0');
    out.resize(utf8DecodeToCp437(state, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                                 reinterpret_cast<std::uint8_t*>(out.data())));
    return out;
}

std::string encode(const std::string& bytes) {
    std::string out(3 * bytes.size(), '\0');
    out.resize(cp437EncodeUtf8(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                               reinterpret_cast<std::uint8_t*>(out.data())));
    return out;
}

struct Case {
    std::string utf8;
    std::string cp437;
};

// What a UTF-8 terminal sends, and the code page 437 bytes it becomes.
const Case decodeCases[] = {
    {"plain \x1b[A\r", "plain \x1b[A\r"},                     // ASCII and escapes as they are
    {"caf\xC3\xA9 \xC2\xBD", "caf\x82 \xAB"},                 // café ½
    {"\xE2\x96\x88\xE2\x96\x91", "\xDB\xB0"},                 // █░
    {"\xC3\xBF", "\x98"},                                     // ÿ
    {"\xC2\xA0", "\xFF"},                                     // no-break space
    {"\xE2\x82\xAC", "?"},                                    // € is not in code page 437
    {"\xF0\x9F\x98\x80!", "?!"},                              // nor is an emoji
    {"\x80" "a\xBF", "?a?"},                                  // stray continuation bytes
    {"\xC3" "a", "?a"},                                       // cut short by ASCII
    {"\xE2\x96" "\xC3\xA9", "?\x82"},                         // cut short by another character
    {"\xC0\xAF\xE0\x80\xAF", "???"},                          // overlong forms
    // Overlong forms of characters above U+007F that code page 437 has:
    // é in three and in four bytes, π in three, █ in four.
    {"\xE0\x83\xA9\xF0\x80\x83\xA9\xE0\x8F\x80\xF0\x82\x96\x88", "????"},
    {"\xED\xA0\x80", "?"},                                    // a surrogate
    {"\xF4\x90\x80\x80", "?"},                                // above U+10FFFF
    {"\xFE\xFF\xF8", "???"},                                  // bytes UTF-8 never uses
    {"\xE2\x98\xBA", "?"},                                    // a control byte's glyph is no key
};

TEST(Utf8Input, DecodesToCodePage437WhereverTheReadsSplitACharacter) {
    for (const Case& c : decodeCases) {
        expectEveryCutGives(c.utf8, c.cp437, [](const Reads& reads) {
            Utf8Input state;
            std::string got;
            for (std::string_view read : reads) got += decode(state, read);
            return got;
        });
    }
}

TEST(Utf8Input, AnUnfinishedCharacterWaitsForTheNextRead) {
    Utf8Input state;
    EXPECT_EQ(decode(state, "x\xE2\x96"), "x");
    EXPECT_EQ(decode(state, "\x93"), "\xB2");    // ▓
}

TEST(Utf8Output, EveryByteAbove127BecomesItsGlyph) {
    const Case cases[] = {
        {"", ""},
        {"\x1b[1;33mhi\r\n", "\x1b[1;33mhi\r\n"},               // below 128 as it is, controls included
        {"\xE2\x96\x88\xE2\x96\x80\xE2\x96\x84", "\xDB\xDF\xDC"},  // █▀▄
        {"caf\xC3\xA9", "caf\x82"},
        {"\xC2\xA0", "\xFF"},
    };
    for (const Case& c : cases) EXPECT_EQ(encode(c.cp437), c.utf8) << c.utf8;
    // Every byte comes back as itself through the terminal's UTF-8.
    for (int b = 128; b < 256; ++b) {
        std::string one(1, static_cast<char>(b));
        Utf8Input state;
        EXPECT_EQ(decode(state, encode(one)), one) << b;
        EXPECT_EQ(encode(one).find('\xFF'), std::string::npos) << b;
    }
}

}  // namespace
