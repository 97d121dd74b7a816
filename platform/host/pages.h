// Memory a unit keeps for bursts (a line's buffers, a model's queues) given
// back while it is empty: a door waits at its prompt for most of a call, one
// copy per node, and what it does not hold then should not stay resident.
#pragma once

#include <cstddef>

// The page size the buffers are aligned to.
constexpr std::size_t hostPageSize = 4096;

// The whole pages of [data, data + size) go back to the system; they read
// as zeros when next touched. Only for buffers that hold nothing now.
void hostReleasePages(void* data, std::size_t size);
// The free memory of the heap goes back to the system too (after a burst
// that allocated and freed, once the program waits again).
void hostTrimHeap();
