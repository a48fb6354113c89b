#pragma once
// One listing walk on a thread of its own. The walk's lines are packed into
// UTF-8 batches ("indent + name + '\n'" each) and handed to the UI thread
// through a bounded channel; the UI thread takes them with takeBatch().

#include "FolderWalk.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// The indent unit for one listing level: one tab when the tab option is
// chosen, otherwise spinValue + 1 spaces, and none for a negative value.
std::string makeIndentUnit(bool tabChecked, int spinValue);

// What one listing lists, fixed when it starts.
struct ListingRequest {
    std::string root;       // native path, as the root line shows it
    std::string indentUnit; // see makeIndentUnit
    bool foldersOnly = false;
    listing::NameOrder order = listing::NameOrder::Enumeration;
    std::vector<std::string> excludes;
    unsigned maxDepth = 0;
};

// Counts of what the walk has written below the root so far.
struct ListingProgress {
    std::uint64_t folders = 0;
    std::uint64_t files = 0;
    // Folders listed but not entered (all of them, not only those kept).
    std::uint64_t skipped = 0;
};

struct SkippedRecord {
    std::string path; // UTF-8 as far as the name allows, one line
    listing::SkipReason reason;
    int error = 0;
};

class ListingJob {
public:
    // Skipped folders kept for the user to look at; the count goes on.
    static constexpr std::size_t kSkippedKept = 1000;

    struct Tuning {
        // A batch is handed over once it holds this many bytes...
        std::size_t batchBytes = 64 * 1024;
        // ...or once its first line has waited this long, so that a slow
        // walk still shows its progress.
        std::chrono::milliseconds maxDelay{10};
        // ...or once the walk has been inside one folder read (or waiting
        // for one) this long, so that the lines before a read that hangs
        // are not held back by it.
        std::chrono::milliseconds handOverDelay{2};
        // Batches the channel holds before the walk waits for the UI.
        std::size_t maxBatches = 32;
        // How long the destructor waits for the walk's thread before leaving
        // it to end on its own (see ~ListingJob).
        std::chrono::milliseconds joinWait{50};
        // Reader threads at most (see WalkSettings::readers).
        unsigned readers = listing::kListingReaders;
    };

    // Starts the walk of root (native bytes). Throws std::system_error when
    // the thread cannot be created; nothing is left running then.
    ListingJob(ListingRequest request,
               std::shared_ptr<const std::atomic<bool>> stripExtensions,
               Tuning tuning);
    ListingJob(ListingRequest request,
               std::shared_ptr<const std::atomic<bool>> stripExtensions)
        : ListingJob(std::move(request), std::move(stripExtensions), Tuning{}) {}
    // Stops the walk and waits for its thread; a walk blocked on a full
    // channel is woken. Lines not yet taken are dropped. The walk checks for
    // the stop before every line and while it waits for a folder read, and
    // its readers are never waited for, so the wait is short. Only a walk
    // reading on its own thread (before any read has waited, or with no
    // reader thread to be had) can be inside a directory read that the file
    // system answers slowly, a mount that hangs inside a local tree: after
    // joinWait
    // its thread is left to end on its own, so that neither a new listing
    // nor closing the window waits for it. It touches nothing but its own
    // state then.
    ~ListingJob();
    ListingJob(const ListingJob&) = delete;
    ListingJob& operator=(const ListingJob&) = delete;

    // Takes the oldest ready batch; never blocks.
    bool takeBatch(std::string& out);
    // Bytes of the batch takeBatch() would return next, 0 if none is ready.
    // The walk's partial batch, left out for the taker while the walk reads a
    // folder, counts here too, and the walk may take it back before
    // takeBatch() comes: then takeBatch() finds nothing.
    std::size_t nextBatchSize() const;

    // The walk has ended (normally, by stop or by a failure) and every
    // batch it produced has been taken.
    bool done() const;
    // The walk ended by an exception; its lines up to then were kept.
    bool failed() const;
    std::string failure() const;

    // Any thread, at any time; counts what the walk has written, which may
    // be ahead of what has been taken.
    ListingProgress progress() const;
    // The first kSkippedKept folders listed but not entered, in walk order.
    std::vector<SkippedRecord> skippedFolders() const;

private:
    // Everything the walk's thread reads or writes. The thread holds a share
    // of it, so it stays valid for a thread that outlives its job.
    struct State;
    static void run(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_;
    std::thread thread_;
};
