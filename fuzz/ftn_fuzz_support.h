// What the mail network's fuzz targets check of every message they read:
// a oneliner that reaches the wall holds only what a caller could type and
// its list line fits the bulletin.
#pragma once

#include <cstdlib>
#include <string>

#include "door/ftnmessage.h"
#include "door/ftntext.h"

namespace fuzz {

inline bool printable(const std::string& text) {
    for (char c : text) {
        auto b = static_cast<unsigned char>(c);
        if (b < 32 || b == 127 || b == 255) return false;
    }
    return true;
}

inline void checkOneliner(const FtnMessage& m) {
    FtnNetLine line;
    std::string why;
    if (ftnReadOneliner(m, 2'000'000'000, line, why) != FtnVerdict::oneliner) return;
    std::string wall = ftnWallText(line, 76);
    if (!printable(wall) || !printable(line.msgid) || ftnVisibleWidth(line.text) > 70 ||
        ftnVisibleWidth(wall) > 76 || line.postedUtc > 2'000'000'000) {
        std::abort();
    }
}

}  // namespace fuzz
