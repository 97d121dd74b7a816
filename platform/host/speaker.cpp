#include "platform/host/speaker.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/host/hooks.h"

namespace {

// The PC's timer runs at this rate; the speaker's tone is a divisor of it.
constexpr long pitClockHz = 1193180;
// Tones at or below this make no sound on a PC.
constexpr int lowestToneHz = 18;

constexpr int wavSampleRate = 22050;
constexpr std::uint8_t wavSilence = 0x80;
constexpr std::uint8_t wavHigh = 0xA8;
constexpr std::uint8_t wavLow = 0x58;
constexpr int wavHeaderBytes = 44;

struct Speaker {
    bool started = false;     // the setting has been read and the devices opened
    int consoleFd = -1;       // a virtual console that takes the tone ioctl
    int wavFd = -1;
    bool recording = false;   // the first tone has arrived, samples are being written
    std::int64_t startMs = 0; // time of the first tone
    int currentHz = 0;
    std::uint64_t samples = 0;
    double phase = 0;         // of the square wave, 0..1
};

Speaker speaker;
bool silenceHookAdded = false;

// Runs on every way out, from signal handlers too: only the ioctl.
void speakerSilence() {
    if (speaker.consoleFd >= 0) ioctl(speaker.consoleFd, KIOCSOUND, 0);
}

int openToneConsole() {
    for (const char* path : {"/dev/tty", "/dev/console"}) {
        int fd = open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        // Only a Linux virtual console knows the tone ioctl.
        if (ioctl(fd, KIOCSOUND, 0) == 0) return fd;
        close(fd);
    }
    return -1;
}

void putLittleEndian(std::uint8_t* at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Rewritten after every stretch, so the file is a whole WAV at any moment,
// even when the program is killed.
void writeWavHeader() {
    std::array<std::uint8_t, wavHeaderBytes> h{};
    auto data = static_cast<std::uint32_t>(speaker.samples);
    std::memcpy(&h[0], "RIFF", 4);
    putLittleEndian(&h[4], 36 + data, 4);
    std::memcpy(&h[8], "WAVE", 4);
    std::memcpy(&h[12], "fmt ", 4);
    putLittleEndian(&h[16], 16, 4);               // size of the format chunk
    putLittleEndian(&h[20], 1, 2);                // PCM
    putLittleEndian(&h[22], 1, 2);                // mono
    putLittleEndian(&h[24], wavSampleRate, 4);
    putLittleEndian(&h[28], wavSampleRate, 4);    // bytes per second
    putLittleEndian(&h[32], 1, 2);                // bytes per sample frame
    putLittleEndian(&h[34], 8, 2);                // bits per sample
    std::memcpy(&h[36], "data", 4);
    putLittleEndian(&h[40], data, 4);
    if (pwrite(speaker.wavFd, h.data(), h.size(), 0) != static_cast<ssize_t>(h.size())) {
        close(speaker.wavFd);
        speaker.wavFd = -1;
    }
}

// Writes the current tone (or silence) up to the sample that the time gives.
void renderUntil(std::int64_t atMs) {
    if (speaker.wavFd < 0 || !speaker.recording || atMs <= speaker.startMs) return;
    auto target = static_cast<std::uint64_t>((atMs - speaker.startMs) * wavSampleRate / 1000);
    std::array<std::uint8_t, 4096> buffer;
    double step = static_cast<double>(speaker.currentHz) / wavSampleRate;
    while (speaker.samples < target && speaker.wavFd >= 0) {
        std::size_t n = 0;
        while (n < buffer.size() && speaker.samples + n < target) {
            if (speaker.currentHz == 0) {
                buffer[n++] = wavSilence;
                continue;
            }
            buffer[n++] = speaker.phase < 0.5 ? wavHigh : wavLow;
            speaker.phase += step;
            speaker.phase -= std::floor(speaker.phase);
        }
        if (pwrite(speaker.wavFd, buffer.data(), n, static_cast<off_t>(wavHeaderBytes + speaker.samples)) !=
            static_cast<ssize_t>(n)) {
            close(speaker.wavFd);
            speaker.wavFd = -1;
            return;
        }
        speaker.samples += n;
    }
    writeWavHeader();
}

}  // namespace

void speakerStart(const std::string& wavPath) {
    speaker.started = true;
    speaker.consoleFd = openToneConsole();
    if (speaker.consoleFd >= 0 && !silenceHookAdded) {
        hostAddRestoreHook(speakerSilence);
        silenceHookAdded = true;
    }
    if (!wavPath.empty()) {
        speaker.wavFd = open(wavPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (speaker.wavFd >= 0) writeWavHeader();
    }
}

bool speakerStarted() { return speaker.started; }

void speakerTone(int frequencyHz, std::int64_t atMs) {
    if (!speaker.started) speakerStart("");
    if (frequencyHz <= lowestToneHz) frequencyHz = 0;
    if (speaker.consoleFd >= 0) {
        long divisor = frequencyHz == 0 ? 0 : pitClockHz / frequencyHz;
        ioctl(speaker.consoleFd, KIOCSOUND, divisor);
    }
    if (speaker.wavFd < 0) return;
    // The recording starts with the first tone, not with the silence before it.
    if (!speaker.recording) {
        if (frequencyHz == 0) return;
        speaker.recording = true;
        speaker.startMs = atMs;
    }
    renderUntil(atMs);
    speaker.currentHz = frequencyHz;
}

void speakerClose(std::int64_t atMs) {
    if (!speaker.started) return;
    speakerSilence();
    if (speaker.wavFd >= 0) {
        // A tone still sounding lasts until now; a silence at the end is not kept.
        if (speaker.recording && speaker.currentHz != 0) renderUntil(atMs);
        if (speaker.wavFd >= 0 && speaker.samples % 2 != 0) {
            // The data chunk is padded to an even size.
            if (pwrite(speaker.wavFd, &wavSilence, 1, static_cast<off_t>(wavHeaderBytes + speaker.samples)) == 1)
                ++speaker.samples;
        }
        if (speaker.wavFd >= 0) {
            writeWavHeader();
            if (speaker.wavFd >= 0) close(speaker.wavFd);
        }
    }
    if (speaker.consoleFd >= 0) close(speaker.consoleFd);
    speaker = Speaker{};
}
