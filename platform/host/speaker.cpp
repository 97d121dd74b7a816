#include "platform/host/speaker.h"

// Placeholder until the speaker binding lands: silence.
void hostSpeakerTone(int, std::int64_t) {}
void hostSpeakerClose() {}
