#pragma once
// One listing, the only way a listing is run: the walk on a thread of its
// own, its whole output (the lines, root and summary included, or another
// format) written by the format's writer into UTF-8 batches and handed
// through a bounded channel to whoever shows or writes them.
// The window's feed polls it from a timer (takeBatch); the command line
// waits on it (waitForBatch). The job ends completed, cancelled or failed,
// and a failure says what kind it is.

#include "BatchChannel.h"
#include "FolderWalk.h"
#include "ListingOptions.h"
#include "ListingWriter.h"
#include "SavedListing.h"

#include <system_error>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace listing {

// What one listing lists, fixed when it starts (but for the extensions,
// see ListingJob::setStripExtensions).
struct ListingRequest {
    std::string root; // native path, as the root line shows it
    ListingOptions options;
    // The batches hold the whole output in this format, from its start (the
    // root line) to its end (the summary), from that format's writer.
    ListingFormat format = ListingFormat::Lines;
    // What the root is opened by when root cannot name it (see
    // WalkRuntime::rootOpenPath); empty: root itself.
    std::string rootOpenPath;
    // Lines: each batch also holds the real names of the lines whose entry
    // is named otherwise on disk (Batch::realNames; the root line names the
    // root), so that the window can name the entry of a line exactly.
    bool realNames = false;
    // --- Read back ---
    // Not null: the job writes this saved listing (already checked) instead
    // of walking root, which is the listing's own root. The disk it
    // describes is not touched.
    std::shared_ptr<SavedListing> savedListing;
    // --- end of read back ---
    // --- Catalogue ---
    // Set (with ListingFormat::Html): what the page shows beyond the
    // listing (one root of several, the names as links).
    std::optional<PageRoot> pageRoot;
    // --- end of catalogue ---
};

// Counts of what the walk has written below the root so far.
struct ListingProgress {
    std::uint64_t folders = 0;
    std::uint64_t files = 0;
    // Folders listed but not entered, or not read to their end (all of
    // them, not only those kept). A root that could not be opened is the
    // job's failure, not one of them.
    std::uint64_t skipped = 0;
};

// Why a walk ended before its end, by kind, so that each door can say it
// in its own words without reading the text.
struct ListingFailure {
    enum class Kind : std::uint8_t {
        OutOfMemory,
        System, // error holds the errno value
        Other,  // text says what
        // The root itself could not be opened (or was no folder): nothing
        // of the listing could be read. error holds the errno value (0 for
        // a loop the walk found itself), text the reason as a skipped
        // folder's report says it.
        RootUnreadable,
    };
    Kind kind = Kind::Other;
    int error = 0;
    std::string text; // the failure's own words (UTF-8)
};

enum class ListingOutcome : std::uint8_t {
    Running,   // not done() yet
    Completed, // every folder was walked (some may have been skipped)
    Cancelled, // cancel() ended it
    Failed,    // see failure(); an unreadable root is one
};

class ListingJob {
public:
    // The walk's thread could not be made (see the constructor): begun holds
    // what the job had written before, the output's start (the root line),
    // for a taker that shows it all the same.
    class NotStarted : public std::system_error {
    public:
        NotStarted(const std::system_error& cause, Batch begun)
            : std::system_error(cause), begun(std::move(begun))
        {
        }
        Batch begun;
    };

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
        // Batches the channel holds before the walk waits for its taker.
        std::size_t maxBatches = 32;
        // How long the destructor waits for the walk's thread before leaving
        // it to end on its own (see ~ListingJob).
        std::chrono::milliseconds joinWait{50};
        // Reader threads at most (see WalkRuntime::readers).
        unsigned readers = kListingReaders;
        // Benchmarks only: when not 0, the job lists this many lines of a
        // synthetic tree (SyntheticTree.h) below the root instead of reading
        // the root, so that the window can be measured with listings larger
        // than any tree at hand.
        std::uint64_t syntheticLines = 0;
    };

    // Writes the output's start into the first batch and starts the walk of
    // request.root (native bytes). Throws NotStarted (a std::system_error)
    // when the thread cannot be created; nothing is left running then.
    ListingJob(ListingRequest request, Tuning tuning);
    explicit ListingJob(ListingRequest request) : ListingJob(std::move(request), Tuning{}) {}
    // Stops the walk and waits for its thread; a walk blocked on a full
    // channel is woken. Lines not yet taken are dropped. The walk checks for
    // the stop before every line and while it waits for a folder read, and
    // its readers are never waited for, so the wait is short. Only a walk
    // reading on its own thread (before any read has waited, or with no
    // reader thread to be had) can be inside a directory read that the file
    // system answers slowly, a mount that hangs inside a local tree: after
    // joinWait its thread is left to end on its own, so that neither a new
    // listing nor closing the window waits for it. It touches nothing but
    // its own state then.
    ~ListingJob();
    ListingJob(const ListingJob&) = delete;
    ListingJob& operator=(const ListingJob&) = delete;

    // "拡張子を除く" from the next file line on: the window's check box
    // applies to a listing already running.
    void setStripExtensions(bool on);

    // Asks the walk to stop; it ends soon after (done(), Cancelled). The
    // batches it handed over before can still be taken. A job that holds
    // lines (holdsLines()) then hands on what it holds, as it stands, before
    // it is done: whoever wants them takes batches until done().
    void cancel();

    // Folder totals or include patterns: lines wait for their subtree's end
    // in the holding stage (SubtreeHold.h), and a stop hands them on, with
    // the open folders' totals as lower bounds, so that the output stays
    // whole.
    bool holdsLines() const;
    // The walk has returned, by itself or at a stop; what it held may still
    // be on its way. A walk inside a read that hangs on its own thread (see
    // ~ListingJob) does not return until the read does.
    bool walkEnded() const;

    // Takes the oldest ready batch; never blocks. The string form keeps the
    // output only, not the folders reported in it.
    bool takeBatch(Batch& out);
    bool takeBatch(std::string& out);
    // Waits up to maxWait for a batch; false when none came or the job is
    // done.
    bool waitForBatch(Batch& out, std::chrono::milliseconds maxWait);
    // Bytes of the batch takeBatch() would return next, 0 if none is ready.
    // The walk's partial batch, left out for the taker while the walk reads a
    // folder, counts here too, and the walk may take it back before
    // takeBatch() comes: then takeBatch() finds nothing.
    std::size_t nextBatchSize() const;

    // The walk has ended (normally, by a cancel or by a failure) and every
    // batch it produced has been taken.
    bool done() const;
    // How it ended; Running until done().
    ListingOutcome outcome() const;
    // The walk ended by an exception; its lines up to then were kept.
    bool failed() const { return outcome() == ListingOutcome::Failed; }
    ListingFailure failure() const;

    // Any thread, at any time; counts what the walk has written, which may
    // be ahead of what has been taken. The folders reported travel in the
    // batches (Batch::skipped), once.
    ListingProgress progress() const;

private:
    // Everything the walk's thread reads or writes. The thread holds a share
    // of it, so it stays valid for a thread that outlives its job.
    struct State;
    static void run(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_;
    std::thread thread_;
};

} // namespace listing
