#include "PageRelease.h"

#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace platform {

std::size_t releasePages(void* from, std::size_t bytes) noexcept
{
#ifdef __linux__
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(from);
    const std::uintptr_t first = (start + page - 1) & ~(page - 1);
    const std::uintptr_t end = (start + bytes) & ~(page - 1);
    if (bytes == 0 || end <= first)
        return 0;
    // Private anonymous memory (the heap's) reads as zeros after this.
    if (madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED) != 0)
        return 0;
    return end - first;
#else
    // Windows' MEM_RESET would do, but leaves the pages' contents undefined
    // rather than zero; nothing needs it there yet.
    (void)from;
    (void)bytes;
    return 0;
#endif
}

} // namespace platform
