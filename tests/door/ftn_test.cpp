// The mail network's pure units: the packet the door writes, the readers of
// packets, JAM bases and *.MSG files, the filter for text from elsewhere and
// the remembered state.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "door/ftnjam.h"
#include "door/ftnmessage.h"
#include "door/ftnpacket.h"
#include "door/ftnstate.h"
#include "door/ftnstored.h"
#include "door/ftntext.h"
#include "platform/host/cp437.h"

namespace {

// Reads two bytes as a little-endian 16-bit number. The casts to unsigned char matter where char
// is signed: a byte such as 0xFF would otherwise widen to a negative value and spoil the high
// bits. The caller must keep at + 1 inside the string.
unsigned word(const std::string& b, std::size_t at) {
    return static_cast<unsigned char>(b[at]) | static_cast<unsigned>(static_cast<unsigned char>(b[at + 1])) << 8;
}

// The low byte goes first, so 0x1234 becomes 34 12. The braces build the string from two chars,
// which keeps zero bytes that a C string would end at.
std::string le16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)}; }
std::string le32(std::uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }

// The post the writer tests start from. A test that needs another case changes one field of its
// copy, so the header offsets and the exact text checked below depend on these values.
FtnPost samplePost() {
    FtnPost p;
    ftnParseAddress("21:1/101", p.from);
    ftnParseAddress("21:1/100", p.to);
    p.password = "SECRET";
    p.area = "FSX_DAT";
    p.author = "Alice";
    p.board = "Board A";
    p.text = "Hello |09world";
    p.msgid = ftnMsgid(p.from, 0x1234abcd);
    p.programId = "Veltor's 1.0";
    p.utcOffsetMinutes = 60;
    p.when = {2026, 12, 26, 7, 5, 9};
    return p;
}

// The NUL-terminated fields of the packet's one message, after its header.
std::vector<std::string> messageStrings(const std::string& packet) {
    std::vector<std::string> out;
    // 58 bytes of packet header, then 14 bytes of fixed fields before the message's first string.
    std::size_t at = 58 + 14;
    for (int i = 0; i < 5; ++i) {
        std::size_t end = packet.find('\0', at);
        out.push_back(packet.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

TEST(FtnAddress, ParsedAndWritten) {
    struct Case {
        const char* text;
        bool ok;
        const char* written;
    };
    // The accepted forms show what gets lost on the way back: a domain after @ is dropped and
    // point 0 is written as no point. The refused ones lack a zone or node, have zone 0, a number
    // over 65535, a letter, a point in the wrong place or a dot with nothing after it.
    const Case cases[] = {
        {"21:1/101", true, "21:1/101"},     {"21:1/101.7", true, "21:1/101.7"}, {"21:1/101@fsxnet", true, "21:1/101"},
        {"2:5020/1042.0", true, "2:5020/1042"}, {"21:1", false, ""},          {"1/101", false, ""},
        {"0:1/101", false, ""},             {"21:1/70000", false, ""},          {"21:1/x", false, ""},
        {"21:1.5/101", false, ""},          {"", false, ""},                    {"21:1/101.", false, ""},
    };
    for (const Case& c : cases) {
        FtnAddress a;
        EXPECT_EQ(ftnParseAddress(c.text, a), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(ftnAddressText(a), c.written) << c.text;
        }
    }
}

TEST(FtnPacketWriter, HeaderFieldsAsTossersRead) {
    // The offsets checked here are the wire format, so a change in the writer that moves one field
    // shows up as a run of failures from that field on.
    std::string p = ftnPacketBytes(samplePost());
    EXPECT_EQ(word(p, 0), 101u);    // origin node
    EXPECT_EQ(word(p, 2), 100u);    // destination node
    EXPECT_EQ(word(p, 4), 2026u);
    EXPECT_EQ(word(p, 6), 11u);     // December: months count from 0
    EXPECT_EQ(word(p, 8), 26u);
    EXPECT_EQ(word(p, 10), 7u);
    EXPECT_EQ(word(p, 12), 5u);
    EXPECT_EQ(word(p, 14), 9u);
    EXPECT_EQ(word(p, 18), 2u);     // packet type
    EXPECT_EQ(word(p, 20), 1u);
    EXPECT_EQ(word(p, 22), 1u);
    // The length is given because the literal holds NULs: six letters and two bytes of padding
    // fill the eight-byte password field.
    EXPECT_EQ(p.substr(26, 8), std::string("SECRET\0\0", 8));
    EXPECT_EQ(word(p, 34), 21u);
    EXPECT_EQ(word(p, 36), 21u);
    // The capability word 0x0001 and its copy with the bytes swapped.
    EXPECT_EQ(word(p, 44), 1u);
    EXPECT_EQ(p.substr(40, 2), std::string("\0\1", 2));
    // The zones stand twice in the header, at 34 and 36 and again here at 46 and 48; both pairs
    // must agree with the addresses. The two words after them are the points, 0 for a plain node.
    EXPECT_EQ(word(p, 46), 21u);
    EXPECT_EQ(word(p, 48), 21u);
    EXPECT_EQ(word(p, 50), 0u);
    EXPECT_EQ(word(p, 52), 0u);
    // The packed message and the end mark.
    EXPECT_EQ(word(p, 58), 2u);
    EXPECT_EQ(word(p, 60), 101u);
    EXPECT_EQ(word(p, 62), 100u);
    EXPECT_EQ(word(p, 64), 1u);
    EXPECT_EQ(word(p, 66), 1u);
    // The first zero ends the message text and the other two are the 16-bit end mark, which stands
    // where the next message's type word would be.
    EXPECT_EQ(p.substr(p.size() - 3), std::string("\0\0\0", 3));
    std::vector<std::string> s = messageStrings(p);
    // The date is 19 characters, which with its NUL makes a 20-byte field.
    EXPECT_EQ(s[0], "26 Dec 26  07:05:09");
    EXPECT_EQ(s[1], "IBBS1LINE");
    EXPECT_EQ(s[2], "Alice");
    EXPECT_EQ(s[3], "InterBBS Oneliner");
    // Lines end in a bare CR, and control lines start with byte 1. The literal is split before
    // CHRS because C is a hex digit and would otherwise be taken into the \x01 escape.
    EXPECT_EQ(s[4],
              "AREA:FSX_DAT\r\x01MSGID: 21:1/101 1234abcd\r\x01PID: Veltor's 1.0\r\x01TZUTC: 0100\r\x01"
              "CHRS: CP437 2\rAuthor: Alice\rSource: Board A\rOneliner: Hello |09world\r\r--- Veltor's 1.0\r"
              " * Origin: Board A (21:1/101)\r");
}

// For a point the header's origin net is 0xFFFF, the real net moves to offset 38 and the point
// number goes to offset 50. Parsing the bytes again proves that the reader undoes this and gives
// back net 1, not 65535.
TEST(FtnPacketWriter, PointSendsWithNetMinusOne) {
    FtnPost post = samplePost();
    ftnParseAddress("21:1/101.3", post.from);
    std::string p = ftnPacketBytes(post);
    EXPECT_EQ(word(p, 20), 0xFFFFu);
    EXPECT_EQ(word(p, 38), 1u);       // auxNet
    EXPECT_EQ(word(p, 50), 3u);
    EXPECT_EQ(word(p, 64), 1u);       // the message's own net stays
    FtnPacket back;
    std::string why;
    ASSERT_TRUE(ftnParsePacket(p, back, why)) << why;
    EXPECT_EQ(ftnAddressText(back.from), "21:1/101.3");
}

TEST(FtnPacketWriter, FieldsAtTheirLimits) {
    struct Case {
        std::string author, board, password;
        std::size_t from, origin;   // lengths of the From field and the Origin line
        std::string passwordField;
    };
    const std::string a35(35, 'a'), a36(36, 'b'), b80(80, 'c');
    // The origin length is the 11 characters of the line's opening, the board name, and 11 for a
    // space and the address in brackets: 11 + 1 + 11 = 23 for board B. A long board stops the line
    // at 79. An author of 36 is cut to 35, and CR and LF are dropped, so Al, CR, LF, x counts 3. A
    // password of eight fills its field with no NUL, and a ninth character is lost.
    const Case cases[] = {
        {a35, "B", "", 35, 11 + 1 + 11, std::string(8, '\0')},
        {a36, "B", "12345678", 35, 23, "12345678"},
        {"Al", b80, "123456789", 2, 79, "12345678"},
        {"Al\r\nx", "Board\0A", "", 3, 0, std::string(8, '\0')},
    };
    for (const Case& c : cases) {
        FtnPost post = samplePost();
        post.author = c.author;
        post.board = c.board;
        post.password = c.password;
        std::string p = ftnPacketBytes(post);
        std::vector<std::string> s = messageStrings(p);
        EXPECT_EQ(s[2].size(), c.from) << c.author;
        EXPECT_EQ(p.substr(26, 8), c.passwordField);
        std::size_t origin = s[4].find(" * Origin: ");
        std::size_t end = s[4].find('\r', origin);
        // An origin of 0 in the table means that the line's length is not checked for that case.
        if (c.origin) {
            EXPECT_EQ(end - origin, c.origin) << c.board;
        }
        // A line feed from the author must not reach the text at all, not just the From field: the
        // text repeats the author in a line of its own.
        EXPECT_EQ(s[4].find('\n'), std::string::npos);
    }
}

TEST(FtnPacketWriter, DatesAndZones) {
    // The month in the struct counts from 1, unlike the packet header's, and the year is written
    // with two digits, so 2000 gives 00.
    EXPECT_EQ(ftnDateText({1999, 1, 5, 23, 59, 58}), "05 Jan 99  23:59:58");
    EXPECT_EQ(ftnDateText({2000, 7, 31, 0, 0, 0}), "31 Jul 00  00:00:00");
    EXPECT_EQ(ftnTzutcText(0), "0000");
    // The offset goes in as minutes and comes out as hours and minutes: -300 is -0500 and 330 is
    // 0530. A positive offset has no plus sign.
    EXPECT_EQ(ftnTzutcText(-300), "-0500");
    EXPECT_EQ(ftnTzutcText(330), "0530");
    // The serial is padded to eight hex digits, so 0xf is written as 0000000f.
    EXPECT_EQ(ftnMsgid(samplePost().from, 0xf), "21:1/101 0000000f");
}

TEST(FtnPacketReader, ReadsWhatTheWriterWrote) {
    FtnPacket packet;
    std::string why;
    ASSERT_TRUE(ftnParsePacket(ftnPacketBytes(samplePost()), packet, why)) << why;
    EXPECT_EQ(ftnAddressText(packet.from), "21:1/101");
    EXPECT_EQ(ftnAddressText(packet.to), "21:1/100");
    EXPECT_EQ(packet.password, "SECRET");
    ASSERT_EQ(packet.messages.size(), 1u);
    FtnNetLine line;
    // The third argument is the present time in seconds. It must lie after the sample's date in
    // December 2026, or the reader would replace the date with it; 2,000,000,000 falls in 2033.
    ASSERT_EQ(ftnReadOneliner(packet.messages[0], 2'000'000'000, line, why), FtnVerdict::oneliner);
    EXPECT_EQ(line.area, "FSX_DAT");
    EXPECT_EQ(line.msgid, "21:1/101 1234abcd");
    EXPECT_EQ(line.author, "Alice");
    EXPECT_EQ(line.board, "Board A");
    EXPECT_EQ(line.text, "Hello |09world");
    // 07:05:09 at UTC+1 is 06:05:09 UTC.
    std::int64_t local = 0;
    // ftnParseDate applies no zone, so parsing the hour already moved to UTC gives the value to
    // compare with.
    ASSERT_TRUE(ftnParseDate("26 Dec 26  06:05:09", local));
    EXPECT_EQ(line.postedUtc, local);
}

TEST(FtnPacketReader, BrokenPacketsAreRefused) {
    // The cases are made by damaging one good packet in one place, so a refusal can be put down to
    // that damage.
    std::string good = ftnPacketBytes(samplePost());
    struct Case {
        std::string bytes;
        const char* why;
    };
    std::string type3 = good;
    type3[18] = 3;
    std::string badMessage = good;
    badMessage[58] = 7;
    std::string longDate = good;
    // The 19 characters of the date become 25 and its NUL stays, so the field is properly ended
    // but longer than the format allows.
    longDate.replace(58 + 14, 19, std::string(25, '1'));
    // The cuts are chosen by what they leave. Two bytes off the end take the end mark but keep the
    // text's NUL; three take that NUL as well. The cut at 58 + 14 + 30 keeps the date (20 bytes)
    // and To (10 bytes) whole and ends just where From would begin.
    const Case cases[] = {
        {good.substr(0, 57), "shorter"},
        {type3, "type 2"},
        {good.substr(0, good.size() - 2), "no end mark"},
        {good.substr(0, 58 + 14 + 30), "cut short"},
        {good.substr(0, good.size() - 3), "text cut short"},
        {badMessage, "not a packed message"},
        {longDate, "too long"},
    };
    for (const Case& c : cases) {
        FtnPacket packet;
        std::string why;
        EXPECT_FALSE(ftnParsePacket(c.bytes, packet, why)) << c.why;
        // Looking for a part of the reason makes sure that the packet was refused for the intended
        // fault and not for an earlier one.
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
}

TEST(FtnText, HostileTextIsCutToWhatACallerCouldType) {
    struct Case {
        std::string in;
        FtnCharset charset;
        std::string out;
    };
    // Escape sequences vanish whole, even an unfinished one, and other control bytes are dropped,
    // but a tab becomes a space. A colour code with a valid number stays; other bars are removed
    // and their letters kept. In UTF-8 a malformed sequence gives one question mark per byte, so
    // the surrogate ED A0 80 gives three, while a well-formed character with no CP437 glyph, such
    // as the emoji, gives just one.
    const Case cases[] = {
        {"plain text", FtnCharset::cp437, "plain text"},
        {"\x1b[2J\x1b[31mred\x1b" "c!", FtnCharset::cp437, "red!"},
        {"bell\a nul\x01 del\x7f ff\xff tab\tend", FtnCharset::cp437, "bell nul del ff tab end"},
        {"|07grey |XX |32 |4 |1", FtnCharset::cp437, "|07grey XX 32 4 1"},
        {"|CLclear|PA", FtnCharset::cp437, "CLclearPA"},
        {"Caf\xc3\xa9 \xe2\x96\x91", FtnCharset::utf8, "Caf\x82 \xb0"},
        {"bad \xc3 \xe2\x82 \xc0\xaf \xed\xa0\x80 \xf0\x9f\x98\x80", FtnCharset::utf8, "bad ? ?? ?? ??? ?"},
        {"Ren\xe9", FtnCharset::latin1, "Ren\x82"},
        {"Ren\xe9", FtnCharset::ascii, "Ren?"},
        {"Ren\x82 \xb0\xb1", FtnCharset::cp437, "Ren\x82 \xb0\xb1"},
        {"   spaced   ", FtnCharset::cp437, "spaced"},
        {"\x1b[", FtnCharset::cp437, ""},
    };
    // Conversion comes first, so that the filter and its limit of 70 work on CP437 bytes, where a
    // character such as the accented e counts as one and not as two.
    for (const Case& c : cases) EXPECT_EQ(ftnCleanText(ftnToCp437(c.in, c.charset), true, 70), c.out) << c.in;
}

TEST(FtnText, CutsAtTheLimitAndNeverInsideACode) {
    std::string t69(69, 'x'), t70(70, 'y');
    EXPECT_EQ(ftnCleanText(t70 + "zzz", true, 70), t70);
    // The limit counts the bytes of a colour code too. 69 + 3 and 68 + 3 go over 70, so the code
    // is dropped whole instead of leaving a stray bar or digit; 67 + 3 is exactly 70 and stays.
    EXPECT_EQ(ftnCleanText(t69 + "|07", true, 70), t69);
    EXPECT_EQ(ftnCleanText(std::string(68, 'x') + "|07", true, 70), std::string(68, 'x'));
    EXPECT_EQ(ftnCleanText(std::string(67, 'x') + "|07", true, 70), std::string(67, 'x') + "|07");
    // With false as the second argument no colour codes are allowed, as for names: the bar goes
    // and the digits stay.
    EXPECT_EQ(ftnCleanText("|07name", false, 30), "07name");
    // Width on screen, unlike the limit above, leaves colour codes out: a, b and c make 3.
    EXPECT_EQ(ftnVisibleWidth("|07ab|15c"), 3u);
}

TEST(FtnText, CharsetNamesAndTheGlyphTable) {
    EXPECT_EQ(ftnCharsetFromChrs("CP437 2"), FtnCharset::cp437);
    EXPECT_EQ(ftnCharsetFromChrs(" IBMPC 2"), FtnCharset::cp437);
    EXPECT_EQ(ftnCharsetFromChrs("UTF-8 4"), FtnCharset::utf8);
    EXPECT_EQ(ftnCharsetFromChrs("latin-1 2"), FtnCharset::latin1);
    // An unknown charset is read as ASCII, so its high bytes turn into question marks rather than
    // into wrong letters.
    EXPECT_EQ(ftnCharsetFromChrs("KOI8-R 2"), FtnCharset::ascii);
    // Every glyph of the host's table comes back as its byte.
    for (int b = 128; b < 255; ++b) {
        std::string utf8(cp437Utf8(static_cast<std::uint8_t>(b)));
        EXPECT_EQ(ftnToCp437(utf8, FtnCharset::utf8), std::string(1, static_cast<char>(b))) << b;
    }
}

// A message that passes the To and subject checks, for tests to alter. Kludges go ahead of the
// body in the same text, as a packet carries them. Bob is the sender's name and shows up as author
// when the body names none.
FtnMessage oneliner(const std::string& body, const std::string& kludges = "") {
    FtnMessage m;
    m.fromName = "Bob";
    m.toName = "IBBS1LINE";
    m.subject = "InterBBS Oneliner";
    m.dateText = "01 Feb 26  10:00:00";
    m.text = kludges + body;
    return m;
}

TEST(FtnMessageReader, TableOfMessages) {
    struct Case {
        FtnMessage message;
        FtnVerdict verdict;
        std::string author, board, text;
    };
    FtnMessage otherTo = oneliner("Oneliner: hi\r");
    otherTo.toName = "All";
    FtnMessage otherSubject = oneliner("Oneliner: hi\r");
    otherSubject.subject = "Re: hi";
    // Spaces round the To name and the case of both fields must not matter.
    FtnMessage caseless = oneliner("Oneliner: hi\r");
    caseless.toName = " ibbs1line ";
    caseless.subject = "interbbs oneliner";
    const std::string huge(10240, 'h');
    // What the rows fix: CR, LF or both may end a line; repeated Oneliner lines are joined with a
    // space; a missing author falls back to the sender and a missing source to a question mark.
    // Names are cut at 30 and lose the bars of colour codes, and the text is cut at 70. A message
    // addressed as a oneliner is bad when it has no text, or none left once filtered.
    const Case cases[] = {
        {oneliner("Author: Ann\rSource: Far BBS\rOneliner: one\r"), FtnVerdict::oneliner, "Ann", "Far BBS", "one"},
        {oneliner("Author: Ann\rSource: Far\rOneliner: part one\rOneliner: part two\r"), FtnVerdict::oneliner, "Ann",
         "Far", "part one part two"},
        {oneliner("Author: Ann\nSource: Far\r\nOneliner: lf ends\n"), FtnVerdict::oneliner, "Ann", "Far", "lf ends"},
        {oneliner("Oneliner: no author\r"), FtnVerdict::oneliner, "Bob", "?", "no author"},
        {oneliner("Author: \x1b[5mAnn|CL\rSource: \x1b[2JEvil|07\rOneliner: " + huge + "\r"), FtnVerdict::oneliner,
         "AnnCL", "Evil07", std::string(70, 'h')},
        {oneliner("Author: " + huge + "\rSource: Far\rOneliner: x\r"), FtnVerdict::oneliner, std::string(30, 'h'),
         "Far", "x"},
        {oneliner("Author: Ann\rOneliner: Caf\xc3\xa9\r", "\x01" "CHRS: UTF-8 4\r"), FtnVerdict::oneliner, "Ann", "?",
         "Caf\x82"},
        {oneliner("Author: Ann\rSource: Far\r"), FtnVerdict::bad, "", "", ""},
        {oneliner("Author: Ann\rOneliner: \x1b[2J\a\r"), FtnVerdict::bad, "", "", ""},
        {otherTo, FtnVerdict::other, "", "", ""},
        {otherSubject, FtnVerdict::other, "", "", ""},
        {caseless, FtnVerdict::oneliner, "Bob", "?", "hi"},
    };
    for (const Case& c : cases) {
        FtnNetLine line;
        std::string why;
        ASSERT_EQ(ftnReadOneliner(c.message, 2'000'000'000, line, why), c.verdict) << c.message.text.substr(0, 60);
        if (c.verdict == FtnVerdict::bad) {
            EXPECT_FALSE(why.empty());
        }
        // The line's fields are compared for accepted messages alone, so the empty strings in the
        // other rows are just fillers.
        if (c.verdict != FtnVerdict::oneliner) continue;
        EXPECT_EQ(line.author, c.author);
        EXPECT_EQ(line.board, c.board);
        EXPECT_EQ(line.text, c.text);
    }
}

TEST(FtnMessageReader, TimesAndKeys) {
    FtnNetLine line;
    std::string why;
    // A date in the future is taken as now; a bad one too.
    FtnMessage future = oneliner("Oneliner: x\r");
    future.dateText = "01 Jan 37  00:00:00";
    // The present is set to 1,000,000 seconds, early in 1970, so that the date is sure to lie
    // ahead of it.
    ASSERT_EQ(ftnReadOneliner(future, 1'000'000, line, why), FtnVerdict::oneliner);
    EXPECT_EQ(line.postedUtc, 1'000'000);
    FtnMessage garbled = oneliner("Oneliner: x\r");
    garbled.dateText = "yesterday";
    ASSERT_EQ(ftnReadOneliner(garbled, 1'000'000, line, why), FtnVerdict::oneliner);
    EXPECT_EQ(line.postedUtc, 1'000'000);
    // A JAM base's local seconds, put to UTC by the TZUTC kludge.
    FtnMessage jam = oneliner("Oneliner: x\r");
    // The seconds are used although dateText is also set, and the kludges come from their own
    // list, not from the text.
    jam.localSeconds = 7200;
    jam.kludges = {"TZUTC: -0130", "MSGID: 21:1/102 00000001"};
    ASSERT_EQ(ftnReadOneliner(jam, 1'000'000, line, why), FtnVerdict::oneliner);
    // An offset of -0130 means local time is 90 minutes behind UTC, so 5,400 is added: 7,200
    // becomes 12,600.
    EXPECT_EQ(line.postedUtc, 7200 + 90 * 60);
    EXPECT_EQ(line.msgid, "21:1/102 00000001");
    // Without a MSGID the same words give the same key, other words another.
    FtnNetLine a, b, c;
    // The time and the header fields are the same in all three, so the keys can differ by the
    // words alone.
    ftnReadOneliner(oneliner("Author: A\rOneliner: same\r"), 1, a, why);
    ftnReadOneliner(oneliner("Author: A\rOneliner: same\r"), 1, b, why);
    ftnReadOneliner(oneliner("Author: A\rOneliner: other\r"), 1, c, why);
    EXPECT_EQ(a.msgid, b.msgid);
    EXPECT_NE(a.msgid, c.msgid);
    // Older date forms.
    std::int64_t s1 = 0, s2 = 0;
    // A leading weekday is skipped and missing seconds count as 0, so both forms give the same
    // second.
    EXPECT_TRUE(ftnParseDate("Mon 26 Dec 26 07:05", s1));
    EXPECT_TRUE(ftnParseDate("26 Dec 26  07:05:00", s2));
    EXPECT_EQ(s1, s2);
    EXPECT_FALSE(ftnParseDate("26 Foo 26  07:05:00", s1));
    int minutes = 0;
    EXPECT_FALSE(ftnParseTzutc("5", minutes));
}

TEST(FtnMessageReader, WallTextFitsTheBulletin) {
    FtnNetLine line;
    line.author = std::string(30, 'a');
    line.board = std::string(30, 'b');
    struct Case {
        std::string text;
        std::string wall;
    };
    // A line is the text, a space and author@board, cut to 76 visible columns. After 70 columns of
    // text, 76 - 70 - 2 leaves 4, so two letters for each name; after 60 it leaves 14, so seven
    // each. The colour codes take no room. A text that sets a background gets |16 after it, so the
    // colour does not run on under the names.
    const Case cases[] = {
        {"short", "short |08" + std::string(30, 'a') + "@" + std::string(30, 'b')},
        {std::string(70, 'x'), std::string(70, 'x') + " |08aa@bb"},
        {"|07" + std::string(60, 'x'), "|07" + std::string(60, 'x') + " |08aaaaaaa@bbbbbbb"},
        {"|17blue", "|17blue|16 |08" + std::string(30, 'a') + "@" + std::string(30, 'b')},
    };
    for (const Case& c : cases) {
        line.text = c.text;
        std::string wall = ftnWallText(line, 76);
        EXPECT_EQ(wall, c.wall);
        EXPECT_LE(ftnVisibleWidth(wall), 76u);
    }
}

// A JAM base in memory: the base header, index records and headers with
// subfields, and the texts.
struct JamBuilder {
    // The three files of the base: headers, index and texts. A test may change them directly after
    // add to make a damaged base.
    std::string jhr, jdx, jdt;
    // Written into the base header by the constructor, so changing it later has no effect on jhr.
    // Tests pass the same 1234 to jamScan to mean a base it has read before.
    std::uint32_t created = 1234;

    // The base is the number of the message in the first index slot. It sits at offset 20 of a
    // header padded to 1024 bytes, after which the message headers begin.
    explicit JamBuilder(std::uint32_t base = 1) {
        jhr = std::string("JAM\0", 4) + le32(created) + le32(0) + le32(0) + le32(0xFFFFFFFF) + le32(base);
        jhr.resize(1024, '\0');
    }
    // A subfield is an id, a zero word, a 32-bit length and then the data without a NUL.
    static std::string sub(unsigned id, const std::string& data) { return le16(id) + le16(0) + le32(static_cast<std::uint32_t>(data.size())) + data; }
    // Appends one message to all three files. Offsets are taken from the sizes before anything is
    // appended, so the index record must be built before jhr grows, and the header before jdt
    // grows.
    void add(const std::string& from, const std::string& to, const std::string& subject, const std::string& text,
             std::uint32_t attribute = 0x01000001, const std::string& msgid = "") {
        std::string subs = sub(2, from) + sub(3, to) + sub(6, subject) + sub(2000, "CHRS: CP437 2");
        if (!msgid.empty()) subs += sub(4, msgid);
        // Index records are 8 bytes, so their count plus one is the new number: 1 for an empty
        // index.
        std::uint32_t number = static_cast<std::uint32_t>(jdx.size() / 8 + 1);
        std::string h = std::string("JAM\0", 4) + le16(1) + le16(0) + le32(static_cast<std::uint32_t>(subs.size()));
        for (int i = 0; i < 6; ++i) h += le32(0);
        // These fields start at offset 36 and bring the fixed header to 76 bytes. First is the
        // time written, 86400, which the scan test expects back; the text's offset is at 60 and
        // its length at 64.
        h += le32(86400) + le32(0) + le32(0) + le32(number) + le32(attribute) + le32(0) +
             le32(static_cast<std::uint32_t>(jdt.size())) + le32(static_cast<std::uint32_t>(text.size())) +
             le32(0xFFFFFFFF) + le32(0);
        jdx += le32(0) + le32(static_cast<std::uint32_t>(jhr.size()));
        jhr += h + subs;
        jdt += text;
    }
    // The readers hold references to this builder's strings, so the builder must outlive them. The
    // index size is a copy taken now: after adding to jdx, call files() again.
    JamFiles files() const {
        auto reader = [](const std::string& b) {
            return [&b](std::uint64_t off, std::size_t len, std::string& out) {
                // A read past the end still returns true with fewer bytes or none, so it is up to
                // the scan to notice a short result.
                out = off < b.size() ? b.substr(static_cast<std::size_t>(off), len) : "";
                return true;
            };
        };
        return {reader(jhr), reader(jdx), reader(jdt), jdx.size()};
    }
};

TEST(FtnJamReader, NewMessagesOnlyAndHostileOnesNamed) {
    JamBuilder jam;
    jam.add("Ann", "IBBS1LINE", "InterBBS Oneliner", "Author: Ann\rOneliner: first\r", 0x01000001, "21:1/102 1");
    jam.add("Ann", "All", "hello", "not a oneliner\r");
    jam.add("Ann", "IBBS1LINE", "InterBBS Oneliner", "Oneliner: gone\r", 0x80000000);   // deleted
    jam.add("Eve", "IBBS1LINE", "InterBBS Oneliner", "Oneliner: \x1b[2Jwiped\r");
    jam.jdx += le32(0) + le32(0xFFFFFFFF);                                                 // an empty slot
    jam.jdx += le32(0) + le32(999999);                                                     // a header nowhere
    JamScan scan;
    std::string why;
    // The arguments after the files are the remembered creation stamp, the last number read and
    // the most slots to read.
    ASSERT_TRUE(jamScan(jam.files(), 1234, 0, 1000, scan, why)) << why;
    // Slot 6 has no usable header but still counts as read, so a damaged message is not reported
    // again on the next scan.
    EXPECT_EQ(scan.lastNumber, 6u);
    // Of the six slots, 1, 2 and 4 are returned. The deleted message and the empty slot are passed
    // by without a report, and slot 6 is listed as bad.
    ASSERT_EQ(scan.messages.size(), 3u);
    EXPECT_EQ(scan.messages[0].where, "#1");
    ASSERT_EQ(scan.bad.size(), 1u);
    EXPECT_EQ(scan.bad[0], "#6: no message header");
    FtnNetLine line;
    ASSERT_EQ(ftnReadOneliner(scan.messages[0], 1'000'000, line, why), FtnVerdict::oneliner);
    EXPECT_EQ(line.msgid, "21:1/102 1");
    EXPECT_EQ(line.postedUtc, 86400);
    EXPECT_EQ(ftnReadOneliner(scan.messages[1], 1'000'000, line, why), FtnVerdict::other);
    ASSERT_EQ(ftnReadOneliner(scan.messages[2], 1'000'000, line, why), FtnVerdict::oneliner);
    EXPECT_EQ(line.text, "wiped");

    // Read on from where it stopped: nothing new; a new base: all again.
    ASSERT_TRUE(jamScan(jam.files(), 1234, 6, 1000, scan, why));
    EXPECT_TRUE(scan.messages.empty());
    // The stamp 99 differs from the base's 1234, so the remembered 6 is ignored and reading starts
    // from the first slot.
    ASSERT_TRUE(jamScan(jam.files(), 99, 6, 1000, scan, why));
    EXPECT_EQ(scan.messages.size(), 3u);
    // Thousands at once: only the newest are read.
    ASSERT_TRUE(jamScan(jam.files(), 1234, 0, 2, scan, why));
    // Six slots with a limit of 2 leave the oldest 4 unread.
    EXPECT_EQ(scan.passedOver, 4u);
}

TEST(FtnJamReader, UnsoundBasesAndMessages) {
    JamBuilder jam(100);
    jam.add("Ann", "IBBS1LINE", "InterBBS Oneliner", "Oneliner: x\r");
    JamScan scan;
    std::string why;
    ASSERT_TRUE(jamScan(jam.files(), 1234, 99, 10, scan, why));
    // The number comes from the base number and the slot, 100 + 0. The message's own header says 1
    // here, since the builder counts from 1.
    EXPECT_EQ(scan.lastNumber, 100u);
    EXPECT_EQ(scan.messages.size(), 1u);

    JamBuilder huge;
    huge.add("Ann", "IBBS1LINE", "InterBBS Oneliner", "Oneliner: x\r");
    // Overwrites the length at offset 64 of the first message header, which starts right after the
    // 1024-byte base header.
    huge.jhr.replace(1024 + 64, 4, le32(0x7FFFFFFF));                 // TxtLen
    ASSERT_TRUE(jamScan(huge.files(), 1234, 0, 10, scan, why));
    ASSERT_EQ(scan.bad.size(), 1u);
    EXPECT_EQ(scan.bad[0], "#1: too large");

    JamBuilder cut;
    cut.add("Ann", "IBBS1LINE", "InterBBS Oneliner", "Oneliner: x\r");
    cut.jdt.resize(3);
    // The header promises more text than the three bytes left. The message is listed as bad, but
    // the scan itself succeeds, so one broken message does not stop the others.
    ASSERT_TRUE(jamScan(cut.files(), 1234, 0, 10, scan, why));
    EXPECT_EQ(scan.bad.size(), 1u);

    JamBuilder notJam;
    notJam.jhr[0] = 'X';
    // A wrong signature, in contrast, fails the whole scan, and the reason is given in why.
    EXPECT_FALSE(jamScan(notJam.files(), 0, 0, 10, scan, why));
    EXPECT_FALSE(why.empty());
}

std::string storedMessage(const std::string& from, const std::string& to, const std::string& subject,
                          const std::string& text) {
    // A 190-byte header filled with zeros: From at 0 and To at 36, 36 bytes each, the subject at
    // 72 and the date at 144. Replacing equal lengths keeps the size, and the zeros left over end
    // the fields. A value wider than its field would run into the next one.
    std::string h(190, '\0');
    h.replace(0, from.size(), from);
    h.replace(36, to.size(), to);
    h.replace(72, subject.size(), subject);
    h.replace(144, 19, "02 Feb 26  12:00:00");
    return h + text + std::string(1, '\0');
}

TEST(FtnStoredReader, TableOfMessageFiles) {
    struct Case {
        std::string bytes;
        bool ok;
        FtnVerdict verdict;
        std::string text;
    };
    std::string fullWidth = storedMessage("Ann", "IBBS1LINE", "InterBBS Oneliner", "Oneliner: a\r");
    fullWidth.replace(0, 36, std::string(36, 'F'));   // no NUL inside the field
    // The fourth file is cut after the 12 characters of its one line, so it has neither CR nor
    // NUL, and the text must still be read to the end. The last is shorter than the header and is
    // refused.
    const Case cases[] = {
        {storedMessage("Ann", "IBBS1LINE", "InterBBS Oneliner", "\x01MSGID: 21:1/100 5\rAuthor: Ann\rOneliner: hi\r"),
         true, FtnVerdict::oneliner, "hi"},
        {storedMessage("Ann", "All", "Chat", "hello\r"), true, FtnVerdict::other, ""},
        {fullWidth, true, FtnVerdict::oneliner, "a"},
        {storedMessage("Ann", "IBBS1LINE", "InterBBS Oneliner", "Oneliner: ab\r").substr(0, 190 + 12), true,
         FtnVerdict::oneliner, "ab"},
        {std::string(100, 'x'), false, FtnVerdict::bad, ""},
    };
    for (const Case& c : cases) {
        FtnMessage m;
        std::string why;
        ASSERT_EQ(ftnParseStoredMessage(c.bytes, m, why), c.ok);
        if (!c.ok) continue;
        FtnNetLine line;
        ASSERT_EQ(ftnReadOneliner(m, 2'000'000'000, line, why), c.verdict);
        if (c.verdict == FtnVerdict::oneliner) {
            EXPECT_EQ(line.text, c.text);
        }
    }
    // The number is what stands before .msg in either case. A result of 0 means that the name is
    // not that of a numbered message.
    EXPECT_EQ(ftnStoredMessageNumber("12.msg"), 12u);
    EXPECT_EQ(ftnStoredMessageNumber("7.MSG"), 7u);
    EXPECT_EQ(ftnStoredMessageNumber("x.msg"), 0u);
    EXPECT_EQ(ftnStoredMessageNumber("12.msg.bak"), 0u);
    EXPECT_EQ(ftnStoredMessageNumber(".msg"), 0u);
}

TEST(FtnState, WrittenAndReadBack) {
    FtnState s;
    s.serial = 0xdeadbeef;
    s.jamCreated = 42;
    s.jamLast = 7;
    s.msgLast = 12;
    ftnRemember(s.own, "21:1/101 00000001", ftnOwnKept);
    ftnRemember(s.seen, "21:1/102 0000000a", ftnSeenKept);
    // The lines begin with a space and hold bars and a byte above 127, all of which must survive
    // being written to text and parsed again.
    s.times = {{100, " |08\xFE |07one"}, {200, " |08\xFE |07two |08a@b"}};
    FtnState back = ftnParseState(ftnStateText(s));
    EXPECT_EQ(back.serial, s.serial);
    EXPECT_EQ(back.jamCreated, 42u);
    EXPECT_EQ(back.jamLast, 7u);
    EXPECT_EQ(back.msgLast, 12u);
    EXPECT_TRUE(ftnRemembers(back.own, "21:1/101 00000001"));
    EXPECT_TRUE(ftnRemembers(back.seen, "21:1/102 0000000a"));
    ASSERT_EQ(back.times.size(), 2u);
    EXPECT_EQ(back.times[1].line, s.times[1].line);
    // Garbage reads as nothing.
    FtnState junk = ftnParseState("SERIAL zz\r\nJAM 1\r\nTIME x y\r\nMSG -1\r\n");
    EXPECT_EQ(junk.serial, 0u);
    EXPECT_EQ(junk.jamLast, 0u);
    EXPECT_TRUE(junk.times.empty());
    std::deque<std::string> ids;
    // With a limit of 3, adding 0 to 4 pushes out the oldest and leaves 2, 3 and 4.
    for (int i = 0; i < 5; ++i) ftnRemember(ids, std::to_string(i), 3);
    EXPECT_FALSE(ftnRemembers(ids, "1"));
    EXPECT_TRUE(ftnRemembers(ids, "4"));
}

TEST(FtnState, MergeOrdersByTimeAndKeepsNine) {
    std::vector<std::string> list = {"a", "b", "a", "old"};
    std::vector<FtnTimedLine> known = {{10, "a"}, {20, "b"}, {30, "a"}};
    // Equal lines are matched in order and a known time is used once, so the first a gets 10 and
    // the second 30 instead of both getting 10.
    std::vector<FtnTimedLine> timed = ftnTimesOf(list, known);
    ASSERT_EQ(timed.size(), 4u);
    EXPECT_EQ(timed[0].postedUtc, 10);
    EXPECT_EQ(timed[2].postedUtc, 30);
    EXPECT_EQ(timed[3].postedUtc, 30);   // unknown: the time of the line before
    // Together there are seven lines and the last argument keeps six, so the oldest, a at 10, is
    // dropped. At the equal time 30 the lines already in the list stay ahead of the one from the
    // net.
    std::vector<FtnTimedLine> merged = ftnMergeLines(timed, {{15, "net15"}, {40, "net40"}, {30, "net30"}}, 6);
    std::vector<std::string> order;
    for (const FtnTimedLine& l : merged) order.push_back(l.line);
    EXPECT_EQ(order, (std::vector<std::string>{"net15", "b", "a", "old", "net30", "net40"}));
}

}  // namespace
