#include "ListingJob.h"

#include "FormatWriters.h"
#include "LinesWriter.h"
#include "ReportText.h"
#include "SignalFreeThread.h"
#include "SubtreeHold.h"
#include "SyntheticTree.h"

#include <cerrno>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>

namespace listing {

namespace {

using Clock = std::chrono::steady_clock;

// Counts, written by the walk's thread and read by any.
struct WalkReport {
    std::atomic<std::uint64_t> folders{0};
    std::atomic<std::uint64_t> files{0};
    std::atomic<std::uint64_t> skipped{0};
    // Entries that wait in the holding stage (SubtreeHold.h) for their
    // subtree's end: walked, not yet written.
    HeldCounts held;
};

// The writer of the job's format: the lines' own, held as itself so that a
// line costs no virtual call of its own, or another format's.
struct JobWriter {
    std::unique_ptr<LinesWriter> lines;
    std::unique_ptr<ListingWriter> other;
    ListingWriter& any() { return lines ? static_cast<ListingWriter&>(*lines) : *other; }
};

// Hands the walk's entries to the writer, into batches, on the walk's
// thread. A push that fails means the taker has gone, so the walk is told to
// stop.
class BatchingSink final : public LineSink {
public:
    BatchingSink(BatchChannel& channel, std::atomic<bool>& stop, const ListingJob::Tuning& tuning,
                 WalkReport& report, JobWriter& writer, bool realNames)
        : channel_(channel), stop_(stop), tuning_(tuning), report_(report), lines_(writer.lines.get()),
          writer_(writer.any()), realNames_(realNames)
    {
        fresh();
    }

    void entry(const WalkEntry& entry) override
    {
        if (parked_)
            takeBack();
        begun_ = true;
        auto& counter = entry.kind == EntryKind::Folder ? report_.folders : report_.files;
        counter.store(counter.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        if (batch_.empty()) {
            firstLineAt_ = Clock::now();
            linesSinceClock_ = 0;
        }
        if (lines_)
            lines_->entry(entry, batch_);
        else
            writer_.entry(entry, batch_);
        if (batch_.text.size() >= tuning_.batchBytes || batch_.lines >= RealNames::kMaxLines || tooLong())
            flush();
    }

    const std::optional<ListingFailure>& rootFailure() const { return rootFailure_; }

    // The batch being filled, for the writer's own start and end.
    Batch& batch()
    {
        if (parked_)
            takeBack();
        return batch_;
    }

    // The report ends its batch, so that it stays right after the folder's
    // line for a taker that shows reports beside the lines.
    //
    // A report before anything else is the root's own: one that says it
    // could not be opened at all makes the listing a failure, not a
    // listing of nothing (rootFailure()). It is no skipped folder then, so
    // it is neither counted nor kept; the writer still gets it, for the
    // formats that show a folder's reason beside it.
    void skipped(const SkippedFolder& folder) override
    {
        if (parked_)
            takeBack();
        const bool root = !begun_;
        begun_ = true;
        if (root && folder.reason != SkipReason::Incomplete) {
            rootFailure_ = ListingFailure{ListingFailure::Kind::RootUnreadable, folder.error,
                                          skipReasonText(folder.reason, folder.error)};
            writer_.skipped(folder, batch_);
            flush();
            return;
        }
        report_.skipped.store(report_.skipped.load(std::memory_order_relaxed) + 1,
                              std::memory_order_relaxed);
        writer_.skipped(folder, batch_);
        // The report travels in its batch only: the takers keep what they
        // show of it.
        batch_.skipped.push_back(SkippedRecord{std::string(folder.path), folder.reason, folder.error});
        flush();
    }

    // The contents of a crowded folder: no entry, so nothing is counted.
    void omitted(std::size_t depth, std::uint64_t entries) override
    {
        if (parked_)
            takeBack();
        begun_ = true;
        if (lines_)
            lines_->omitted(depth, entries, batch_);
        else
            writer_.omitted(depth, entries, batch_);
        if (batch_.text.size() >= tuning_.batchBytes || batch_.lines >= RealNames::kMaxLines)
            flush();
    }

    // Before every folder read of a walk that reads on its own thread, and
    // whenever the walk waits for a reader: the lines so far stay with the
    // walk unless the read takes long enough for the taker to come for them.
    void idle() override
    {
        if (parked_ || batch_.empty())
            return;
        channel_.park(std::move(batch_), Clock::now() + tuning_.handOverDelay);
        batch_.clear();
        parked_ = true;
    }

    void flush()
    {
        if (parked_)
            takeBack();
        if (batch_.empty())
            return;
        // The window keeps the records as they come: no room to spare.
        if (batch_.realNames.suffixed.capacity() > batch_.realNames.suffixed.size())
            batch_.realNames.suffixed.shrink_to_fit();
        if (!channel_.push(std::move(batch_)))
            stop_.store(true, std::memory_order_relaxed);
        fresh();
    }

private:
    // Whether the batch's first line has waited past maxDelay. The clock is
    // read every few lines only: a quick walk fills batches long before,
    // and a slow one spends its time in reads, where idle() hands the
    // lines over.
    bool tooLong()
    {
        if (++linesSinceClock_ < kLinesPerClockCheck && tuning_.maxDelay.count() > 0)
            return false;
        linesSinceClock_ = 0;
        return Clock::now() - firstLineAt_ >= tuning_.maxDelay;
    }

    static constexpr unsigned kLinesPerClockCheck = 32;

    void takeBack()
    {
        parked_ = false;
        if (!channel_.unpark(batch_))
            fresh(); // handed over while the walk was away
    }

    void fresh()
    {
        batch_ = Batch();
        // A little headroom so that the line crossing the limit rarely
        // makes the batch reallocate.
        batch_.text.reserve(tuning_.batchBytes + 1024);
        // About a record for every line of the usual length.
        if (realNames_)
            batch_.realNames.suffixed.reserve(tuning_.batchBytes / 16);
    }

    BatchChannel& channel_;
    std::atomic<bool>& stop_;
    const ListingJob::Tuning& tuning_;
    WalkReport& report_;
    LinesWriter* const lines_;
    ListingWriter& writer_;
    const bool realNames_;
    bool begun_ = false; // an entry or a report has come
    std::optional<ListingFailure> rootFailure_;
    Batch batch_;
    bool parked_ = false;
    Clock::time_point firstLineAt_{};
    unsigned linesSinceClock_ = 0;
};

ListingFailure failureOf(std::exception_ptr thrown)
{
    try {
        std::rethrow_exception(thrown);
    } catch (const std::bad_alloc& e) {
        return {ListingFailure::Kind::OutOfMemory, ENOMEM, e.what()};
    } catch (const std::system_error& e) {
        const bool errnoValue = e.code().category() == std::generic_category()
            || e.code().category() == std::system_category();
        if (errnoValue && e.code().value() == ENOMEM)
            return {ListingFailure::Kind::OutOfMemory, ENOMEM, e.what()};
        if (errnoValue)
            return {ListingFailure::Kind::System, e.code().value(), e.what()};
        return {ListingFailure::Kind::Other, 0, e.what()};
    } catch (const std::exception& e) {
        std::string text = e.what();
        return {ListingFailure::Kind::Other, 0, text.empty() ? "failure" : text};
    } catch (...) {
        return {ListingFailure::Kind::Other, 0, "unknown failure"};
    }
}

} // namespace

namespace {

// Folder totals show in the size column: a listing without one shows bytes.
ListingRequest withTotalsShown(ListingRequest request)
{
    if (request.options.folderTotals != FolderTotals::None && request.options.size == SizeColumn::None)
        request.options.size = SizeColumn::Bytes;
    return request;
}

} // namespace

struct ListingJob::State {
    State(ListingRequest request, const Tuning& tuning)
        : request(withTotalsShown(std::move(request))), tuning(tuning),
          realNames(this->request.realNames && this->request.format == ListingFormat::Lines),
          channel(tuning.maxBatches)
    {
        strip.store(this->request.options.stripExtensions, std::memory_order_relaxed);
        if (this->request.format == ListingFormat::Lines)
            writer.lines = std::make_unique<LinesWriter>(this->request.options, realNames);
        // --- Catalogue ---
        else if (this->request.format == ListingFormat::Html && this->request.pageRoot)
            writer.other = makeHtmlCatalogueWriter(this->request.options, *this->request.pageRoot);
        // --- end of catalogue ---
        else
            writer.other = makeListingWriter(this->request.format, this->request.options);
        // A saved listing read back keeps the date it was made (or none).
        if (writer.other && this->request.savedListing)
            writer.other->setListedAt(this->request.savedListing->root().listedAt);
    }

    const ListingRequest request;
    const Tuning tuning;
    const bool realNames;
    const bool holdsLines = request.options.folderTotals != FolderTotals::None
        || !ExcludePatterns(request.options.includes).empty();
    // Begun on the thread that makes the job, then the walk's thread's.
    JobWriter writer;
    std::atomic<bool> strip{false};
    std::atomic<bool> stop{false};
    std::atomic<bool> cancelled{false};
    // The walk itself has returned (what is held may still be on its way).
    std::atomic<bool> walkEnded{false};
    // Written by the walk before ended is set.
    std::atomic<bool> failed{false};
    ListingFailure failure;
    BatchChannel channel;
    WalkReport report;

    // Set by the thread as its very last act on the job.
    std::mutex endMutex;
    std::condition_variable endSignal;
    bool ended = false;
};

ListingJob::ListingJob(ListingRequest request, Tuning tuning)
    : state_(std::make_shared<State>(std::move(request), tuning))
{
    // The output's start (the root line, a format's head) is ready before
    // the walk is: a taker shows it at once, however long the root's read.
    Batch begun;
    state_->writer.any().begin(state_->request.root, begun);
    state_->channel.push(std::move(begun));
    try {
        // The walk takes no signals meant for the process: the command
        // line's main thread handles them.
        thread_ = platform::signalFreeThread(&ListingJob::run, state_);
    } catch (const std::system_error& e) {
        Batch start;
        state_->channel.tryPop(start);
        throw NotStarted(e, std::move(start));
    }
}

ListingJob::~ListingJob()
{
    state_->stop.store(true, std::memory_order_relaxed);
    state_->channel.close();
    if (!thread_.joinable())
        return;
    bool ended;
    {
        std::unique_lock lock(state_->endMutex);
        ended = state_->endSignal.wait_for(lock, state_->tuning.joinWait,
                                           [this] { return state_->ended; });
    }
    if (ended)
        thread_.join();
    else
        thread_.detach();
}

void ListingJob::setStripExtensions(bool on)
{
    state_->strip.store(on, std::memory_order_relaxed);
}

bool ListingJob::holdsLines() const
{
    return state_->holdsLines;
}

bool ListingJob::walkEnded() const
{
    return state_->walkEnded.load(std::memory_order_acquire);
}

void ListingJob::cancel()
{
    state_->cancelled.store(true, std::memory_order_relaxed);
    state_->stop.store(true, std::memory_order_relaxed);
}

bool ListingJob::takeBatch(Batch& out)
{
    return state_->channel.tryPop(out);
}

bool ListingJob::takeBatch(std::string& out)
{
    Batch batch;
    if (!state_->channel.tryPop(batch))
        return false;
    out = std::move(batch.text);
    return true;
}

bool ListingJob::waitForBatch(Batch& out, std::chrono::milliseconds maxWait)
{
    return state_->channel.popWaiting(out, Clock::now() + maxWait);
}

std::size_t ListingJob::nextBatchSize() const
{
    return state_->channel.frontSize();
}

bool ListingJob::done() const
{
    return state_->channel.drained();
}

ListingOutcome ListingJob::outcome() const
{
    if (!done())
        return ListingOutcome::Running;
    if (state_->failed.load(std::memory_order_acquire))
        return ListingOutcome::Failed;
    if (state_->cancelled.load(std::memory_order_relaxed))
        return ListingOutcome::Cancelled;
    return ListingOutcome::Completed;
}

ListingFailure ListingJob::failure() const
{
    return failed() ? state_->failure : ListingFailure{};
}

ListingProgress ListingJob::progress() const
{
    const WalkReport& r = state_->report;
    // What waits for its subtree's end counts as walked, so that a status
    // line keeps counting while lines are held.
    return ListingProgress{r.folders.load(std::memory_order_relaxed) + r.held.folders.load(std::memory_order_relaxed),
                           r.files.load(std::memory_order_relaxed) + r.held.files.load(std::memory_order_relaxed),
                           r.skipped.load(std::memory_order_relaxed)};
}

void ListingJob::run(const std::shared_ptr<State>& state)
{
    std::exception_ptr failure;
    try {
        const ListingRequest& request = state->request;
        // The strip flag is the job's, which the window may toggle.
        WalkRuntime runtime;
        runtime.stripExtensions = &state->strip;
        runtime.stop = &state->stop;
        runtime.readers = state->tuning.readers;
        runtime.rootOpenPath = request.rootOpenPath;
        // The lines show a folder before its read (unless its counts wait
        // for it); the other formats say what the read found.
        runtime.foldersAfterRead = request.format != ListingFormat::Lines;
        // A total needs a stat per entry, which costs more than the folder
        // reads themselves: reader threads spread them over the cores from
        // the start, where a walk without stats reads on its own thread.
        // The holding stage holds a subtree's entries meanwhile, so the
        // read-ahead keeps less.
        if (request.options.folderTotals != FolderTotals::None) {
            runtime.readAheadFromStart = true;
            runtime.readAheadBytes = 8u << 20;
        }
        BatchingSink sink(state->channel, state->stop, state->tuning, state->report, state->writer,
                          state->realNames);
        // Folder totals and include patterns: a folder's line waits for its
        // subtree in the holding stage between the walk and the writer.
        std::optional<SubtreeHold> hold;
        // Matched as the exclusions are, with or without regard to case.
        const ExcludePatterns includes(request.options.includes, request.options.ignoreCase);
        if (state->holdsLines) {
            SubtreeHold::Settings holding;
            holding.totals = request.options.folderTotals != FolderTotals::None;
            holding.includes = includes.empty() ? nullptr : &includes;
            holding.counts = &state->report.held;
            hold.emplace(holding, sink);
        }
        LineSink& walkSink = hold ? static_cast<LineSink&>(*hold) : sink;
        WalkResult result;
        try {
            if (state->tuning.syntheticLines)
                ListSyntheticTree(state->tuning.syntheticLines, request.options, runtime, walkSink);
            else if (request.savedListing)
                result = replaySavedListing(*request.savedListing, request.options, runtime, walkSink);
            else
                result = walkFolder(request.root, request.options, runtime, walkSink);
        } catch (...) {
            failure = std::current_exception();
        }
        state->walkEnded.store(true, std::memory_order_release);
        if (hold) {
            // What is held goes to the writer however the walk ended; after
            // a stop or a failure the open folders' totals are lower bounds.
            try {
                hold->finish(!failure && !state->stop.load(std::memory_order_relaxed), result.rootSize);
            } catch (...) {
                if (!failure)
                    failure = std::current_exception();
            }
        }
        {
            // The output is closed however the walk ended, so that what was
            // written stays valid.
            const WalkReport& r = state->report;
            WalkEnd end;
            std::string failureWords;
            if (failure)
                failureWords = failureText(failureOf(failure));
            else if (sink.rootFailure())
                failureWords = sink.rootFailure()->text;
            // A saved listing that failed says so again, in its own words.
            const SavedRoot* saved = request.savedListing ? &request.savedListing->root() : nullptr;
            const bool savedFailed = saved && saved->failed && !failure && !sink.rootFailure();
            if (savedFailed)
                failureWords = saved->failure;
            end.how = failure || sink.rootFailure() || savedFailed ? WalkEnd::How::Failed
                : state->stop.load(std::memory_order_relaxed) || (saved && saved->stopped) ? WalkEnd::How::Stopped
                                                                                           : WalkEnd::How::Completed;
            end.failure = failureWords;
            end.folders = r.folders.load(std::memory_order_relaxed);
            end.files = r.files.load(std::memory_order_relaxed);
            end.skipped = r.skipped.load(std::memory_order_relaxed);
            end.fileBytes = result.fileBytes;
            end.unlistedFiles = result.unlistedFiles;
            // With include patterns the walk's own sum counts files not
            // listed; the stage's counts the listed ones.
            if (hold && !includes.empty())
                end.fileBytes = hold->listedFileBytes();
            if (hold && request.options.folderTotals != FolderTotals::None) {
                end.totalled = true;
                end.rootTotal = hold->rootTotal();
                end.rootTotalComplete = hold->rootTotalComplete();
            }
            state->writer.any().end(end, sink.batch());
        }
        // Whatever ended the walk, the lines it wrote are kept.
        sink.flush();
        if (!failure && sink.rootFailure()) {
            state->failure = *sink.rootFailure();
            state->failed.store(true, std::memory_order_release);
        }
    } catch (...) {
        // Only allocation can fail here; the lines so far are what there is.
        if (!failure)
            failure = std::current_exception();
    }
    if (failure) {
        try {
            state->failure = failureOf(failure);
        } catch (...) {
            state->failure.kind = ListingFailure::Kind::OutOfMemory;
            state->failure.error = ENOMEM;
        }
        state->failed.store(true, std::memory_order_release);
    }
    state->channel.close();
    {
        std::lock_guard lock(state->endMutex);
        state->ended = true;
    }
    state->endSignal.notify_all();
}

} // namespace listing
