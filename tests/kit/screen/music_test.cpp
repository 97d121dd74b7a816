// ANSI music timings, read from the test host's speaker recorder under the
// manual clock.
#include "kit/screen/music.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "support/testhost.h"
#include "support/host_fixture.h"

namespace {

class MusicTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        musicReset();
    }
};

struct Note {
    int hz;
    std::int64_t soundMs;
    std::int64_t silentMs;   // until the next tone, or until the player returned
    bool operator==(const Note&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Note& n) {
    return out << "{" << n.hz << " Hz, " << n.soundMs << " ms, then " << n.silentMs << " ms silent}";
}

struct Played {
    std::vector<Note> notes;
    std::int64_t totalMs;
};

Played play(std::string_view commands) {
    std::size_t first = testSpeakerEvents().size();
    std::int64_t startMs = dosMilliseconds();
    playMusic(commands);
    std::int64_t endMs = dosMilliseconds();
    const std::vector<SpeakerEvent>& events = testSpeakerEvents();
    Played result{{}, endMs - startMs};
    for (std::size_t i = first; i < events.size(); ++i) {
        if (events[i].frequencyHz == 0) continue;
        std::int64_t off = i + 1 < events.size() ? events[i + 1].atMs : endMs;
        std::int64_t next = endMs;
        for (std::size_t j = i + 1; j < events.size(); ++j) {
            if (events[j].frequencyHz != 0) {
                next = events[j].atMs;
                break;
            }
        }
        result.notes.push_back({events[i].frequencyHz, off - events[i].atMs, next - off});
    }
    return result;
}

struct Case {
    const char* commands;
    std::vector<Note> notes;
    std::int64_t totalMs = -1;   // checked when not -1
};

void runCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commands);
        musicReset();
        Played p = play(c.commands);
        EXPECT_EQ(p.notes, c.notes);
        if (c.totalMs >= 0) {
            EXPECT_EQ(p.totalMs, c.totalMs);
        }
        // The speaker is off when the player returns.
        if (!testSpeakerEvents().empty()) {
            EXPECT_EQ(testSpeakerEvents().back().frequencyHz, 0);
        }
    }
}

TEST_F(MusicTest, WorkedTimings) {
    runCases({
        {"C", {{1048, 437, 62}}},
        {"C8", {{1048, 218, 31}}},
        {"C.", {{1048, 655, 62}}},
        {"C..", {{1048, 983, 62}}},
        {"P4", {}, 500},
        {"N0", {}, 437},
        {"MLC", {{1048, 500, 0}}},
        {"T60C", {{1048, 875, 125}}},
        {"MNL8CDE", {{1048, 218, 31}, {1176, 218, 31}, {1320, 218, 31}}},
        {"MSC", {{1048, 375, 125}}},
        {"L2C4C", {{1048, 437, 62}, {1048, 875, 125}}},
    });
}

TEST_F(MusicTest, NotesAndOctaves) {
    runCases({
        {"O4C", {{1048, 437, 62}}},
        {"O4A", {{1760, 437, 62}}},
        {"O0C", {{65, 437, 62}}},
        {"O6B", {{7904, 437, 62}}},
        {"C#D-E+", {{1112, 437, 62}, {1112, 437, 62}, {1400, 437, 62}}},
        {"O9C", {{1048, 437, 62}}},
        {"O0<C", {{65, 437, 62}}},
        {"O6>C", {{4192, 437, 62}}},
        {"O3>C<<C", {{1048, 437, 62}, {262, 437, 62}}},
        {"c", {{1048, 437, 62}}},
        {"N49N85N1", {{1048, 437, 62}, {65, 437, 62}}},
        // The octave above 6 does not exist: B sharp stays the top note.
        {"O6B#", {{7904, 437, 62}}},
        // C flat of octave 0 is the rest entry.
        {"O0C-", {}, 499},
    });
}

TEST_F(MusicTest, OutOfRangeAndUnknownCommands) {
    runCases({
        // A tempo of 0 and a length of 0 are ignored.
        {"T0C", {{1048, 437, 62}}},
        {"C0", {{1048, 437, 62}}},
        {"L0C", {{1048, 437, 62}}},
        {"P0", {}, 2000},
        {"P99", {}, 31},
        // m is taken as M, its lower-case n matches nothing: still legato.
        {"MLmnC", {{1048, 500, 0}}},
        {"X; C", {{1048, 437, 62}}},
        {"", {}, 0},
        // A number past 16 bits wraps; 65536 is 0, and a tempo of 0 is ignored.
        {"T65536C", {{1048, 437, 62}}},
        // No digits after L: the next character is the next command.
        {"LC", {{1048, 437, 62}}},
    });
}

TEST_F(MusicTest, DotsPastAnyCountOfMillisecondsHoldTheNoteAsLongAsACount) {
    // A key typed meanwhile keeps the test host from taking the note for a hang.
    testKeyboardTypeAt(1, "x");
    Played p = play("T1L1E" + std::string(40, '.'));
    EXPECT_EQ(p.notes, (std::vector<Note>{{1320, std::numeric_limits<int>::max(), 30000}}));
}

TEST_F(MusicTest, SettingsCarryOverBetweenSequences) {
    play("T60O2L8");
    Played p = play("C");
    EXPECT_EQ(p.notes, (std::vector<Note>{{262, 437, 62}}));
    musicReset();
    p = play("C");
    EXPECT_EQ(p.notes, (std::vector<Note>{{1048, 437, 62}}));
}

}  // namespace
