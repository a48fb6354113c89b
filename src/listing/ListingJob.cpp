#include "ListingJob.h"

#include "ReportText.h"
#include "SignalFreeThread.h"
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

// Counts and skipped folders, written by the walk's thread and read by any.
struct WalkReport {
    std::atomic<std::uint64_t> folders{0};
    std::atomic<std::uint64_t> files{0};
    std::atomic<std::uint64_t> skipped{0};
    mutable std::mutex skippedMutex;
    std::vector<SkippedRecord> skippedKept;
};

// Packs lines into batches on the walk's thread. A push that fails means
// the taker has gone, so the walk is told to stop.
class BatchingSink final : public LineSink {
public:
    BatchingSink(BatchChannel& channel, std::atomic<bool>& stop, const ListingJob::Tuning& tuning,
                 WalkReport& report)
        : channel_(channel), stop_(stop), tuning_(tuning), report_(report)
    {
        fresh();
    }

    void line(std::string_view indent, std::string_view name, EntryKind kind) override
    {
        if (parked_)
            takeBack();
        begun_ = true;
        auto& counter = kind == EntryKind::Folder ? report_.folders : report_.files;
        counter.store(counter.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        if (batch_.empty()) {
            firstLineAt_ = Clock::now();
            linesSinceClock_ = 0;
        }
        batch_.text.append(indent);
        batch_.text.append(name);
        batch_.text.push_back('\n');
        ++batch_.lines;
        if (batch_.text.size() >= tuning_.batchBytes || batch_.lines >= RealNames::kMaxLines || tooLong())
            flush();
    }

    // For the line that comes next, so in the same batch.
    void realName(std::string_view bytes, RealNamePart part) override
    {
        if (parked_)
            takeBack();
        RealNames& names = batch_.realNames;
        if (part == RealNamePart::Suffix) {
            const std::uint32_t number = suffixes_.number(bytes, names);
            if (number != SuffixNumbers::kNone) {
                names.suffixed.push_back({static_cast<std::uint16_t>(batch_.lines), static_cast<std::uint16_t>(number)});
                return;
            }
        }
        names.addPooled(batch_.lines, bytes, part == RealNamePart::Whole);
    }

    // An entry for the format's writer (set with one): the same counting
    // and batching as a line.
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
        writer_->entry(entry, batch_.text);
        if (batch_.text.size() >= tuning_.batchBytes || tooLong())
            flush();
    }

    void setWriter(ListingWriter* writer) { writer_ = writer; }
    const std::optional<ListingFailure>& rootFailure() const { return rootFailure_; }
    // Before the first line: room for the records from the first batch on.
    void keepRealNames()
    {
        realNames_ = true;
        fresh();
    }
    ListingWriter* writer() const { return writer_; }

    // A line that is no entry (the closing summary): not counted.
    void plainLine(std::string_view text)
    {
        if (parked_)
            takeBack();
        batch_.text.append(text);
        batch_.text.push_back('\n');
        ++batch_.lines;
    }

    // Bytes of the writer's own (its start and its end).
    std::string& text()
    {
        if (parked_)
            takeBack();
        return batch_.text;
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
            if (writer_)
                writer_->skipped(folder, batch_.text);
            flush();
            return;
        }
        report_.skipped.store(report_.skipped.load(std::memory_order_relaxed) + 1,
                              std::memory_order_relaxed);
        if (writer_)
            writer_->skipped(folder, batch_.text);
        SkippedRecord record{std::string(folder.path), folder.reason, folder.error};
        {
            std::lock_guard lock(report_.skippedMutex);
            if (report_.skippedKept.size() < ListingJob::kSkippedKept)
                report_.skippedKept.push_back(record);
        }
        batch_.skipped.push_back(std::move(record));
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
    ListingWriter* writer_ = nullptr;
    bool begun_ = false; // a line, an entry or a report has come
    std::optional<ListingFailure> rootFailure_;
    Batch batch_;
    bool realNames_ = false;
    SuffixNumbers suffixes_;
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

struct ListingJob::State {
    State(ListingRequest request, const Tuning& tuning)
        : request(std::move(request)), tuning(tuning), channel(tuning.maxBatches)
    {
        strip.store(this->request.options.stripExtensions, std::memory_order_relaxed);
    }

    const ListingRequest request;
    const Tuning tuning;
    std::atomic<bool> strip{false};
    std::atomic<bool> stop{false};
    std::atomic<bool> cancelled{false};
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
    // The walk takes no signals meant for the process: the command line's
    // main thread handles them.
    thread_ = platform::signalFreeThread(&ListingJob::run, state_);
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
    return ListingProgress{r.folders.load(std::memory_order_relaxed),
                           r.files.load(std::memory_order_relaxed),
                           r.skipped.load(std::memory_order_relaxed)};
}

std::vector<SkippedRecord> ListingJob::skippedFolders() const
{
    std::lock_guard lock(state_->report.skippedMutex);
    return state_->report.skippedKept;
}

void ListingJob::run(const std::shared_ptr<State>& state)
{
    std::exception_ptr failure;
    try {
        // The walk's settings live on this thread's stack for the whole
        // walk; the strip flag is the job's, which the window may toggle.
        WalkSettings settings = walkSettings(state->request.options);
        settings.stripExtensions = &state->strip;
        settings.stop = &state->stop;
        settings.readers = state->tuning.readers;
        settings.rootOpenPath = state->request.rootOpenPath;
        settings.realNames = state->request.realNames && state->request.format == ListingFormat::Lines;
        ByteTotal fileBytes;
        settings.fileBytes = &fileBytes;
        BatchingSink sink(state->channel, state->stop, state->tuning, state->report);
        if (settings.realNames)
            sink.keepRealNames();
        const ListingOptions& options = state->request.options;
        const std::unique_ptr<ListingWriter> writer = makeListingWriter(state->request.format, options);
        if (writer) {
            settings.entries = true;
            sink.setWriter(writer.get());
            writer->begin(state->request.root, sink.text());
        }
        try {
            if (state->tuning.syntheticLines)
                ListSyntheticTree(state->tuning.syntheticLines, settings, sink);
            else if (options.foldersOnly)
                ListFoldersOnly(state->request.root, settings, sink);
            else
                ListFilesAndFolders(state->request.root, settings, sink);
            // Totals only for a walk that came to its end: a stopped one
            // would pass its part off as the whole, an unreadable root its
            // nothing as an empty folder.
            if (!writer && options.summary && !state->stop.load(std::memory_order_relaxed)
                && !sink.rootFailure()) {
                const WalkReport& r = state->report;
                sink.plainLine(summaryLine(r.folders.load(std::memory_order_relaxed),
                                           r.files.load(std::memory_order_relaxed), fileBytes, options.size));
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (writer) {
            // The format is closed however the walk ended, so that what was
            // written stays valid.
            const WalkReport& r = state->report;
            WalkEnd end;
            std::string failureWords;
            if (failure)
                failureWords = failureText(failureOf(failure));
            else if (sink.rootFailure())
                failureWords = sink.rootFailure()->text;
            end.how = failure || sink.rootFailure() ? WalkEnd::How::Failed
                : state->stop.load(std::memory_order_relaxed) ? WalkEnd::How::Stopped
                                                               : WalkEnd::How::Completed;
            end.failure = failureWords;
            end.folders = r.folders.load(std::memory_order_relaxed);
            end.files = r.files.load(std::memory_order_relaxed);
            end.skipped = r.skipped.load(std::memory_order_relaxed);
            end.fileBytes = fileBytes;
            writer->end(end, sink.text());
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
