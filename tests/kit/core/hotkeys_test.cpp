#include "kit/core/hotkeys.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kit/core/colour.h"
#include "kit/core/doorinfo.h"
#include "kit/core/input.h"
#include "kit/core/kit_fixture.h"
#include "kit/core/output.h"
#include "kit/core/startup.h"
#include "kit/core/status.h"
#include "kit/screen/ansi.h"
#include "kit/screen/video.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/ports.h"
#include "support/testhost.h"
#include "support/host_fixture.h"

namespace {

int handlerRuns = 0;
void countingHandler() { ++handlerRuns; }

// The kit of a local call with ANSI and local colours, no status line.
void adjustKit() {
    doorInfo.timeLeft = 60;
    handlerRuns = 0;
}

class HotkeyTest : public AdjustedKitTest<adjustKit> {
protected:
    static std::vector<std::string> rows() {
        std::vector<std::string> text;
        for (int row = 1; row <= 25; ++row) text.push_back(consoleRowText(row));
        return text;
    }

    static std::string writeScript(const std::string& name, const std::string& body) {
        std::string path = (std::filesystem::current_path() / name).string();
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        chmod(path.c_str(), 0755);
        return path;
    }

    static bool exists(const std::string& name) { return std::ifstream(name).good(); }
};

TEST_F(HotkeyTest, DispatchRunsOnlyRegisteredLetters) {
    setHotkey('Q', countingHandler, "Quit");
    setHotkey('m', countingHandler, "");     // lower case names the same letter
    struct Case {
        int scanCode;
        bool handled;
    } cases[] = {
        {16, true},     // Alt-Q
        {50, true},     // Alt-M, the last hotkey code
        {17, false},    // Alt-W: no handler
        {0, false},
        {1, false},     // Esc: no letter
        {26, false},    // between the letter rows
        {51, false},    // above the hotkeys
        {72, false},    // cursor up is the key wait's
        {255, false},
    };
    for (const Case& c : cases) {
        handlerRuns = 0;
        std::uint8_t code = static_cast<std::uint8_t>(c.scanCode);
        dispatchHotkey(code);
        EXPECT_EQ(handlerRuns, c.handled ? 1 : 0) << c.scanCode;
        EXPECT_EQ(code, c.handled ? 0 : c.scanCode) << c.scanCode;
    }
}

TEST_F(HotkeyTest, UnregisteredAltKeyReachesTheDoorAsItsScanCode) {
    testKeyboardExtended(16);     // Alt-Q
    EXPECT_EQ(getKey(), 16);
}

TEST_F(HotkeyTest, HelpBoxListsTheKeysAndRestoresTheScreen) {
    consoleGotoXY(1, 5);
    consoleWrite("door screen");
    setLocalForeground(3);
    std::vector<std::string> box;
    std::vector<int> attrs;
    testOnIdle([&] {
        box = rows();
        attrs = {consoleCellAttr(1, 1), consoleCellAttr(1, 5), consoleCellAttr(5, 5), consoleCellAttr(1, 7),
                 consoleCellAttr(9, 7), consoleCellAttr(1, 20)};
        testKeyboardExtended(35);    // an extended key closes it too, scan code and all
    });
    showHelp();
    testOnIdle(nullptr);

    ASSERT_EQ(box.size(), 25u);
    EXPECT_EQ(box[0], "\xDA" + std::string(26, '\xC4') + "\xBF");
    EXPECT_EQ(box[1], "\xB3 \xFE Help for Quillomarde \xFE \xB3");
    EXPECT_EQ(box[2], "\xC0" + std::string(26, '\xC4') + "\xD9");
    EXPECT_EQ(box[3], "");
    EXPECT_EQ(box[4], "UP: Temps + 2");
    EXPECT_EQ(box[5], "DW: Temps - 2");
    std::vector<std::string> altLines;
    for (const std::string& row : box)
        if (row.rfind("ALT-", 0) == 0) altLines.push_back(row);
    EXPECT_EQ(altLines, (std::vector<std::string>{"ALT-C:  Chat w/ user", "ALT-D:  Dos Shell", "ALT-H:  Help",
                                                  "ALT-I:  Information"}));
    EXPECT_EQ(box[19], "- Press [Enter] -");
    EXPECT_EQ(attrs, (std::vector<int>{14, 11, 7, 11, 7, 10}));

    EXPECT_EQ(testKeyboardPending(), 0u);
    EXPECT_EQ(consoleRowText(5), "door screen");
    EXPECT_EQ(localForeground, 3);
    EXPECT_EQ(consoleTextAttr(), 0x03);
}

TEST_F(HotkeyTest, HelpBoxListsEveryNamedLetterInOrder) {
    setHotkey('Z', countingHandler, "Zap");
    setHotkey('A', countingHandler, "Alpha");
    setHotkey('B', countingHandler, "");       // a handler without a name is not listed
    std::vector<std::string> altLines;
    testOnIdle([&] {
        for (const std::string& row : rows())
            if (row.rfind("ALT-", 0) == 0) altLines.push_back(row.substr(0, 5));
        testKeyboardType("\r");
    });
    showHelp();
    testOnIdle(nullptr);
    EXPECT_EQ(altLines, (std::vector<std::string>{"ALT-A", "ALT-C", "ALT-D", "ALT-H", "ALT-I", "ALT-Z"}));
}

TEST_F(HotkeyTest, ChatRunsInsideTheKeyWaitInTheSysopsColour) {
    testKeyboardExtended(46);     // Alt-C
    testKeyboardType("hi\x1b");
    testKeyboardTypeAt(dosMilliseconds() + 1000, "z");
    EXPECT_EQ(getKey(), 'z');     // the door's prompt goes on with the next key

    EXPECT_EQ(consoleRowText(2), "Mode chat engag\x82. ESC pour quitter.");
    EXPECT_EQ(consoleCellAttr(1, 2), 0x0C);
    EXPECT_EQ(consoleRowText(3), "hi\x1b");
    EXPECT_EQ(consoleCellAttr(1, 3), 0x09);
    EXPECT_EQ(consoleTextAttr(), 0x07);
    EXPECT_EQ(currentForeground, 7);
}

TEST_F(HotkeyTest, ChatWordWrap) {
    struct Case {
        const char* what;
        std::string keys;
        std::vector<std::string> lines;     // from the first row of chat text
    } cases[] = {
        {"the unfinished word moves down",
         std::string(70, 'x') + " abcde", {std::string(70, 'x'), "abcde"}},
        {"a line without a space breaks after column 75",
         std::string(80, 'y'), {std::string(75, 'y'), std::string(5, 'y')}},
        {"enter starts a new line and forgets the space",
         "a b\r" + std::string(76, 'w'), {"a b", std::string(75, 'w'), "w"}},
        {"a moved word that fills the new line is broken there",
         std::string(70, 'x') + " " + std::string(80, 'z'), {std::string(70, 'x'), std::string(75, 'z'), "zzzzz"}},
        {"backspace takes a letter off the word",
         std::string(72, 'v') + " ab\bcdef", {std::string(72, 'v'), "acdef"}},
    };
    for (const Case& c : cases) {
        startKit();
        testKeyboardType(c.keys + "\x1b");
        sysopChat();
        std::vector<std::string> lines;
        for (int row = 3; row < 3 + static_cast<int>(c.lines.size()); ++row) lines.push_back(consoleRowText(row));
        // The ESC that ends the chat is echoed after the last word.
        if (!lines.empty() && !lines.back().empty() && lines.back().back() == '\x1b') lines.back().pop_back();
        EXPECT_EQ(lines, c.lines) << c.what;
    }
}

TEST_F(HotkeyTest, ShellRunsComspecElseTheLoginShell) {
    std::string first = writeScript("first.sh", "echo > ran-first");
    std::string login = writeScript("login.sh", "echo > ran-login");

    testSetEnv("COMSPEC", first);
    testSetEnv("SHELL", login);
    consoleWrite("door screen");
    dosShell();
    EXPECT_TRUE(exists("ran-first"));
    EXPECT_FALSE(exists("ran-login"));
    EXPECT_EQ(consoleRowText(1), "door screen");
    EXPECT_EQ(consoleRowText(2), "Sysop is in shell, please wait...");

    testSetEnv("COMSPEC", "");
    dosShell();
    EXPECT_TRUE(exists("ran-login"));

    // A shell that cannot start returns at once; the door goes on.
    testSetEnv("SHELL", "/nonexistent/shell");
    testKeyboardExtended(32);    // Alt-D
    testKeyboardType("k");
    EXPECT_EQ(getKey(), 'k');
}

// The FOSSIL functions the kit calls, in order; each goes on to the driver.
InterruptHandler fossilDriver = nullptr;
std::vector<int> fossilFunctions;
void fossilSpy() {
    fossilFunctions.push_back(interruptRegisters().ah());
    fossilDriver();
}

class RemoteHotkeyTest : public RemoteKitTest {};

TEST_F(RemoteHotkeyTest, ChatColoursEachSideOnBothScreens) {
    callerTypes("hi ");
    std::int64_t later = dosMilliseconds() + 1000;
    testKeyboardTypeAt(later, "yo");
    testKeyboardTypeAt(later + 1000, "\x1b");
    sysopChat();

    // The caller's text in yellow, the sysop's in light blue, each echoed to
    // the other side; the door's own colour afterwards.
    std::string got = callerReceives();
    EXPECT_NE(got.find("\x1b[1;31mMode chat engag\x82. ESC pour quitter.\r\n\x1b[1;34m"), std::string::npos) << got;
    EXPECT_NE(got.find("\x1b[1;33mhi \x1b[1;34myo\x1b\x1b[0;37m"), std::string::npos) << got;
    EXPECT_EQ(consoleRowText(3), "hi yo\x1b");
    EXPECT_EQ(consoleCellAttr(1, 3), 0x0E);
    EXPECT_EQ(consoleCellAttr(3, 3), 0x0E);
    EXPECT_EQ(consoleCellAttr(4, 3), 0x09);
}

TEST_F(RemoteHotkeyTest, CallersEscEndsTheChat) {
    callerTypes("ok\x1b");
    sysopChat();
    std::string got = callerReceives();
    EXPECT_NE(got.find("\x1b[1;33mok\x1b\x1b[0;37m"), std::string::npos) << got;
}

TEST_F(RemoteHotkeyTest, ShellReleasesAndReopensThePort) {
    testSetEnv("COMSPEC", "/bin/true");
    // Should the line come back from the shell in blocking mode, a read
    // gives up after a moment instead of hanging the test.
    timeval patience{0, 20'000};
    setsockopt(caller_.doorFd(), SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    fossilDriver = getIntVec(0x14);
    fossilFunctions.clear();
    setIntVec(0x14, fossilSpy);
    dosShell();
    setIntVec(0x14, fossilDriver);
    // Deactivated before the shell and activated again after; no new speed.
    std::vector<int> lifecycle;
    for (int f : fossilFunctions)
        if (f == 0x00 || f == 0x04 || f == 0x05) lifecycle.push_back(f);
    EXPECT_EQ(lifecycle, (std::vector<int>{0x05, 0x05, 0x04}));
    EXPECT_TRUE(portOpened);
    EXPECT_TRUE(fcntl(caller_.doorFd(), F_GETFL) & O_NONBLOCK) << "the caller's line is left blocking after the shell";
    sendString("still here");
    EXPECT_EQ(callerReceives(), "\r\nSysop is in shell, please wait...\r\nstill here");
}

}  // namespace
