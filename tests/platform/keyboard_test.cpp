// The key decoder: what a terminal sends, as the PC keys the kit reads.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/keyboard.h"
#include "support/splits.h"

namespace {

// An extended key takes two entries, a 0 and then the scan code, and both appear in the result.
std::vector<int> drain() {
    std::vector<int> keys;
    while (localKeyReady()) keys.push_back(localKeyPop());
    return keys;
}

// The keys of the reads, taken one after the other before the pause that
// decides what an unfinished sequence was.
std::vector<int> decode(const Reads& reads) {
    // The queue and the decoder's unfinished bytes outlive a call, so what an earlier case left is
    // cleared first.
    localKeyClear();
    for (std::string_view read : reads) decodeTerminalKeys(read);
    // Without this a lone escape would stay pending and be missing from the result.
    decodeKeysTimeout();
    return drain();
}

struct KeyCase {
    const char* name;
    std::string bytes;
    std::vector<int> keys;
};

TEST(KeyDecoder, TurnsTerminalBytesIntoPcKeys) {
    // A high byte is read by what follows it. 0xC3 before 0xA9 is a UTF-8 letter and gives 0x82;
    // 0xC3 before 'b' is 0x43, 'C', with the meta bit, so Alt+C, {0, 46}. Literals such as "\x1b"
    // "a" are split because the hex escape would otherwise take in the 'a'.
    const std::vector<KeyCase> cases = {
        {"printable", "aZ ~", {'a', 'Z', ' ', '~'}},
        {"enter as CR", "\r", {13}},
        {"enter as LF", "\n", {13}},
        {"CR LF is one enter", "\r\n", {13}},
        {"two enters", "\r\r", {13, 13}},
        {"backspace as DEL", "\x7f", {8}},
        {"backspace as BS", "\b", {8}},
        {"tab", "\t", {9}},
        {"control keys as themselves", "\x03\x13\x0b", {3, 19, 11}},
        {"NUL dropped", std::string("a\0b", 3), {'a', 'b'}},
        {"lone escape", "\x1b", {27}},
        {"escape escape", "\x1b\x1b", {27, 27}},
        {"escape then a digit", "\x1b" "1", {27, '1'}},
        {"cursor up", "\x1b[A", {0, 72}},
        {"cursor down", "\x1b[B", {0, 80}},
        {"cursor right", "\x1b[C", {0, 77}},
        {"cursor left", "\x1b[D", {0, 75}},
        {"application cursor up", "\x1bOA", {0, 72}},
        {"modified cursor left", "\x1b[1;5D", {0, 75}},
        {"home and end", "\x1b[H\x1b[F\x1bOH\x1bOF", {0, 71, 0, 79, 0, 71, 0, 79}},
        {"home end tilde", "\x1b[1~\x1b[4~\x1b[7~\x1b[8~", {0, 71, 0, 79, 0, 71, 0, 79}},
        {"insert delete", "\x1b[2~\x1b[3~", {0, 82, 0, 83}},
        {"page up and down", "\x1b[5~\x1b[6~", {0, 73, 0, 81}},
        {"F1-F4 as ESC O", "\x1bOP\x1bOQ\x1bOR\x1bOS", {0, 59, 0, 60, 0, 61, 0, 62}},
        {"F1-F5 as ESC [ n ~", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~", {0, 59, 0, 60, 0, 61, 0, 62, 0, 63}},
        {"F6-F10", "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", {0, 64, 0, 65, 0, 66, 0, 67, 0, 68}},
        {"F1 of the Linux console", "\x1b[[A\x1b[[E", {0, 59, 0, 63}},
        {"shift tab", "\x1b[Z", {0, 15}},
        {"alt letters by escape", "\x1bq\x1bp\x1b" "a\x1bl\x1bz\x1bm", {0, 16, 0, 25, 0, 30, 0, 38, 0, 44, 0, 50}},
        {"alt with shift", "\x1bX", {0, 45}},
        {"alt letters by the meta bit", "\xe8\xc3", {0, 35, 0, 46}},
        {"unknown sequence dropped", "\x1b[99~x\x1b[200~", {'x'}},
        {"mouse-like garbage dropped", "\x1b[<0;1;1Mk", {'k'}},
        {"ESC O then a non-key is Alt+O", "\x1bOz", {0, 24, 'z'}},
        {"UTF-8 letter with a CP437 glyph", "\xc3\xa9\xc3\x91", {0x82, 0xA5}},
        {"UTF-8 without a glyph is dropped", "\xe2\x82\xac" "a", {'a'}},
        {"UTF-8 symbol of a control byte is no control key", "\xe2\x98\xba", {}},
        {"broken UTF-8 then ASCII", "\xe2\x82" "b", {'b'}},
        {"a lone high letter byte is the meta bit", "\xc3" "b", {0, 46, 'b'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same keys must come out however the bytes are cut into reads, so CR and LF in
        // separate reads are still one enter.
        expectEveryCutGives(c.bytes, c.keys, decode);
    }
}

TEST(KeyDecoder, SequencesSplitAcrossReadsDecodeWhole) {
    localKeyClear();
    // Three sequences in ten reads: ESC [ 1 5 ~ gives 0, 63, ESC O A gives 0, 72, and the bytes
    // 0xC3 0xA4 give 0x84.
    for (std::string_view part : {"\x1b", "[", "1", "5", "~", "\x1b", "O", "A", "\xc3", "\xa4"}) {
        decodeTerminalKeys(part);
    }
    // Each sequence is complete with its last byte, so no timeout is needed to release it.
    EXPECT_FALSE(decodeKeysPending());
    EXPECT_EQ(drain(), (std::vector<int>{0, 63, 0, 72, 0x84}));
}

TEST(KeyDecoder, TimeoutDecidesWhatAnUnfinishedSequenceWas) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<int> keys;
    };
    // 0xE1 without its meta bit is 0x61, 'a', so the timeout turns it into Alt+A, {0, 30}. An
    // unfinished ESC [ 1 is given back as the three keys typed.
    const std::vector<Case> cases = {
        {"lone escape", "\x1b", {27}},
        {"escape O alone is Alt+O", "\x1bO", {0, 24}},
        {"escape [ typed by hand", "\x1b[1", {27, '[', '1'}},
        {"meta letter that looks like a UTF-8 start", "\xe1", {0, 30}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        localKeyClear();
        decodeTerminalKeys(c.bytes);
        EXPECT_TRUE(decodeKeysPending());
        // Nothing may be queued early: a key given out now could not be taken back if the rest of
        // the sequence arrived.
        EXPECT_TRUE(drain().empty());
        decodeKeysTimeout();
        EXPECT_FALSE(decodeKeysPending());
        EXPECT_EQ(drain(), c.keys);
    }
}

TEST(KeyQueue, ExtendedKeysReadAsZeroThenScanAndClearEmptiesAll) {
    localKeyClear();
    EXPECT_FALSE(localKeyReady());
    // An empty queue also pops 0, the same value that starts an extended key, so a caller has to
    // ask localKeyReady first.
    EXPECT_EQ(localKeyPop(), 0);
    localKeyPush('a');
    localKeyPushExtended(59);
    EXPECT_EQ(drain(), (std::vector<int>{'a', 0, 59}));

    // Leaves 'x' in the queue and the escape in the decoder. Clearing must drop both, or a later
    // timeout would still deliver 27.
    decodeTerminalKeys("x\x1b");
    localKeyClear();
    EXPECT_FALSE(localKeyReady());
    EXPECT_FALSE(decodeKeysPending());
}

}  // namespace
