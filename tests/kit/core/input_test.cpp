#include "kit/core/input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/core/kit_fixture.h"
#include "platform/dos.h"
#include "platform/idle.h"
#include "support/splits.h"

namespace {

class InputTest : public KitTest {};

std::string keys(std::initializer_list<int> codes) {
    std::string s;
    for (int c : codes) s += static_cast<char>(c);
    return s;
}

// Reads `count` keys with getKey.
std::string readKeys(int count) {
    std::string got;
    for (int i = 0; i < count; ++i) got += getKey();
    return got;
}

struct KeyCase {
    const char* what;
    std::string typed;
    std::string expected;   // what getKey returns, key by key
};

TEST_F(InputTest, GetKeyTranslatesSequencesAndSkipsControlKeys) {
    const std::vector<KeyCase> cases = {
        {"cursor up", "\x1b[A", keys({5})},
        {"cursor down", "\x1b[B", keys({24})},
        {"cursor right", "\x1b[C", keys({4})},
        {"cursor left", "\x1b[D", keys({19})},
        {"a digit inside the sequence is skipped", "\x1b[2A", keys({5})},
        {"an unknown sequence is dropped whole", "\x1b[Zq", "q"},
        {"ESC then a letter: ESC, then the letter", "\x1b" "x", "\x1bx"},
        {"Ctrl-A is never delivered", "\x01q", "q"},
        {"Ctrl-N with no macro inserts nothing", "\x0eq", "q"},
        {"plain keys pass", "a;\r\b", "a;\r\b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testHostReset();
        inputInit();
        testKeyboardType(c.typed);
        std::string got;
        int exitCode = run([&] { got = readKeys(static_cast<int>(c.expected.size())); });
        EXPECT_EQ(exitCode, -1);
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(testKeyboardPending(), 0u);
    }
}

TEST_F(InputTest, LoneEscapeComesAfterTheKeyPauseAndTheNextKeyStaysItsOwn) {
    testKeyboardType("\x1b");
    testKeyboardTypeAt(500, "x");
    std::int64_t before = dosMilliseconds();
    EXPECT_EQ(getKey(), 27);
    EXPECT_GE(dosMilliseconds() - before, 20);
    EXPECT_EQ(pushedBackKey, 0);
    EXPECT_EQ(getKey(), 'x');
}

TEST_F(InputTest, KeyPauseOnlyWhileTheRestOfASequenceMayBeOnItsWay) {
    std::string pasted;
    for (int i = 0; i < 100; ++i) pasted += static_cast<char>('a' + i % 26);
    struct Case {
        const char* what;
        std::string typed;
        std::string expected;
        std::int64_t pauseMs;
    };
    const Case cases[] = {
        {"a pasted line is taken at once", pasted, pasted, 0},
        {"a whole cursor key", "\x1b[A", keys({5}), 0},
        {"ESC with its next key waiting", "\x1bx", "\x1bx", 0},
        {"a lone ESC", "\x1b", "\x1b", 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testHostReset();
        inputInit();
        testKeyboardType(c.typed);
        std::int64_t before = dosMilliseconds();
        EXPECT_EQ(readKeys(static_cast<int>(c.expected.size())), c.expected);
        EXPECT_EQ(dosMilliseconds() - before, c.pauseMs);
    }
}

// Sequences whose rest comes late, or that a byte of no sequence cuts short.
TEST_F(InputTest, SequencesArriveInPiecesOrCutShort) {
    const std::vector<KeyCase> cut = {
        {"a line end cuts a sequence short and counts", "\x1b[1\rq", "\rq"},
        {"an ESC inside starts a sequence of its own", "\x1b[\x1b[Aq", keys({5}) + "q"},
        {"ESC before a cursor key (Alt and the key)", "\x1b\x1b[Bq", keys({27, 24}) + "q"},
        {"DEL cuts it short and stays the caller's", "\x1b[3\x7fq", "\x7fq"},
        {"a mouse report is no cursor key", "\x1b[<0;10;5Mq", "q"},
        {"nor a private one that ends in A", "\x1b[?1Aq", "q"},
        {"a cursor position report", "\x1b[12;40Rq", "q"},
    };
    for (const auto& c : cut) {
        SCOPED_TRACE(c.what);
        restartKit();
        testKeyboardType(c.typed);
        EXPECT_EQ(readKeys(static_cast<int>(c.expected.size())), c.expected);
        EXPECT_EQ(testKeyboardPending(), 0u);
    }

    // Once ESC [ has come, the rest is waited for wherever it is split, each
    // piece a while after the one before, and a byte that cuts the sequence
    // short does so however late it comes.
    auto typedLate = [](std::size_t count) {
        return [count](const Reads& reads) {
            restartKit();
            testKeyboardType(reads[0]);
            for (std::size_t i = 1; i < reads.size(); ++i) {
                testKeyboardTypeAt(dosMilliseconds() + 300 * static_cast<std::int64_t>(i), reads[i]);
            }
            return readKeys(static_cast<int>(count));
        };
    };
    for (const KeyCase& c : std::vector<KeyCase>{{"F5", "\x1b[15~q", "q"},
                                                 {"Ctrl and cursor right", "\x1b[1;5Cq", keys({4}) + "q"},
                                                 {"the Linux console's F1", "\x1b[[Aq", "q"},
                                                 {"Shift F12", "\x1b[24;2~q", "q"},
                                                 cut[0], cut[3], cut[4], cut[5], cut[6]}) {
        SCOPED_TRACE(c.what);
        expectEveryCutGives(c.typed, c.expected, typedLate(c.expected.size()), {.firstSplit = 2});
    }

    // ESC O with nothing after it is what a caller typed: ESC, then O.
    testKeyboardType("\x1bO");
    testKeyboardTypeAt(dosMilliseconds() + 500, "P");
    std::int64_t before = dosMilliseconds();
    EXPECT_EQ(readKeys(3), "\x1bOP");
    EXPECT_GE(dosMilliseconds() - before, 500);
}

TEST_F(InputTest, KeyMacroIsTypedByCtrlN) {
    keyMacro = "hi";
    testKeyboardType("\x0e");
    EXPECT_EQ(readKeys(2), "hi");
    EXPECT_TRUE(stuffedKeys.empty());
}

TEST_F(InputTest, GetKeyRestartsThePageCount) {
    lineCounter = 17;
    testKeyboardType("k");
    getKey();
    EXPECT_EQ(lineCounter, 1);
}

TEST_F(InputTest, InputFilterTurnsControlCodesIntoDots) {
    // The filter holds 1-7, 10-12, 14-31, 127 and 255; BS, tab and CR pass.
    std::string typed, expected;
    for (int c = 2; c < 256; ++c) {
        if (c == 14 || c == 27) continue;   // Ctrl-N and ESC have their own meaning
        typed += static_cast<char>(c);
        bool filtered = (c <= 7) || c == 10 || c == 11 || c == 12 || (c >= 15 && c <= 31) || c == 127 || c == 255;
        expected += filtered ? '.' : static_cast<char>(c);
    }
    testKeyboardType(typed);
    std::string got;
    for (std::size_t i = 0; i < typed.size(); ++i) got += getInputKey();
    EXPECT_EQ(got, expected);
}

TEST_F(InputTest, SysopExtendedKeys) {
    // Cursor up and down change the time and are not delivered; any other
    // scan code arrives as a character (F1 as ";", cursor left as "K").
    testKeyboardExtended(72);
    testKeyboardExtended(72);
    testKeyboardExtended(80);
    testKeyboardExtended(59);
    testKeyboardExtended(75);
    testKeyboardType("z");
    EXPECT_EQ(waitKey(), ';');
    EXPECT_EQ(waitKey(), 'K');
    EXPECT_EQ(waitKey(), 'z');
    EXPECT_EQ(timeAdjust, 2);
}

TEST_F(InputTest, AWaitDoesNotSpin) {
    // Ten seconds without a key: the status line is refreshed once a second,
    // and with it off the wait hardly wakes at all.
    for (bool statusOn : {true, false}) {
        SCOPED_TRACE(statusOn ? "status line on" : "status line off");
        testHostReset();
        recordStartTime();
        doorInfo.statusLineOn = statusOn;
        statusRedraw = true;
        testKeyboardTypeAt(10000, "k");
        long before = platformWakeups();
        EXPECT_EQ(waitKey(), 'k');
        long wakeups = platformWakeups() - before;
        EXPECT_GE(dosMilliseconds(), 10000);
        if (statusOn) {
            EXPECT_GE(wakeups, 9);
            EXPECT_LE(wakeups, 12);
            EXPECT_FALSE(statusRedraw);
            EXPECT_EQ(consoleRowText(25).substr(69), "119:50");
        } else {
            EXPECT_LE(wakeups, 2);
            EXPECT_TRUE(statusRedraw);
            EXPECT_EQ(consoleRowText(25), "");
        }
    }
}

TEST_F(InputTest, StatusRefreshComesOnTheFirstPassOfEveryWait) {
    doorInfo.statusLineOn = true;
    testClockAdvance(3000);
    testKeyboardType("a");
    waitKey();
    EXPECT_EQ(consoleRowText(25).substr(69), "119:57");
    testClockAdvance(400);
    testKeyboardType("b");
    waitKey();
    // Less than a second since the last refresh, yet a new wait draws again.
    EXPECT_EQ(consoleRowText(25).substr(69), "119:57");
    testClockAdvance(700);
    testKeyboardType("c");
    waitKey();
    EXPECT_EQ(consoleRowText(25).substr(69), "119:56");
}

TEST_F(InputTest, StatusLineOffNeverEndsTheCall) {
    doorInfo.timeLeft = 0;
    testKeyboardTypeAt(5 * 60 * 1000, "k");
    char got = 0;
    EXPECT_EQ(run([&] { got = waitKey(); }), -1);
    EXPECT_EQ(got, 'k');
}

struct LineCase {
    const char* what;
    std::string typed;
    int maxLen;
    std::string text;
    std::string stacked;
    std::string shown;   // the row after the door's prompt "\xFE "
};

TEST_F(InputTest, LineEditor) {
    const std::string seventyFive(75, 'a');
    const std::string prompt = "\xFE ";
    const std::vector<LineCase> cases = {
        {"plain line", "hello\r", 70, "hello", "", prompt + "hello"},
        {"backspace removes the last character", "ab\bc\r", 70, "ac", "", prompt + "ac"},
        {"backspace on an empty line does nothing", "\b\bx\r", 70, "x", "", prompt + "x"},
        {"DEL edits like backspace", "abcX\x7fY\r", 70, "abcY", "", prompt + "abcY"},
        {"DEL on an empty line does nothing", "\x7f\x7f\bx\r", 70, "x", "", prompt + "x"},
        {"keys beyond the limit are dropped", seventyFive + "\r", 70, std::string(70, 'a'), "",
         prompt + std::string(70, 'a')},
        {"backspace frees a place at the limit", std::string(71, 'a') + "\bbc\r", 70,
         std::string(69, 'a') + "b", "", prompt + std::string(69, 'a') + "b"},
        {"no room at all", "abc\r", 0, "", "", "\xFE"},
        {"Enter alone", "\r", 70, "", "", "\xFE"},
        {"a cursor key shows as a dot", "\x1b[Ax\r", 70, ".x", "", prompt + ".x"},
        {"stacking at semicolons", "one;two;three\r", 70, "one", "two;three", prompt + "one;two;three"},
        {"a trailing semicolon", "one;\r", 70, "one", "", prompt + "one;"},
        {"a leading semicolon", ";one\r", 70, "", "one", prompt + ";one"},
        {"pipe codes are typed as they are", "|12red\r", 70, "|12red", "", prompt + "|12red"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testHostReset();
        inputInit();
        consoleClearScreen();
        writeText(prompt);
        testKeyboardType(c.typed);
        String text = "earlier content";
        EXPECT_EQ(run([&] { lineInput(text, c.maxLen, false); }), -1);
        EXPECT_EQ(text.str(), c.text);
        EXPECT_EQ(stackedInput.str(), c.stacked);
        EXPECT_EQ(consoleRowText(1), c.shown) << "what the editor echoed";
        EXPECT_EQ(testKeyboardPending(), 0u);
    }
}

TEST_F(InputTest, LineEditorEchoesWhatItKeeps) {
    testKeyboardType(std::string(72, 'x') + "\bq\r");
    String text;
    lineInput(text, 70, false);
    EXPECT_EQ(consoleRowText(1), std::string(69, 'x') + "q");
    EXPECT_EQ(consoleWhereY(), 2);   // the line was ended
    EXPECT_EQ(consoleWhereX(), 1);
}

TEST_F(InputTest, StackedEntriesAnswerLaterLinesWithoutKeys) {
    testKeyboardType("first;second;third\r");
    String text;
    lineInput(text, 70, false);
    EXPECT_EQ(text.str(), "first");
    consoleClearScreen();
    setForeground(3);
    lineInput(text, 3, false);
    EXPECT_EQ(text.str(), "sec");   // cut to the limit
    EXPECT_EQ(consoleRowText(1), "sec");
    EXPECT_EQ(consoleCellAttr(1, 1), 0x0F);   // shown in white
    EXPECT_EQ(consoleWhereY(), 1);            // no line end
    EXPECT_EQ(currentForeground, 3);          // colour given back
    lineInput(text, 70, false);
    EXPECT_EQ(text.str(), "third");
    EXPECT_TRUE(stackedInput.empty());
}

TEST_F(InputTest, F1InsertsASemicolonThatSplitsTheLine) {
    testKeyboardType("ab");
    testKeyboardExtended(59);
    testKeyboardType("cd\r");
    String text;
    lineInput(text, 70, false);
    EXPECT_EQ(text.str(), "ab");
    EXPECT_EQ(stackedInput.str(), "cd");
}

TEST_F(InputTest, StackingOffKeepsSemicolonsInTheLine) {
    doorInfo.stackingOff = true;
    testKeyboardType("Hi; how");
    testKeyboardExtended(59);     // the sysop's F1 is a ";" too
    testKeyboardType(" are you\r");
    String text;
    lineInput(text, 70, false);
    EXPECT_EQ(text.str(), "Hi; how; are you");
    EXPECT_TRUE(stackedInput.empty());
    testKeyboardType("next\r");
    lineInput(text, 70, false);
    EXPECT_EQ(text.str(), "next") << "nothing was stacked for the next line";
}

TEST_F(InputTest, InputFieldIsPaintedAndTheLineShownWhite) {
    consoleGotoXY(5, 3);
    setBackground(0);
    testKeyboardType("hey\r");
    String text;
    lineInput(text, 10, true);
    EXPECT_EQ(text.str(), "hey");
    EXPECT_EQ(consoleRowText(3), "    hey");
    for (int col = 5; col <= 7; ++col) EXPECT_EQ(consoleCellAttr(col, 3), 0x0F) << col;
    // The rest of the blue field is blanked on the normal background.
    for (int col = 8; col <= 14; ++col) EXPECT_EQ(consoleCellAttr(col, 3) & 0x70, 0x00) << col;
}

TEST_F(InputTest, InputFieldReachingPastTheRightEdgeEnds) {
    consoleGotoXY(30, 2);
    testKeyboardType("end\r");
    String text;
    EXPECT_EQ(run([&] { lineInput(text, 70, true); }), -1);
    EXPECT_EQ(text.str(), "end");
}

TEST_F(InputTest, PopStackedInput) {
    struct Case {
        const char* stacked;
        const char* result;
        const char* rest;
    };
    for (const Case& c : {Case{"a;b;c", "a", "b;c"}, Case{"a;", "a", ""}, Case{";a", "", "a"},
                          Case{"abc", "abc", ""}, Case{"", "", ""}}) {
        SCOPED_TRACE(c.stacked);
        stackedInput = c.stacked;
        EXPECT_EQ(popStackedInput().str(), c.result);
        EXPECT_EQ(stackedInput.str(), c.rest);
    }
}

TEST_F(InputTest, KeyAvailableSeesTheKeyboardAndStuffedKeys) {
    EXPECT_FALSE(keyAvailable());
    stuffedKeys = "s";
    EXPECT_TRUE(keyAvailable());
    stuffedKeys.clear();
    testKeyboardType("k");
    EXPECT_TRUE(keyAvailable());
    pushedBackKey = 'p';
    EXPECT_EQ(getKey(), 'p');
    EXPECT_EQ(pushedBackKey, 0);
    EXPECT_EQ(getKey(), 'k');
}

// --- A remote caller's keys and silence --------------------------------------

class RemoteInputTest : public RemoteKitTest {
protected:
    void SetUp() override {
        RemoteKitTest::SetUp();
        start_ = dosMilliseconds();
    }
    void TearDown() override {
        testOnIdle(nullptr);
        RemoteKitTest::TearDown();
    }
    std::int64_t elapsed() const { return dosMilliseconds() - start_; }
    static int readLine(String& text) {
        return testRunUntilHalt([&text] { lineInput(text, 70, false); });
    }
    std::int64_t start_ = 0;
};

// The keys of the terminals callers use, as they send them: the cursor keys
// give the kit's codes, with or without modifiers, in normal or application
// mode; every other key is dropped whole. Each is followed by a "q", which
// must come through as typed.
TEST_F(RemoteInputTest, FunctionKeysOfCallersTerminals) {
    struct TerminalKey {
        const char* terminal;
        const char* key;
        std::string sent;
        std::string keys;   // what getKey gives before the "q"
    };
    const std::string up = keys({5}), down = keys({24}), right = keys({4}), left = keys({19});
    const TerminalKey table[] = {
        {"xterm", "Up", "\x1b[A", up},
        {"xterm", "Down", "\x1b[B", down},
        {"xterm", "Right", "\x1b[C", right},
        {"xterm", "Left", "\x1b[D", left},
        {"xterm", "Up, application mode", "\x1bOA", up},
        {"xterm", "Left, application mode", "\x1bOD", left},
        {"xterm", "Ctrl-Right", "\x1b[1;5C", right},
        {"xterm", "Shift-Up", "\x1b[1;2A", up},
        {"xterm", "Alt-Left", "\x1b[1;3D", left},
        {"xterm", "Ctrl-Shift-Down", "\x1b[1;6B", down},
        {"xterm", "Home", "\x1b[H", ""},
        {"xterm", "End", "\x1b[F", ""},
        {"xterm", "Home, application mode", "\x1bOH", ""},
        {"xterm", "End, application mode", "\x1bOF", ""},
        {"xterm", "Insert", "\x1b[2~", ""},
        {"xterm", "Delete", "\x1b[3~", ""},
        {"xterm", "PgUp", "\x1b[5~", ""},
        {"xterm", "PgDn", "\x1b[6~", ""},
        {"xterm", "F1", "\x1bOP", ""},
        {"xterm", "F2", "\x1bOQ", ""},
        {"xterm", "F3", "\x1bOR", ""},
        {"xterm", "F4", "\x1bOS", ""},
        {"xterm", "F5", "\x1b[15~", ""},
        {"xterm", "F6", "\x1b[17~", ""},
        {"xterm", "F7", "\x1b[18~", ""},
        {"xterm", "F8", "\x1b[19~", ""},
        {"xterm", "F9", "\x1b[20~", ""},
        {"xterm", "F10", "\x1b[21~", ""},
        {"xterm", "F11", "\x1b[23~", ""},
        {"xterm", "F12", "\x1b[24~", ""},
        {"xterm", "Shift-F1", "\x1b[1;2P", ""},
        {"xterm", "Ctrl-F5", "\x1b[15;5~", ""},
        {"xterm", "Ctrl-Delete", "\x1b[3;5~", ""},
        {"xterm", "Shift-Tab", "\x1b[Z", ""},
        {"xterm", "keypad Enter, application mode", "\x1bOM", ""},
        {"SyncTERM", "Up", "\x1b[A", up},
        {"SyncTERM", "F1", "\x1b[11~", ""},
        {"SyncTERM", "F2", "\x1b[12~", ""},
        {"SyncTERM", "F3", "\x1b[13~", ""},
        {"SyncTERM", "F4", "\x1b[14~", ""},
        {"SyncTERM", "F5", "\x1b[15~", ""},
        {"SyncTERM", "F12", "\x1b[24~", ""},
        {"SyncTERM", "Home", "\x1b[H", ""},
        {"SyncTERM", "End", "\x1b[K", ""},
        {"SyncTERM", "PgUp", "\x1b[V", ""},
        {"SyncTERM", "PgDn", "\x1b[U", ""},
        {"SyncTERM", "Insert", "\x1b[@", ""},
        {"PuTTY", "F1", "\x1b[11~", ""},
        {"PuTTY", "F5", "\x1b[15~", ""},
        {"PuTTY", "Home", "\x1b[1~", ""},
        {"PuTTY", "End", "\x1b[4~", ""},
        {"PuTTY", "Ctrl-Up", "\x1bOA", up},
        {"PuTTY", "Ctrl-Right", "\x1bOC", right},
        {"PuTTY", "F1, Linux keys", "\x1b[[A", ""},
        {"PuTTY", "F5, Linux keys", "\x1b[[E", ""},
        {"PuTTY", "F1, SCO keys", "\x1b[M", ""},
        {"PuTTY", "F12, SCO keys", "\x1b[X", ""},
        {"PuTTY", "F1, VT100+ keys", "\x1bOP", ""},
        {"Linux console", "Up", "\x1b[A", up},
        {"Linux console", "F1", "\x1b[[A", ""},
        {"Linux console", "F2", "\x1b[[B", ""},
        {"Linux console", "F3", "\x1b[[C", ""},
        {"Linux console", "F4", "\x1b[[D", ""},
        {"Linux console", "F5", "\x1b[[E", ""},
        {"Linux console", "F6", "\x1b[17~", ""},
        {"Linux console", "F12", "\x1b[24~", ""},
        {"Linux console", "Shift-F1", "\x1b[25~", ""},
        {"Linux console", "Home", "\x1b[1~", ""},
        {"Linux console", "Insert", "\x1b[2~", ""},
        {"Linux console", "Delete", "\x1b[3~", ""},
        {"Linux console", "End", "\x1b[4~", ""},
        {"Linux console", "PgUp", "\x1b[5~", ""},
        {"Linux console", "PgDn", "\x1b[6~", ""},
        {"Linux console", "keypad 5", "\x1b[G", ""},
    };
    for (const TerminalKey& t : table) {
        SCOPED_TRACE(std::string(t.terminal) + " " + t.key);
        inputInit();
        callerTypes(t.sent + "q");
        std::string got;
        // A decoder that took the "q" into the sequence would wait until the
        // caller counts as silent, and end the call.
        EXPECT_EQ(run([&] {
                      for (char k = getKey(); k != 'q'; k = getKey()) got += k;
                  }),
                  -1);
        EXPECT_EQ(got, t.keys);
        EXPECT_EQ(elapsed(), 0) << "no pause for a whole sequence";
        start_ = dosMilliseconds();
    }
}

TEST_F(RemoteInputTest, APastedLineIsReadWithoutPauses) {
    std::string pasted;
    for (int i = 0; i < 100; ++i) pasted += static_cast<char>('a' + i % 26);
    callerTypes(pasted + "\r");
    String text;
    EXPECT_EQ(readLine(text), -1);
    EXPECT_EQ(text.str(), pasted.substr(0, 70));
    EXPECT_EQ(elapsed(), 0);
}

TEST_F(RemoteInputTest, ASilentCallerIsToldAndLetGo) {
    // Whether or not the status line wakes the wait once a second, the
    // wait sleeps until the silence is up.
    for (bool statusOn : {false, true}) {
        SCOPED_TRACE(statusOn ? "status line on" : "status line off");
        doorInfo.statusLineOn = statusOn;
        doorInfo.inactivitySeconds = 2;
        consoleClearScreen();
        std::int64_t before = dosMilliseconds();
        long wakeupsBefore = platformWakeups();
        String text;
        EXPECT_EQ(readLine(text), 0);
        EXPECT_EQ(dosMilliseconds() - before, 2000);
        EXPECT_LE(platformWakeups() - wakeupsBefore, statusOn ? 3 : 1);
        EXPECT_NE(callerReceives().find("\r\n*** Inactive too long, back to BBS ***\r\n"), std::string::npos);
        EXPECT_EQ(consoleRowText(2), "*** Inactive too long, back to BBS ***");
    }
}

TEST_F(RemoteInputTest, EveryKeyStartsTheSilenceAgain) {
    // The status line wakes the wait once a second; the caller types at the
    // first wake-up and then no more.
    doorInfo.statusLineOn = true;
    doorInfo.inactivitySeconds = 2;
    bool typed = false;
    testOnIdle([this, &typed] {
        if (!typed && elapsed() >= 1000) {
            typed = true;
            callerTypes("a");
        }
    });
    String text;
    EXPECT_EQ(readLine(text), 0);
    EXPECT_TRUE(typed);
    EXPECT_EQ(elapsed(), 3000);
    EXPECT_EQ(callerReceives().find("a\r\n*** Inactive too long"), 0u);
}

// A sysop key that gives the door no key (the time keys, a chat) is
// activity too: the caller's silence counts from when it was done.
TEST_F(RemoteInputTest, ASysopKeyStartsTheSilenceAgain) {
    struct Case {
        const char* what;
        std::uint8_t scanCode;
        std::int64_t sysopDoneAt;   // when the key's work is over
    };
    const Case cases[] = {
        {"cursor up, two minutes more", 72, 1000},
        {"cursor down, two minutes less", 80, 1000},
        {"Alt-C, a chat the sysop ends after half a second", 46, 1500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doorInfo.statusLineOn = true;   // wakes the wait once a second
        doorInfo.inactivitySeconds = 2;
        start_ = dosMilliseconds();
        bool pressed = false;
        testOnIdle([this, &c, &pressed] {
            if (pressed || elapsed() < 1000) return;
            pressed = true;
            testKeyboardExtended(c.scanCode);
            if (c.sysopDoneAt > 1000) testKeyboardTypeAt(start_ + c.sysopDoneAt, "\x1b");
        });
        String text;
        EXPECT_EQ(readLine(text), 0);
        EXPECT_TRUE(pressed);
        // The chat's Escape is taken after the short look for a key sequence.
        EXPECT_GE(elapsed(), c.sysopDoneAt + 2000);
        EXPECT_LE(elapsed(), c.sysopDoneAt + 2050);
        testOnIdle(nullptr);
    }
}

TEST_F(RemoteInputTest, NulBytesAreNoActivity) {
    // A line that sends only NULs, a flood of them at every wake-up, is as
    // silent as one that sends nothing.
    doorInfo.statusLineOn = true;
    doorInfo.inactivitySeconds = 2;
    int floods = 0;
    testOnIdle([this, &floods] {
        if (elapsed() >= 1000) {
            ++floods;
            callerTypes(std::string(3000, '\0'));
        }
    });
    String text;
    EXPECT_EQ(readLine(text), 0);
    EXPECT_GT(floods, 0);
    EXPECT_EQ(elapsed(), 2000);
    EXPECT_NE(callerReceives().find("*** Inactive too long"), std::string::npos);
}

TEST_F(RemoteInputTest, NoLimitWhenOffOrForALocalCall) {
    const std::int64_t tenMinutes = 10 * 60 * 1000;
    // Off: the caller types after ten minutes of silence.
    doorInfo.inactivitySeconds = 0;
    bool typed = false;
    testOnIdle([this, tenMinutes, &typed] {
        if (!typed && elapsed() >= tenMinutes) {
            typed = true;
            callerTypes("k");
        }
    });
    char got = 0;
    EXPECT_EQ(run([&] { got = waitKey(); }), -1);
    EXPECT_EQ(got, 'k');
    EXPECT_GE(elapsed(), tenMinutes);

    // A local call: only the sysop's keyboard, never let go.
    doorInfo.localMode = true;
    doorInfo.inactivitySeconds = 2;
    testKeyboardTypeAt(dosMilliseconds() + tenMinutes, "s");
    EXPECT_EQ(run([&] { got = waitKey(); }), -1);
    EXPECT_EQ(got, 's');
}

}  // namespace
