/*
 * Checks which answers the door gives to a peer's telnet option requests, and that the requests
 * vanish from the typed data. A Line joins the option state to the input filter: bytes go in
 * through feed, which returns the data left over, and the answers they caused wait in the options
 * until answers takes them out. The opening offer waits there from construction, so a test takes
 * it out before it compares later answers. A table of conversations is played with whole reads and
 * again byte by byte, and separate tests cover a filter without options and a flood that fills the
 * answer room.
 */
#include "platform/host/telnet_options.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/host/telnet.h"
#include "support/splits.h"

namespace {

using namespace std::string_literals;

// The bytes of one telnet command.
std::string cmd(std::uint8_t verb, std::uint8_t option) {
    // The casts are needed because a braced list does not allow narrowing from uint8_t to char. An
    // option of 255 is not doubled: the byte after the verb is the option whatever its value.
    return std::string{static_cast<char>(telnetIac), static_cast<char>(verb), static_cast<char>(option)};
}
std::string will(std::uint8_t o) { return cmd(telnetWill, o); }
std::string wont(std::uint8_t o) { return cmd(telnetWont, o); }
std::string doo(std::uint8_t o) { return cmd(telnetDo, o); }
std::string dont(std::uint8_t o) { return cmd(telnetDont, o); }

constexpr std::uint8_t linemode = 34, newEnviron = 39, timingMark = 6;

// A negotiating line's input: what the filter leaves as data, and the answers due.
struct Line {
    TelnetOptions options;
    TelnetInput input;
    Line() {
        // The filter's state points at the options in this same object, so a copied Line would go
        // on answering into the original's options.
        input.answers = &options;
        telnetOptionsOffer(options);
    }
    std::string answers() {
        std::string out(options.answerLength, '\0');
        // Taking the answers also empties the store, so each call returns only what has come due
        // since the last one.
        out.resize(telnetOptionsTakeAnswers(options, reinterpret_cast<std::uint8_t*>(out.data())));
        return out;
    }
    std::string feed(std::string_view bytes) {
        std::string out(bytes.size(), '\0');
        auto* to = reinterpret_cast<std::uint8_t*>(out.data());
        // The filter only takes bytes out here, so a buffer as long as the read is large enough
        // and is cut to the count returned.
        out.resize(telnetFilterInput(input, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), to));
        return out;
    }
};

TEST(TelnetOptions, TheDoorOpensByOfferingEchoAndSga) {
    Line line;
    EXPECT_EQ(line.answers(), will(telnetEcho) + will(telnetSga));
    telnetOptionsOffer(line.options);   // offered once only
    EXPECT_EQ(line.answers(), "");
}

// Each request of the peer and the door's one answer ("" for none), from a
// line whose opening offer has gone out.
struct Exchange {
    std::string request;
    std::string answer;
};
struct Conversation {
    const char* what;
    std::vector<Exchange> exchanges;
};

// State carries over from one exchange to the next within a conversation, so their order matters.
// The two directions of an option are separate: WILL BINARY gets DO BINARY, and a later DO BINARY
// still gets its own WILL BINARY. DO ECHO at the start gets no answer because it accepts the
// door's offer; after DONT ECHO has refused that offer, the same DO ECHO is a new request and gets
// WILL ECHO.
const std::vector<Conversation> conversations = {
    {"a SyncTERM caller's opening",
     {{will(telnetBinary), doo(telnetBinary)},
      {doo(telnetBinary), will(telnetBinary)},
      {will(telnetSga), doo(telnetSga)},
      {doo(telnetSga), ""},     // the answer to the door's offer
      {doo(telnetEcho), ""}}},
    {"the same opening in one read",
     {{will(telnetBinary) + doo(telnetBinary) + will(telnetSga) + doo(telnetSga) + doo(telnetEcho),
       doo(telnetBinary) + will(telnetBinary) + doo(telnetSga)}}},
    {"a request repeated is answered once",
     {{will(telnetBinary), doo(telnetBinary)},
      {will(telnetBinary), ""},
      {doo(telnetBinary), will(telnetBinary)},
      {doo(telnetBinary), ""},
      {doo(telnetEcho), ""},
      {doo(telnetEcho), ""}}},
    {"terminal type and window size are taken, and what comes of them",
     {{will(telnetTtype), doo(telnetTtype)},
      {will(telnetNaws), doo(telnetNaws)},
      {"\xFF\xFA\x1F\x00\x50\x00\x18\xFF\xF0"s, ""},
      {"\xFF\xFA\x18\x00" "ANSI\xFF\xF0"s, ""}}},
    {"the door does no terminal type or window size of its own",
     {{doo(telnetTtype), wont(telnetTtype)}, {doo(telnetNaws), wont(telnetNaws)}}},
    {"the peer's echo is refused (the door echoes)", {{will(telnetEcho), dont(telnetEcho)}}},
    {"every other option is refused",
     {{will(linemode), dont(linemode)},
      {doo(newEnviron), wont(newEnviron)},
      {doo(timingMark), wont(timingMark)},
      {will(200), dont(200)},
      {doo(255), wont(255)}}},
    {"a refusal of what is off needs no answer",
     {{wont(linemode), ""}, {dont(telnetTtype), ""}, {wont(telnetBinary), ""}}},
    {"the peer refuses the door's offers, then asks for echo after all",
     {{dont(telnetEcho), ""}, {dont(telnetSga), ""}, {doo(telnetEcho), will(telnetEcho)}}},
    {"turning off what was on is agreed to once",
     {{will(telnetBinary), doo(telnetBinary)},
      {wont(telnetBinary), dont(telnetBinary)},
      {wont(telnetBinary), ""},
      {doo(telnetSga), ""},
      {dont(telnetSga), wont(telnetSga)},
      {dont(telnetSga), ""},
      {will(telnetBinary), doo(telnetBinary)}}},
    {"requests among typing",
     {{"h" + will(telnetBinary) + "i", doo(telnetBinary)}}},
};

TEST(TelnetOptions, EachRequestGetsTheDoorsOneAnswerWhereverTheReadsSplitIt) {
    for (const Conversation& c : conversations) {
        SCOPED_TRACE(c.what);
        for (bool byteByByte : {false, true}) {
            // A fresh line for each way of reading, since options agreed in the first pass would
            // leave the same requests unanswered in the second.
            Line line;
            // Takes the opening offer out, which would otherwise stand before the first answer.
            line.answers();
            for (const Exchange& e : c.exchanges) {
                std::string data;
                // Byte by byte, the three bytes of a command arrive in three calls, so the filter
                // has to remember between reads how far it got.
                for (std::string_view read : byteByByte ? bytesOf(e.request) : Reads{e.request}) data += line.feed(read);
                EXPECT_EQ(line.answers(), e.answer) << testing::PrintToString(e.request)
                                                    << (byteByByte ? " a byte at a time" : "");
                // Only typing is left of what the peer sent.
                EXPECT_EQ(data.find('\xFF'), std::string::npos);
            }
        }
    }
}

TEST(TelnetOptions, WithoutNegotiationTheFilterOnlyStrips) {
    TelnetInput input;   // a line handed over: no answers
    // Of these seven bytes the two commands take six, which leaves the one typed letter.
    std::string bytes = will(telnetBinary) + doo(telnetEcho) + "k";
    std::string out(bytes.size(), '\0');
    out.resize(telnetFilterInput(input, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                                 reinterpret_cast<std::uint8_t*>(out.data())));
    EXPECT_EQ(out, "k");
}

TEST(TelnetOptions, AFloodOfRequestsFillsTheRoomAndARequestLeftOverIsAnsweredLater) {
    Line line;
    line.answers();
    std::string flood;
    // The options run from 100 to 199 and start over, and a refused one is answered again each
    // time it returns, so the 3000 requests ask for more answers than there is room for.
    for (int i = 0; i < 3000; ++i) flood += will(static_cast<std::uint8_t>(100 + i % 100));
    // WILL BINARY comes last, when no room is left for its answer. Had the option been marked as
    // on all the same, the repeat below would count as already answered and get nothing.
    line.feed(flood + will(telnetBinary));
    std::string answers = line.answers();
    // Only whole answers of three bytes are stored, so the capacity is rounded down to a multiple
    // of 3.
    EXPECT_EQ(answers.size(), telnetAnswerCapacity / 3 * 3);
    EXPECT_EQ(answers.substr(answers.size() - 3), dont(164)) << "the last that found room";
    // Left as it was, so the peer's next WILL BINARY is answered.
    line.feed(will(telnetBinary));
    EXPECT_EQ(line.answers(), doo(telnetBinary));
}

}  // namespace
