// ANSI music on the PC speaker: the music macro language of ANSI screens
// (notes with sharps, flats, lengths and dots; octave, length, tempo, pause,
// articulation and note numbers). The player's settings carry over from one
// music sequence to the next.
#pragma once

#include <cstdint>
#include <string_view>

struct MusicState {
    int octave = 4;              // 0..6, of the note letters
    double articulation = 0.875; // part of a note's time that sounds
    double noteLength = 0.25;    // default length, as a fraction of a whole note
    double beatMs = 500;         // milliseconds per quarter note (tempo 120)
};

extern MusicState musicState;

// Seven octaves of twelve notes from C, entry octave * 12 + semitone + 1;
// entry 0 is a rest.
extern const std::uint16_t noteFrequencies[85];

void musicReset();
// Plays the commands (at most 254 characters are taken) and returns when the
// speaker is silent again.
void playMusic(std::string_view commands);
