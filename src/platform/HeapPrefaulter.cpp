#include "HeapPrefaulter.h"

#include "HeapTuning.h"

#include <algorithm>
#include <cstdlib>

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#define RAMULET_PREFAULT 1
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif
#endif

namespace {
// Memory is faulted in this much at a time.
constexpr std::uintptr_t kFaultStep = 2u << 20;
}

HeapPrefaulter::~HeapPrefaulter()
{
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void HeapPrefaulter::prepare(std::size_t bytes)
{
#if RAMULET_PREFAULT
    if (!heapTunedForListings())
        return;
    void* block = std::malloc(bytes);
    if (!block)
        return;
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    // Freed at once: the block joins the heap's free top, where the next
    // large allocations are carved. The tuned heap never trims it by itself.
    std::free(block);

    // No MADV_HUGEPAGE here: where the system makes huge pages only on
    // request, the request also lets a page fault stop to compact memory,
    // and the text box's growths then paused the window now and then far
    // past bench/fill's stall target (docs/benchmarks.md).

    {
        std::lock_guard lock(mutex_);
        from_ = start & ~std::uintptr_t(4095);
        to_ = start + bytes;
    }
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread(&HeapPrefaulter::run, this);
        } catch (...) {
            // No thread to spare: the growth will fault the pages itself.
            return;
        }
    }
    wake_.notify_one();
#else
    (void)bytes;
#endif
}

void HeapPrefaulter::trim()
{
#if RAMULET_PREFAULT
    std::unique_lock lock(mutex_);
    from_ = to_ = 0; // the pending request is dropped
    idle_.wait(lock, [this] { return !working_; });
    // Trimmed under the lock, so no new work starts on memory being handed back.
    malloc_trim(0);
#endif
}

void HeapPrefaulter::run()
{
#if RAMULET_PREFAULT
    sched_param none{};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &none);
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return quit_ || from_ < to_; });
        if (quit_)
            return;
        working_ = true;
        // Faulting in keeps the pages' contents, so it is harmless where the
        // heap has meanwhile handed part of the region out. In steps of
        // kFaultStep, each outside the lock, so that a newer request, a trim
        // or the end takes over promptly.
        while (!quit_ && from_ < to_) {
            const std::uintptr_t at = from_;
            const std::size_t step = std::min<std::uintptr_t>(kFaultStep, to_ - at);
            from_ = at + step;
            lock.unlock();
            const bool ok = madvise(reinterpret_cast<void*>(at), step, MADV_POPULATE_WRITE) == 0;
            lock.lock();
            if (!ok)
                from_ = to_ = 0;
        }
        working_ = false;
        idle_.notify_all();
    }
#endif
}
