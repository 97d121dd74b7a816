// ANSI music on the PC speaker.
#pragma once

#include <string_view>

void musicReset();
void playMusic(std::string_view commands);
