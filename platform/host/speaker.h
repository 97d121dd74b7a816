// The host's speaker: the PC speaker through the console's tone ioctl where
// the program may use it, and a WAV recording of the tones into the file
// that the setting DOOR_SOUND_WAV names. Reached through the host table,
// which starts it on the first tone.
#pragma once

#include <cstdint>
#include <string>

// Opens the devices, and the recording when wavPath is not empty.
void speakerStart(const std::string& wavPath);
bool speakerStarted();
// A tone change at a time of the steady clock; 0 Hz is silence.
void speakerTone(int frequencyHz, std::int64_t atMs);
// Closes the WAV recording at a time of the steady clock (on the way out).
void speakerClose(std::int64_t atMs);
