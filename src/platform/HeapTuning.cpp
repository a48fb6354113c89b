#include "HeapTuning.h"

#include <atomic>

// Only where glibc's allocator is the one in use: a sanitizer brings its own.
#if defined(__linux__) && defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) \
    && !defined(__SANITIZE_THREAD__)
#include <malloc.h>
#define RAMULET_GLIBC_HEAP 1
#endif

namespace {
std::atomic<bool> tuned{false};
}

void tuneHeapForListings()
{
#if RAMULET_GLIBC_HEAP
    if (tuned.exchange(true))
        return;
    // No block gets a mapping of its own, and freeing never hands the top
    // of the heap back by itself: only an explicit malloc_trim does.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
}

bool heapTunedForListings()
{
    return tuned.load(std::memory_order_relaxed);
}
