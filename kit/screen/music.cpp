#include "kit/screen/music.h"

#include <cmath>
#include <limits>
#include <string>

#include "platform/dos.h"

MusicState musicState;

const std::uint16_t noteFrequencies[85] = {
    0,
    65, 69, 73, 78, 82, 87, 92, 98, 104, 110, 116, 123,
    131, 139, 147, 156, 165, 175, 185, 196, 208, 220, 233, 247,
    262, 278, 294, 312, 330, 350, 370, 392, 416, 440, 466, 494,
    524, 556, 588, 624, 660, 700, 740, 784, 832, 880, 932, 988,
    1048, 1112, 1176, 1248, 1320, 1400, 1480, 1568, 1664, 1760, 1864, 1976,
    2096, 2224, 2352, 2496, 2640, 2800, 2960, 3136, 3328, 3520, 3728, 3952,
    4192, 4448, 4704, 4992, 5280, 5600, 5920, 6272, 6656, 7040, 7456, 7904,
};

namespace {

constexpr std::size_t musicMaxLength = 254;
constexpr int lastNote = 84;

// Semitones of the letters A to G within an octave.
constexpr int noteSemitones[7] = {9, 11, 0, 2, 4, 5, 7};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whole milliseconds, cut toward zero. Dots multiply a note's time without
// bound; past what an int counts, the note is held that long.
int wholeMs(double ms) {
    constexpr int longestMs = std::numeric_limits<int>::max();
    return ms >= longestMs ? longestMs : static_cast<int>(std::trunc(ms));
}

// The decimal number at `position`, in 16-bit arithmetic; the position is
// left on its last digit. Without a digit the value is 0 and the position
// goes back one, so the character there is the next command.
std::uint16_t musicNumber(const std::string& text, std::size_t& position) {
    if (!isDigit(text[position])) {
        --position;
        return 0;
    }
    std::uint16_t value = 0;
    while (true) {
        value = static_cast<std::uint16_t>(value * 10 + (text[position] - '0'));
        if (!isDigit(text[position + 1])) break;
        ++position;
    }
    return value;
}

void playNote(int frequencyHz, int soundMs, int silentMs) {
    if (frequencyHz > 18) dosSound(frequencyHz);
    if (soundMs > 0) dosDelay(soundMs);
    dosNoSound();
    if (silentMs > 0) dosDelay(silentMs);
}

}  // namespace

void musicReset() {
    musicState = MusicState{};
}

void playMusic(std::string_view commands) {
    MusicState& m = musicState;
    // The trailing blank lets every command look one character ahead.
    std::string text(commands.substr(0, musicMaxLength));
    std::size_t end = text.size();
    text += ' ';
    // Position 0 stays one before the text, where musicNumber may step back to.
    text.insert(text.begin(), ' ');
    for (std::size_t p = 1; p <= end; ++p) {
        char command = upper(text[p]);
        if (command >= 'A' && command <= 'G') {
            int entry = m.octave * 12 + noteSemitones[command - 'A'] + 1;
            double wholeMsOfNote = (m.noteLength / 0.25) * m.beatMs;
            int soundMs = wholeMs(wholeMsOfNote * m.articulation);
            int silentMs = wholeMs((1 - m.articulation) * wholeMsOfNote);
            char next = text[p + 1];
            if (next == '#' || next == '+') {
                ++p;
                ++entry;
            } else if (next == '-') {
                ++p;
                --entry;
            }
            // B sharp of the top octave has no entry: it stays the top note.
            if (entry > lastNote) entry = lastNote;
            if (isDigit(text[p + 1])) {
                ++p;
                std::uint16_t n = musicNumber(text, p);
                // A length of 0 would divide by zero: the default length stays.
                if (n > 0) {
                    soundMs = wholeMs(m.articulation * m.beatMs * (4.0 / n));
                    silentMs = wholeMs((1 - m.articulation) * (4.0 / n) * m.beatMs);
                }
            }
            double factor = 1;
            while (text[p + 1] == '.') {
                ++p;
                factor *= 1.5;
            }
            soundMs = wholeMs(soundMs * factor);
            playNote(noteFrequencies[entry], soundMs, silentMs);
        } else if (command == 'O') {
            ++p;
            char c = text[p];
            m.octave = c >= '0' && c <= '6' ? c - '0' : 4;
        } else if (command == '<') {
            if (m.octave > 0) --m.octave;
        } else if (command == '>') {
            if (m.octave < 6) ++m.octave;
        } else if (command == 'L') {
            ++p;
            std::uint16_t n = musicNumber(text, p);
            if (n >= 1) m.noteLength = 1.0 / n;
        } else if (command == 'T') {
            ++p;
            std::uint16_t n = musicNumber(text, p);
            // A tempo of 0 would divide by zero: the tempo stays.
            if (n > 0) m.beatMs = (60.0 / n) * 1000;
        } else if (command == 'P') {
            ++p;
            int n = musicNumber(text, p);
            if (n < 1) n = 1;
            if (n > 64) n = 64;
            playNote(0, 0, wholeMs((1.0 / n) / 0.25 * m.beatMs));
        } else if (command == 'N') {
            ++p;
            std::uint16_t n = musicNumber(text, p);
            double wholeMsOfNote = (m.noteLength / 0.25) * m.beatMs;
            if (n >= 1 && n <= lastNote) {
                playNote(noteFrequencies[n], wholeMs(wholeMsOfNote * m.articulation),
                         wholeMs((1 - m.articulation) * wholeMsOfNote));
            } else if (n == 0) {
                playNote(0, 0, wholeMs((m.noteLength / 0.25) * m.articulation * m.beatMs));
            }
        } else if (command == 'M') {
            ++p;
            char c = text[p];
            if (c == 'N') m.articulation = 0.875;
            else if (c == 'L') m.articulation = 1;
            else if (c == 'S') m.articulation = 0.75;
        }
    }
    dosNoSound();
}
