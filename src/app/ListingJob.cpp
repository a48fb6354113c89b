#include "ListingJob.h"

#include "FolderWalk.h"

#include <exception>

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
class BatchingSink final : public listing::LineSink {
public:
    BatchingSink(listing::BatchChannel& channel, std::atomic<bool>& stop,
                 const ListingJob::Tuning& tuning)
        : channel_(channel), stop_(stop), tuning_(tuning)
    {
        fresh();
    }

    void line(std::string_view indent, std::string_view name) override
    {
        const auto now = Clock::now();
        if (batch_.empty())
            firstLineAt_ = now;
        batch_.append(indent);
        batch_.append(name);
        batch_.push_back('\n');
        if (batch_.size() >= tuning_.batchBytes || now - firstLineAt_ >= tuning_.maxDelay)
            flush();
    }

    void flush()
    {
        if (batch_.empty())
            return;
        if (!channel_.push(std::move(batch_)))
            stop_.store(true, std::memory_order_relaxed);
        fresh();
    }

private:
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
    std::string batch_;
    Clock::time_point firstLineAt_{};
};

} // namespace

ListingJob::ListingJob(std::string root, std::string indentUnit, Mode mode,
                       std::shared_ptr<const std::atomic<bool>> stripExtensions,
                       Tuning tuning)
    : root_(std::move(root)),
      indentUnit_(std::move(indentUnit)),
      mode_(mode),
      strip_(std::move(stripExtensions)),
      tuning_(tuning),
      channel_(tuning.maxBatches)
{
    thread_ = std::thread(&ListingJob::run, this);
}

ListingJob::~ListingJob()
{
    stop_.store(true, std::memory_order_relaxed);
    channel_.close();
    if (thread_.joinable())
        thread_.join();
}

std::string ListingJob::failure() const
{
    return failed() ? failure_ : std::string();
}

void ListingJob::run()
{
    // The walk's settings live on this thread's stack for the whole walk;
    // the strip flag is shared with the window, which may toggle it.
    listing::WalkSettings settings;
    settings.indentUnit = indentUnit_;
    settings.stripExtensions = strip_.get();
    settings.stop = &stop_;

    std::string failure;
    try {
        BatchingSink sink(channel_, stop_, tuning_);
        try {
            if (mode_ == Mode::FoldersOnly)
                listing::ListFoldersOnly(root_, settings, sink);
            else
                listing::ListFilesAndFolders(root_, settings, sink);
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
        failure_ = std::move(failure);
        failed_.store(true, std::memory_order_release);
    }
    channel_.close();
}
