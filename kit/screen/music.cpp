#include "kit/screen/music.h"

// Placeholder until ANSI music lands.
void musicReset() {}
void playMusic(std::string_view) {}
