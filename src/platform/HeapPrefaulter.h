#pragma once
// Makes the memory of an editor's next growth ready while the listing still
// fills the current capacity: one idle-priority thread of its own faults in
// the heap's free top, one request at a time, and is joined on destruction.
// Works only with the heap tuned (HeapTuning.h); otherwise does nothing.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

class HeapPrefaulter {
public:
    HeapPrefaulter() = default;
    // Stops the work in progress (within one step) and joins.
    ~HeapPrefaulter();
    HeapPrefaulter(const HeapPrefaulter&) = delete;
    HeapPrefaulter& operator=(const HeapPrefaulter&) = delete;

    // Puts bytes of the heap's free top where the next large block will be
    // carved and has them faulted in; a newer request replaces an older one.
    void prepare(std::size_t bytes);

    // Trims the heap, handing its free memory back to the system, once no
    // page is being faulted in: the region the thread works on stays part of
    // the heap for as long as it works on it.
    void trim();

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::uintptr_t from_ = 0;
    std::uintptr_t to_ = 0;
    bool working_ = false;
    bool quit_ = false;
    std::thread thread_;
};
