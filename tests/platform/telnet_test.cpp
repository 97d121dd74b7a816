#include "platform/host/telnet.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/splits.h"

namespace {

using namespace std::string_literals;

// One read into a buffer just large enough: no more bytes than it was given,
// or one more where an IAC held from the read before turns out to be data.
std::string filter(TelnetInput& state, std::string_view bytes) {
    bool mayGrow = state.loneIacIsData && state.phase == TelnetPhase::iac;
    std::string out(bytes.size() + (mayGrow ? 1 : 0), '\0');
    auto* to = reinterpret_cast<std::uint8_t*>(out.data());
    out.resize(telnetFilterInput(state, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), to));
    return out;
}

// What a line in the given way keeps of the reads, in order.
std::string filterReads(const Reads& reads, bool loneIacIsData = false) {
    TelnetInput state;
    state.loneIacIsData = loneIacIsData;
    std::string kept;
    for (std::string_view read : reads) kept += filter(state, read);
    return kept;
}

struct Case {
    std::string in;
    std::string out;
};

// What the peer sends, and what is left of it.
const Case inputCases[] = {
    {"plain text", "plain text"},
    {"", ""},
    {"\xFF\xFF", "\xFF"},                                       // IAC IAC is a data byte
    {"x\xFF\xFB\x01y", "xy"},                                   // WILL ECHO
    {"\xFF\xFC\x01\xFF\xFD\x03\xFF\xFE\x22z", "z"},             // WONT, DO, DONT
    {"a\xFF\xFA\x18\x00VT100\xFF\xF0" "b"s, "ab"},               // terminal type
    {"\xFF\xFA\x1F\x00\x50\x00\x18\xFF\xF0ok"s, "ok"},           // window size
    {"\xFF\xFA\x01\xFF\xFF\x02\xFF\xF0s", "s"},                 // IAC IAC inside a subnegotiation
    {"\xFF\xFA\x01\xFF\x02\xFF\xF0t", "t"},                     // a stray IAC inside it too
    {"\r\0\r\n"s, "\r\r\n"},                     // CR NUL is a bare CR
    {"\0a\0"s, "\0a\0"s},         // NUL elsewhere stays
    {"\xFF\xF1n\xFF\xF6m", "nm"},                               // NOP, AYT
    {"\xFF\xFB\xFF" "q", "q"},                                  // option byte 255 after WILL
    {"1\xFF\xFD\x01" "2\xFF\xFB\x03" "3", "123"},                // negotiation among typing
};

TEST(TelnetInputFilter, TakesCommandsOutWholeWhereverTheReadsSplitThem) {
    for (const Case& c : inputCases) {
        TelnetInput whole;
        EXPECT_EQ(filter(whole, c.in), c.out) << c.in;
        EXPECT_EQ(whole.phase, TelnetPhase::data) << c.in;
        expectEveryCutGives(c.in, c.out, [](const Reads& reads) { return filterReads(reads); });
    }
}

// On a handed-over line an IAC before a byte below 240 (no command) is data.
const Case loneIacCases[] = {
    {"Hi\xFF\x82\xC3\xA9!", "Hi\xFF\x82\xC3\xA9!"},
    {"\xFF\r\0x"s, "\xFF\rx"},                                  // and the CR after it still ends a line
    {"\xFF\xFF\xFF\x41", "\xFF\xFF\x41"},                       // IAC IAC, then a lone IAC
    {"a\xFF\xFB\x01" "b\xFF\xF1" "c\xFF\xFA\x18\x00x\xFF\xF0" "d"s, "abcd"},  // commands still go
};

TEST(TelnetInputFilter, ALoneIacIsDataWhereTheLineSaysSo) {
    for (const Case& c : loneIacCases) {
        expectEveryCutGives(c.in, c.out, [](const Reads& reads) { return filterReads(reads, true); });
    }
}

TEST(TelnetInputFilter, FiltersInPlace) {
    std::string bytes = "k\xFF\xFB\x01" "e\xFF\xFF" "y";
    auto* data = reinterpret_cast<std::uint8_t*>(bytes.data());
    TelnetInput state;
    bytes.resize(telnetFilterInput(state, data, bytes.size(), data));
    EXPECT_EQ(bytes, "ke\xFFy");
}

TEST(TelnetOutput, DoublesEveryFF) {
    const Case cases[] = {{"", ""}, {"abc", "abc"}, {"\xFF", "\xFF\xFF"}, {"a\xFF\xFF" "b", "a\xFF\xFF\xFF\xFF" "b"}};
    for (const Case& c : cases) {
        std::string out(2 * c.in.size(), '\0');
        out.resize(telnetEncodeOutput(reinterpret_cast<const std::uint8_t*>(c.in.data()), c.in.size(),
                                      reinterpret_cast<std::uint8_t*>(out.data())));
        EXPECT_EQ(out, c.out) << c.in;
    }
}

}  // namespace
