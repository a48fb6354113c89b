#pragma once
// One listing walk on a thread of its own. The walk's lines are packed into
// UTF-8 batches ("indent + name + '\n'" each) and handed to the UI thread
// through a bounded channel; the UI thread takes them with takeBatch().

#include "BatchChannel.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <utility>

// The indent unit for one listing level: one tab when the tab option is
// chosen, otherwise spinValue + 1 spaces, and none for a negative value.
std::string makeIndentUnit(bool tabChecked, int spinValue);

class ListingJob {
public:
    enum class Mode { FilesAndFolders, FoldersOnly };

    struct Tuning {
        // A batch is handed over once it holds this many bytes...
        std::size_t batchBytes = 64 * 1024;
        // ...or once its first line has waited this long, so that a slow
        // walk still shows its progress.
        std::chrono::milliseconds maxDelay{10};
        // Batches the channel holds before the walk waits for the UI.
        std::size_t maxBatches = 32;
    };

    // Starts the walk of root (native bytes). Throws std::system_error when
    // the thread cannot be created; nothing is left running then.
    ListingJob(std::string root, std::string indentUnit, Mode mode,
               std::shared_ptr<const std::atomic<bool>> stripExtensions,
               Tuning tuning);
    ListingJob(std::string root, std::string indentUnit, Mode mode,
               std::shared_ptr<const std::atomic<bool>> stripExtensions)
        : ListingJob(std::move(root), std::move(indentUnit), mode,
                     std::move(stripExtensions), Tuning{}) {}
    // Stops the walk and waits for its thread; a walk blocked on a full
    // channel is woken. Lines not yet taken are dropped.
    ~ListingJob();
    ListingJob(const ListingJob&) = delete;
    ListingJob& operator=(const ListingJob&) = delete;

    // Takes the oldest ready batch; never blocks.
    bool takeBatch(std::string& out) { return channel_.tryPop(out); }
    // Bytes of the batch takeBatch() would return next, 0 if none is ready.
    std::size_t nextBatchSize() const { return channel_.frontSize(); }

    // The walk has ended (normally, by stop or by a failure) and every
    // batch it produced has been taken.
    bool done() const { return channel_.drained(); }
    // The walk ended by an exception; its lines up to then were kept.
    bool failed() const { return failed_.load(std::memory_order_acquire); }
    std::string failure() const;

private:
    void run();

    const std::string root_;
    const std::string indentUnit_;
    const Mode mode_;
    const std::shared_ptr<const std::atomic<bool>> strip_;
    const Tuning tuning_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> failed_{false};
    std::string failure_; // written by the walk before failed_ is set
    listing::BatchChannel channel_;
    std::thread thread_; // last: started once everything above exists
};
