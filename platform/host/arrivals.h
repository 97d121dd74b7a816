// The count of input that has reached the program: a key on the local
// queue, bytes kept from a line, a hang-up, an interrupt handler run. A look
// for input that found nothing stands while the count has not moved.
#pragma once

#include <cstdint>

inline std::uint32_t hostInputArrivals = 0;
inline void hostNoteArrival() { ++hostInputArrivals; }
