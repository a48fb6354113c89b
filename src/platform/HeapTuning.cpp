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
// Blocks from this size up are mapped on their own (and grow by remapping).
constexpr int kOwnMappingFrom = 1 << 20;
}

void tuneHeapForListings()
{
#if RAMULET_GLIBC_HEAP
    if (tuned.exchange(true))
        return;
    // A fixed threshold: glibc no longer moves it with the blocks freed.
    mallopt(M_MMAP_THRESHOLD, kOwnMappingFrom);
#endif
}

void trimHeap()
{
#if RAMULET_GLIBC_HEAP
    malloc_trim(0);
#endif
}
