#include "kit/core/display.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kit/core/colour.h"
#include "kit/core/doorinfo.h"
#include "kit/core/hotkeys.h"
#include "kit/core/input.h"
#include "kit/core/kit_fixture.h"
#include "kit/core/output.h"
#include "kit/core/startup.h"
#include "kit/core/status.h"
#include "kit/screen/ansi.h"
#include "kit/screen/video.h"
#include "platform/console.h"
#include "platform/ports.h"
#include "support/fossil_spy.h"
#include "support/testhost.h"
#include "support/host_fixture.h"

namespace {

// The prompt as a row shows it (its trailing blank is not told apart from
// an empty cell).
constexpr const char* morePrompt = "[C]ontinue, (S)top, (N)on-stop ?";

std::string numberedLines(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += "Line " + std::to_string(i) + "\r\n";
    return text;
}

// The kit of a local call with ANSI, without a status line.
void adjustKit() { doorInfo.timeLeft = 60; }

class DisplayTest : public AdjustedKitTest<adjustKit> {
protected:
    static void putFile(const std::string& name, const std::string& bytes) {
        std::filesystem::path path(name);
        if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
        std::ofstream(name, std::ios::binary) << bytes;
    }

    static bool rowShows(const std::string& text) {
        for (int row = 1; row <= consoleRows(); ++row)
            if (consoleRowText(row) == text) return true;
        return false;
    }

    static bool screenContains(const std::string& text) {
        for (int row = 1; row <= consoleRows(); ++row)
            if (consoleRowText(row).find(text) != std::string::npos) return true;
        return false;
    }
};

TEST_F(DisplayTest, ChoosesTheVariantForTheGraphicsLevel) {
    struct Case {
        const char* what;
        int graphics;
        std::vector<std::string> files;   // each holds its own name
        std::string name;
        std::string shown;                // "" : not found
    } cases[] = {
        {"ANSI caller takes ANS over ASC", 3, {"WELCOME.ANS", "WELCOME.ASC", "WELCOME"}, "WELCOME", "WELCOME.ANS"},
        {"ANSI caller with only the plain file", 3, {"WELCOME"}, "WELCOME", "WELCOME"},
        {"ASC before the plain file", 3, {"WELCOME.ASC", "WELCOME"}, "WELCOME", "WELCOME.ASC"},
        {"music level", 4, {"WELCOME.MUS", "WELCOME.ANS"}, "WELCOME", "WELCOME.MUS"},
        {"a level above 4 starts at 4", 9, {"WELCOME.MUS"}, "WELCOME", "WELCOME.MUS"},
        {"level 2 never takes ANS", 2, {"WELCOME.ANS"}, "WELCOME", ""},
        {"level 0 tries only the name", 0, {"WELCOME.ASC", "WELCOME"}, "WELCOME", "WELCOME"},
        {"level 0 without the plain file", 0, {"WELCOME.ANS"}, "WELCOME", ""},
        {"a name with an extension is taken as it is", 3, {"WELCOME.1", "WELCOME.1.ANS"}, "WELCOME.1", "WELCOME.1"},
        {"a dot in a directory counts", 3, {"ART.D/WELCOME", "ART.D/WELCOME.ANS"}, "ART.D/WELCOME", "ART.D/WELCOME"},
        {"names ignore case", 3, {"welcome.ans"}, "WELCOME", "welcome.ans"},
        {"no variant at all", 3, {}, "WELCOME", ""},
        {"a file named ERROR is not shown instead", 3, {"ERROR"}, "WELCOME", ""},
    };
    for (const Case& c : cases) {
        startKit();
        std::string dir = "case" + std::to_string(&c - cases) + "/";
        std::filesystem::create_directory(dir);
        for (const std::string& file : c.files) putFile(dir + file, file);
        // The ERROR file sits where a bare name would open it.
        std::filesystem::current_path(dir);
        doorInfo.graphicsMode = static_cast<std::uint8_t>(c.graphics);
        displayFile(c.name);
        std::filesystem::current_path("..");

        if (c.shown.empty())
            EXPECT_EQ(consoleRowText(1), c.name + " not found!") << c.what;
        else
            EXPECT_EQ(consoleRowText(1), c.shown) << c.what;
        EXPECT_TRUE(pagePauseOn) << c.what;
        EXPECT_FALSE(localAnsi) << c.what;
    }
}

TEST_F(DisplayTest, MorePromptEveryTwentyThreeLines) {
    struct Case {
        const char* what;
        int graphics;
        std::string file;
        std::string name;
        int lines;
        bool pagePause;
        std::string answers;     // one key per prompt
        int prompts;
        int lastShown;
        bool morePromptOff = false;
    } cases[] = {
        {"continue", 3, "WELCOME", "WELCOME", 30, true, "c", 1, 30},
        {"any key continues, twice", 3, "WELCOME", "WELCOME", 50, true, "xC", 2, 50},
        {"non-stop", 3, "WELCOME", "WELCOME", 50, true, "N", 1, 50},
        {"stop", 3, "WELCOME", "WELCOME", 30, true, "s", 1, 23},
        {"exactly one page", 3, "WELCOME", "WELCOME", 23, true, "", 0, 23},
        {"page pause off", 3, "WELCOME", "WELCOME", 30, false, "", 0, 30},
        {"ANS is non-stop", 3, "WELCOME.ANS", "WELCOME", 30, true, "", 0, 30},
        {"ASC is non-stop", 2, "WELCOME.ASC", "WELCOME", 30, true, "", 0, 30},
        {"MUS has the prompt", 4, "WELCOME.MUS", "WELCOME", 30, true, "c", 1, 30},
        {"a named ANS file has the prompt", 3, "WELCOME.ANS", "WELCOME.ANS", 30, true, "c", 1, 30},
        {"MOREPROMPT OFF", 3, "WELCOME.1", "WELCOME.1", 40, true, "", 0, 40, true},
    };
    for (const Case& c : cases) {
        startKit();
        std::string dir = "case" + std::to_string(&c - cases) + "/";
        putFile(dir + c.file, numberedLines(c.lines));
        doorInfo.graphicsMode = static_cast<std::uint8_t>(c.graphics);
        doorInfo.morePromptOff = c.morePromptOff;
        pagePauseOn = c.pagePause;

        // The hook runs only when the display waits for a key with none typed.
        int prompts = 0;
        bool promptShown = true;
        testOnIdle([&] {
            promptShown = promptShown && screenContains(morePrompt);
            if (prompts < static_cast<int>(c.answers.size()))
                testKeyboardType(std::string(1, c.answers[prompts]));
            ++prompts;
        });
        displayFile(dir + c.name);
        testOnIdle(nullptr);

        EXPECT_EQ(prompts, c.prompts) << c.what;
        EXPECT_TRUE(promptShown) << c.what;
        EXPECT_FALSE(screenContains(morePrompt)) << c.what;
        EXPECT_TRUE(rowShows("Line " + std::to_string(c.lastShown))) << c.what;
        EXPECT_FALSE(rowShows("Line " + std::to_string(c.lastShown + 1))) << c.what;
        EXPECT_EQ(pagePauseOn, c.pagePause) << c.what;
    }
}

TEST_F(DisplayTest, EndsAtCtrlZAndResetsTheColour) {
    putFile("WELCOME.ANS", "\x1b[1;31mbefore\x1a after");
    setForeground(14);
    displayFile("WELCOME");
    EXPECT_EQ(consoleRowText(1), "before");
    EXPECT_EQ(consoleTextAttr(), 0x07);
    EXPECT_EQ(currentForeground, 7);
    EXPECT_FALSE(localAnsi);
}

TEST_F(DisplayTest, CtrlSHoldsTheDisplayUntilAKey) {
    putFile("WELCOME", "held text");
    testKeyboardType("\x13");
    std::string shownWhileHeld = "?";
    testOnIdle([&] {
        shownWhileHeld = consoleRowText(1);
        testKeyboardType("x");
    });
    displayFile("WELCOME");
    testOnIdle(nullptr);
    EXPECT_EQ(shownWhileHeld, "");
    EXPECT_EQ(consoleRowText(1), "held text");
}

TEST_F(DisplayTest, CtrlCOrCtrlKStopsAtOnceWithoutColourReset) {
    for (const char* abortKeys : {"\x03", "\x0b", "\x13\x03"}) {
        startKit();
        putFile("WELCOME", "\x1b[1;33m" + numberedLines(30));
        // The caller answers the more-prompt and then aborts.
        testOnIdle([&] { testKeyboardType(std::string("c") + abortKeys); });
        displayFile("WELCOME");
        testOnIdle(nullptr);
        EXPECT_TRUE(rowShows("Line 23"));
        EXPECT_FALSE(rowShows("Line 24"));
        EXPECT_EQ(consoleTextAttr(), 0x0E);     // still the file's yellow
        EXPECT_TRUE(pagePauseOn);
        EXPECT_FALSE(localAnsi);
    }
}

// What the kit hands the FOSSIL, with "<purge>" where it discards the
// queued output; every call goes on to the driver.
InterruptHandler fossilDriver = nullptr;
std::string fossilCalls;
void fossilSpy() {
    Registers& r = interruptRegisters();
    Registers before = r;
    if (r.ah() == 0x09) fossilCalls += "<purge>";
    fossilDriver();
    fossilCalls += fossilBytesTaken(before, r);
}

class RemoteDisplayTest : public RemoteKitTest {
protected:
    static bool rowShows(const std::string& text) {
        for (int row = 1; row <= consoleRows(); ++row)
            if (consoleRowText(row) == text) return true;
        return false;
    }
};

TEST_F(RemoteDisplayTest, CallersCtrlCStopsAndThrowsAwayWhatWasNotSent) {
    writeFile("WELCOME", "\x1b[1;33m" + numberedLines(30));
    pagePauseOn = true;
    bool typed = false;
    testOnIdle([&] {
        if (!typed) callerTypes("c\x03");   // answers the more-prompt, then aborts
        typed = true;
    });
    fossilDriver = getIntVec(0x14);
    fossilCalls.clear();
    setIntVec(0x14, fossilSpy);
    displayFile("WELCOME");
    setIntVec(0x14, fossilDriver);
    testOnIdle(nullptr);

    // The output still queued is discarded right after the prompt is taken
    // back; then only the empty line goes out, and no colour.
    std::string shown = "\x1b[1;33m" + numberedLines(23) + "[C]ontinue, (S)top, (N)on-stop ? " + std::string(33, '\b');
    EXPECT_EQ(fossilCalls, shown + "<purge>\r\n");
    std::string got = callerReceives();
    EXPECT_EQ(got.find("Line 24"), std::string::npos);
    EXPECT_EQ(got.substr(got.size() - 2), "\r\n");
    EXPECT_TRUE(rowShows("Line 23"));
    EXPECT_FALSE(rowShows("Line 24"));
    EXPECT_TRUE(pagePauseOn);
    EXPECT_FALSE(localAnsi);
}

// Every character the caller gets has had its own key check (a status call)
// before it went to the driver, and the checked characters go over in
// blocks, not one call each.
TEST_F(RemoteDisplayTest, EachCharacterIsCheckedForAKeyAndRunsGoInBlocks) {
    std::string art;
    for (int i = 0; art.size() < 20000; ++i)
        art += "\x1b[1;3" + std::to_string(i % 8) + "m\xdb\xdb line " + std::to_string(i) + "\r\n";
    art += "\x1b[MFcde\x0e after the music";
    writeFile("ART.ANS", art);
    static std::vector<std::string> calls;      // "" a status call, else the bytes a call took
    calls.clear();
    fossilDriver = getIntVec(0x14);
    setIntVec(0x14, [] {
        Registers& r = interruptRegisters();
        Registers before = r;
        fossilDriver();
        std::string taken = fossilBytesTaken(before, r);
        if (before.ah() == 0x03) calls.emplace_back();
        else if (!taken.empty()) calls.push_back(taken);
    });
    displayFile("ART");
    setIntVec(0x14, fossilDriver);

    // Up to the file's last character (the colour reset follows it).
    std::size_t checks = 0, transmitCalls = 0;
    std::string shown;
    bool eachChecked = true;
    for (const std::string& call : calls) {
        if (shown.size() >= art.size()) break;
        if (call.empty()) {
            ++checks;
            continue;
        }
        shown += call;
        ++transmitCalls;
        eachChecked = eachChecked && checks >= shown.size();
    }
    EXPECT_EQ(shown.substr(0, art.size()), art);
    EXPECT_TRUE(eachChecked);
    EXPECT_EQ(checks, art.size()) << "one check per character";
    EXPECT_LT(transmitCalls, art.size() / 100);
    EXPECT_EQ(callerReceives(), art + "\x1b[0;37m");
}

TEST_F(RemoteDisplayTest, CallerGetsTheFileUnchangedThenTheDefaultColour) {
    std::string art = "\x1b[2J\x1b[1;44;37mart\x00\xff\xdb\x1b[0m\r\n";
    writeFile("ART.ANS", art);
    displayFile("ART");
    EXPECT_EQ(callerReceives(), art + "\x1b[0;37m");
}

TEST_F(RemoteDisplayTest, NotFoundGoesToBothSides) {
    displayFile("MISSING");
    EXPECT_EQ(callerReceives(), "MISSING not found!\r\n");
    EXPECT_EQ(consoleRowText(1), "MISSING not found!");
}

}  // namespace
