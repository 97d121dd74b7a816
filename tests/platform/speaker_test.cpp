// The WAV recording of the speaker: every tone and silence with its length,
// as a square wave, whole at any moment and finished when the speaker closes.
#include "platform/host/speaker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/host/linux_ops.h"
#include "platform/host/ops.h"
#include "support/testhost.h"
#include "support/host_fixture.h"

namespace {

constexpr int sampleRate = 22050;

// The Linux speaker, as its entry in Linux's host table reaches it (the
// settings still come from the test host).
void linuxTone(int frequencyHz, std::int64_t atMs) { hostLinuxOps().speakerTone(frequencyHz, atMs); }
void linuxClose() { hostLinuxOps().speakerClose(dosMilliseconds()); }

class SpeakerTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        wav_ = path("music.wav");
    }
    void TearDown() override {
        linuxClose();
        HostTest::TearDown();
    }

    std::vector<std::uint8_t> readWav() const {
        std::string bytes = readFile("music.wav");
        return {bytes.begin(), bytes.end()};
    }

    std::string wav_;
};

std::uint32_t le(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[at + i];
    return v;
}

// Rising edges of the square wave in a stretch of samples, and whether the
// stretch is all silence.
int risingEdges(const std::vector<std::uint8_t>& data, std::size_t from, std::size_t to) {
    int edges = 0;
    for (std::size_t i = from + 1; i < to; ++i)
        if (data[i - 1] < 0x80 && data[i] > 0x80) ++edges;
    return edges;
}

bool silent(const std::vector<std::uint8_t>& data, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i)
        if (data[i] != 0x80) return false;
    return true;
}

std::size_t samplesOf(int ms) {
    return static_cast<std::size_t>(ms) * sampleRate / 1000;
}

TEST_F(SpeakerTest, RecordsTonesAndSilencesWithTheirLengths) {
    testSetEnv("DOOR_SOUND_WAV", wav_);
    // Silence before the first tone is not recorded.
    linuxTone(0, 400);
    linuxTone(440, 1000);
    linuxTone(0, 1500);
    linuxTone(880, 1600);
    linuxTone(10, 1850);   // 18 Hz or less is silence
    // Whole before it is closed: a door that is killed leaves a playable file.
    std::vector<std::uint8_t> early = readWav();
    ASSERT_GE(early.size(), 44u);
    EXPECT_EQ(le(early, 40, 4), early.size() - 44);
    linuxClose();

    std::vector<std::uint8_t> b = readWav();
    ASSERT_GE(b.size(), 44u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(le(b, 20, 2), 1u);     // PCM
    EXPECT_EQ(le(b, 22, 2), 1u);     // mono
    EXPECT_EQ(le(b, 24, 4), static_cast<std::uint32_t>(sampleRate));
    EXPECT_EQ(le(b, 34, 2), 8u);     // bits per sample
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
    std::uint32_t dataBytes = le(b, 40, 4);
    EXPECT_EQ(le(b, 4, 4), 36 + dataBytes);
    ASSERT_EQ(b.size(), 44 + dataBytes);
    // 850 ms from the first tone to the last change; the trailing silence is not kept.
    EXPECT_EQ(dataBytes, samplesOf(850));

    std::vector<std::uint8_t> data(b.begin() + 44, b.end());
    EXPECT_NEAR(risingEdges(data, 0, samplesOf(500)), 220, 1);           // 440 Hz for 500 ms
    EXPECT_TRUE(silent(data, samplesOf(500), samplesOf(600)));
    EXPECT_NEAR(risingEdges(data, samplesOf(600), samplesOf(850)), 220, 1);  // 880 Hz for 250 ms
}

TEST_F(SpeakerTest, AToneStillSoundingLastsUntilCloseAndTheDataIsEven) {
    testSetEnv("DOOR_SOUND_WAV", wav_);
    linuxTone(1000, dosMilliseconds());
    testClockAdvance(21);   // 463 samples: one byte of padding follows
    linuxClose();
    std::vector<std::uint8_t> b = readWav();
    ASSERT_GE(b.size(), 44u);
    EXPECT_EQ(le(b, 40, 4), 464u);
    EXPECT_EQ(b.size(), 44u + 464u);
}

TEST_F(SpeakerTest, NoSettingNoFile) {
    linuxTone(440, 0);
    linuxTone(0, 100);
    linuxClose();
    EXPECT_FALSE(fileExists("music.wav"));
}

TEST_F(SpeakerTest, AnUnwritablePathIsSilentlyNoRecording) {
    testSetEnv("DOOR_SOUND_WAV", path("missing/music.wav"));
    linuxTone(440, 0);
    linuxTone(0, 100);
    linuxClose();
    EXPECT_FALSE(fileExists("missing"));
}

}  // namespace
