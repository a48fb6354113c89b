#pragma once
// The state the read-ahead pool's readers share with it (ReadAheadPool.h),
// and what is done to it under its lock: taking folders up, finishing a
// read, closing. Each of its parts has a job of its own: the order of
// reading (ReadQueue), the bounds of what is read ahead (ReadAheadBudget),
// the folders' descriptors (HeldDescriptors), link loops (EnteredFolders).

#include "EnteredFolders.h"
#include "ExcludePatterns.h"
#include "FolderNode.h"
#include "HeldDescriptors.h"
#include "ReadAheadBudget.h"
#include "ReadAheadPool.h"
#include "ReadQueue.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>

namespace listing {

// A read over this long is slow: a sign that the folders come from a disk or
// a share rather than from memory, where more reads at once help.
using PoolClock = std::chrono::steady_clock;
inline constexpr auto kSlowRead = std::chrono::milliseconds(1);

struct ReadAheadPool::Shared {
    explicit Shared(PoolSettings s);

    const PoolSettings settings;
    const ExcludePatterns excludes;

    std::mutex mutex;
    std::condition_variable work; // readers wait here
    std::condition_variable done; // the writer waits here
    std::atomic<bool> closed{false};
    // The root's device: written by the root's read, before any sub-folder
    // is taken up (under the lock, which orders it before their reads).
    std::uint64_t rootDevice = 0;

    // ---- under the lock
    ReadQueue queue;
    ReadAheadBudget budget;
    HeldDescriptors held;
    EnteredFolders entered;
    unsigned readers = 0;
    unsigned idleReaders = 0; // waiting for work
    // Reads that were slow (or waited), and their count when the writer last
    // looked at it: more readers are added only while reads are slow.
    std::uint64_t slowReads = 0;
    std::uint64_t slowReadsAtGrowth = 0;
    bool writerWaiting = false;
    std::exception_ptr failure; // a reader's, outside any one folder

    // Takes up parent's next sub-folder for reading.
    std::shared_ptr<FolderNode> claimChild(FolderNode& parent);
    // The next folder for a reader thread: the writer's first, then the
    // nearest in listing order while the budget allows.
    std::shared_ptr<FolderNode> claimForReader();
    // node's read is over; fd is its descriptor, kept while it has
    // sub-folders to be opened.
    void finish(FolderNode& node, UniqueFd fd);
    // The writer takes node, read.
    void handOver(const std::shared_ptr<FolderNode>& node);
    // See ReadAheadPool::prune.
    void prune(FolderNode& node);
    // Only when one sleeps: a wake costs a system call.
    void wakeReader()
    {
        if (idleReaders)
            work.notify_one();
    }
    // Empties the queue, drops every folder not on a reader's hands and
    // closes every held descriptor.
    void close();
    WalkStats stats() const;
};

} // namespace listing
