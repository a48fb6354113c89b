#include "ListingJob.h"

#include "BatchChannel.h"
#include "FolderWalk.h"

#include <condition_variable>
#include <exception>
#include <mutex>

std::string makeIndentUnit(bool tabChecked, int spinValue)
{
    if (tabChecked)
        return std::string(1, '\t');
    if (spinValue < 0)
        return std::string();
    return std::string(static_cast<std::size_t>(spinValue) + 1, ' ');
}

namespace {

using Clock = std::chrono::steady_clock;

// Packs lines into batches on the walk's thread. A push that fails means
// the consumer has gone, so the walk is told to stop.
// Counts and skipped folders, written by the walk's thread and read by any.
struct WalkReport {
    std::atomic<std::uint64_t> folders{0};
    std::atomic<std::uint64_t> files{0};
    std::atomic<std::uint64_t> skipped{0};
    mutable std::mutex skippedMutex;
    std::vector<SkippedRecord> skippedKept;
};

class BatchingSink final : public listing::LineSink {
public:
    BatchingSink(listing::BatchChannel& channel, std::atomic<bool>& stop,
                 const ListingJob::Tuning& tuning, WalkReport& report)
        : channel_(channel), stop_(stop), tuning_(tuning), report_(report)
    {
        fresh();
    }

    void line(std::string_view indent, std::string_view name, listing::EntryKind kind) override
    {
        if (parked_)
            takeBack();
        auto& counter = kind == listing::EntryKind::Folder ? report_.folders : report_.files;
        counter.store(counter.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        const auto now = Clock::now();
        if (batch_.empty())
            firstLineAt_ = now;
        batch_.append(indent);
        batch_.append(name);
        batch_.push_back('\n');
        if (batch_.size() >= tuning_.batchBytes || now - firstLineAt_ >= tuning_.maxDelay)
            flush();
    }

    void skipped(const listing::SkippedFolder& folder) override
    {
        report_.skipped.store(report_.skipped.load(std::memory_order_relaxed) + 1,
                              std::memory_order_relaxed);
        std::lock_guard lock(report_.skippedMutex);
        if (report_.skippedKept.size() < ListingJob::kSkippedKept)
            report_.skippedKept.push_back(SkippedRecord{std::string(folder.path), folder.reason, folder.error});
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
        if (!channel_.push(std::move(batch_)))
            stop_.store(true, std::memory_order_relaxed);
        fresh();
    }

private:
    void takeBack()
    {
        parked_ = false;
        if (!channel_.unpark(batch_))
            fresh(); // handed over while the walk was away
    }

    void fresh()
    {
        batch_ = std::string();
        // A little headroom so that the line crossing the limit rarely
        // makes the batch reallocate.
        batch_.reserve(tuning_.batchBytes + 1024);
    }

    listing::BatchChannel& channel_;
    std::atomic<bool>& stop_;
    const ListingJob::Tuning& tuning_;
    WalkReport& report_;
    std::string batch_;
    bool parked_ = false;
    Clock::time_point firstLineAt_{};
};

} // namespace

struct ListingJob::State {
    State(ListingRequest request, std::shared_ptr<const std::atomic<bool>> strip,
          const Tuning& tuning)
        : request(std::move(request)), strip(std::move(strip)), tuning(tuning),
          channel(tuning.maxBatches)
    {
    }

    const ListingRequest request;
    const std::shared_ptr<const std::atomic<bool>> strip;
    const Tuning tuning;
    std::atomic<bool> stop{false};
    std::atomic<bool> failed{false};
    std::string failure; // written by the walk before failed is set
    listing::BatchChannel channel;
    WalkReport report;

    // Set by the thread as its very last act on the job.
    std::mutex endMutex;
    std::condition_variable endSignal;
    bool ended = false;
};

ListingJob::ListingJob(ListingRequest request,
                       std::shared_ptr<const std::atomic<bool>> stripExtensions,
                       Tuning tuning)
    : state_(std::make_shared<State>(std::move(request), std::move(stripExtensions), tuning))
{
    thread_ = std::thread(&ListingJob::run, state_);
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

bool ListingJob::takeBatch(std::string& out)
{
    return state_->channel.tryPop(out);
}

std::size_t ListingJob::nextBatchSize() const
{
    return state_->channel.frontSize();
}

bool ListingJob::done() const
{
    return state_->channel.drained();
}

bool ListingJob::failed() const
{
    return state_->failed.load(std::memory_order_acquire);
}

std::string ListingJob::failure() const
{
    return failed() ? state_->failure : std::string();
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
    // The walk's settings live on this thread's stack for the whole walk;
    // the strip flag is shared with the window, which may toggle it.
    listing::WalkSettings settings;
    const ListingRequest& request = state->request;
    settings.indentUnit = request.indentUnit;
    settings.stripExtensions = state->strip.get();
    settings.stop = &state->stop;
    settings.order = request.order;
    settings.excludes = request.excludes;
    settings.maxDepth = request.maxDepth;
    settings.readers = state->tuning.readers;

    std::string failure;
    try {
        BatchingSink sink(state->channel, state->stop, state->tuning, state->report);
        try {
            if (request.foldersOnly)
                listing::ListFoldersOnly(request.root, settings, sink);
            else
                listing::ListFilesAndFolders(request.root, settings, sink);
        } catch (const std::exception& e) {
            failure = e.what();
            if (failure.empty())
                failure = "failure";
        } catch (...) {
            failure = "unknown failure";
        }
        // Whatever ended the walk, the lines it wrote are kept.
        sink.flush();
    } catch (...) {
        // Only allocation can fail here; the lines so far are what there is.
        if (failure.empty())
            failure = "out of memory";
    }
    if (!failure.empty()) {
        state->failure = std::move(failure);
        state->failed.store(true, std::memory_order_release);
    }
    state->channel.close();
    {
        std::lock_guard lock(state->endMutex);
        state->ended = true;
    }
    state->endSignal.notify_all();
}
