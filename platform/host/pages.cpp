/*
 * Gives memory of idle buffers and the heap back.
 */
#include "platform/host/pages.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>

void hostReleasePages(void* data, std::size_t size) {
    auto start = reinterpret_cast<std::uintptr_t>(data);
    // Rounds inwards, sparing neighbours' bytes: 5000 to 13000 releases only 8192 to 12288.
    std::uintptr_t first = (start + hostPageSize - 1) & ~(hostPageSize - 1);
    std::uintptr_t end = (start + size) & ~(hostPageSize - 1);
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
}

void hostTrimHeap() { malloc_trim(0); }
