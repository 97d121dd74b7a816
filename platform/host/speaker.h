// The host's speaker: the PC speaker through the console's tone ioctl where
// the program may use it, and a WAV recording of the tones when the setting
// DOOR_SOUND_WAV names a file. Only platform/ includes this header.
#pragma once

#include <cstdint>

// A tone change at a time of the steady clock (dosMilliseconds); 0 Hz is silence.
void hostSpeakerTone(int frequencyHz, std::int64_t atMs);
// Closes the WAV recording (called on the way out).
void hostSpeakerClose();
