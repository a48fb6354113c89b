/*
 * Lists a saved listing's folder afresh on a worker thread, merges the two listings and hands the
 * changes to the window as text. The worker, run(), and the object meet only in one Shared block:
 * text, paths and results go under its mutex, counts and flags are atomic. While the worker runs,
 * a 50 ms timer emits progressed(), the cue to call takeText() and totals(). Once done is set,
 * poll() joins the thread, settles state and message and emits ended(). A new start() and the
 * destructor both stop and join the earlier worker first.
 */
#include "ListingComparison.h"

#include "ChangeWriters.h"
#include "ErrorText.h"
#include "ListingSpool.h"
#include "ReportText.h"

#include <algorithm>
#include <optional>
#include <system_error>

// Made anew by each start(). The line numbers in paths count from the first line of text, so text,
// paths and lines must change and be reset together under one lock.
struct ListingComparison::Shared {
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    std::atomic<std::uint64_t> added{0};
    std::atomic<std::uint64_t> removed{0};
    std::atomic<std::uint64_t> changed{0};
    std::mutex mutex;
    // Under the mutex.
    std::string text;
    // Per line of text (from its first, 0), the whole path of the entry the
    // change names, native bytes: a comparison's lines are relative to the
    // compared folder.
    listing::RealNames paths;
    std::uint32_t lines = 0;
    std::string failure;
    std::string notCompared;
    // What the merge reported, as opposed to stop, which is only the request.
    bool stopped = false;
};

namespace {

// The changes into the shared text, counted as they come.
class SharedSink final : public listing::ChangeSink {
public:
    explicit SharedSink(std::atomic<std::uint64_t>* counts[3], ListingComparison::Shared& shared,
                        listing::ChangeWriter& writer, std::string root)
        : shared_(shared), mutex_(shared.mutex), text_(shared.text), notes_(shared.notCompared), writer_(writer),
          root_(std::move(root))
    {
        for (int i = 0; i < 3; ++i)
            counts_[i] = counts[i];
    }

    // The line is formatted before the lock is taken, which keeps the window's wait short. One
    // line is counted per change, so the writer must give exactly one, or later paths would belong
    // to the wrong lines.
    void change(const listing::Change& c) override
    {
        std::string line;
        writer_.change(c, line);
        const std::string path = listing::pathBelowRoot(root_, c.path);
        {
            std::lock_guard lock(mutex_);
            shared_.paths.addPooled(shared_.lines, path, true);
            ++shared_.lines;
            text_ += line;
        }
        // An added or removed folder counts with its contents: 3 files and 2 folders below it add
        // 6. A changed entry adds 1.
        const std::uint64_t n = c.what == listing::Change::What::Changed ? 1 : 1 + c.files + c.folders;
        // The enum's value is the index, so the array built in run() must keep the enum's order.
        std::atomic<std::uint64_t>& count = *counts_[int(c.what)];
        // A separate load and store lose nothing, since only the worker writes the counters.
        count.store(count.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
    }

    void notCompared(std::string_view path, const std::string& why) override
    {
        const std::string where = listing::pathBelowRoot(root_, path);
        std::lock_guard lock(mutex_);
        notes_ += where + ": " + why + "\n";
    }

private:
    std::atomic<std::uint64_t>* counts_[3];
    ListingComparison::Shared& shared_;
    std::mutex& mutex_;
    std::string& text_;
    std::string& notes_;
    listing::ChangeWriter& writer_;
    std::string root_;
};

// An exception leaving a thread's function would end the program, so the handlers turn it into
// failure text and done is still set.
void run(const std::shared_ptr<ListingComparison::Shared>& shared, std::shared_ptr<listing::SavedListing> old,
         listing::ListingOptions options)
{
    std::string failure;
    try {
        const listing::SavedRoot& root = old->root();
        std::optional<listing::ListingFailure> walkFailure;
        std::FILE* file = listing::spoolJsonListing(
            listing::ListingRequest{root.folder.name, options, listing::ListingFormat::Json}, &shared->stop,
            walkFailure);
        if (!file) {
            // With no walkFailure the failure stays empty, and poll() tells a cancel by the stop
            // flag.
            if (walkFailure)
                failure = listing::failureText(*walkFailure);
        } else {
            listing::SavedListing now(file);
            const auto writer = listing::makeChangeWriter(listing::ChangeFormat::Text, listing::SizeColumn::Bytes);
            std::atomic<std::uint64_t>* counts[3] = {&shared->added, &shared->removed, &shared->changed};
            SharedSink sink(counts, *shared, *writer, root.folder.name);
            const listing::CompareTotals totals = listing::compareListings(*old, now, sink, &shared->stop);
            std::string end;
            if (!totals.stopped)
                writer->end(totals, end);
            // Taken only after the merge, because the sink locks this same non-recursive mutex for
            // each change.
            std::lock_guard lock(shared->mutex);
            shared->text += end;
            // The closing lines (the totals) name no entry.
            for (const char c : end) {
                // With 12 lines not yet taken, a two-line ending gets numbers 12 and 13 and leaves
                // lines at 14.
                if (c == '\n')
                    shared->paths.notEntries.push_back(shared->lines++);
            }
            shared->stopped = totals.stopped;
        }
    } catch (const std::system_error& e) {
        failure = platform::errorText(e.code().value());
    } catch (const std::exception& e) {
        failure = e.what();
    }
    {
        std::lock_guard lock(shared->mutex);
        shared->failure = failure;
    }
    // Must stay last: the release pairs with the acquire in poll().
    shared->done.store(true, std::memory_order_release);
}

} // namespace

ListingComparison::ListingComparison(QObject* parent) : QObject(parent)
{
    timer_.setInterval(50);
    connect(&timer_, &QTimer::timeout, this, &ListingComparison::poll);
}

ListingComparison::~ListingComparison()
{
    stopThread();
}

// Blocks until the worker has ended, and emits nothing. The timer stops too, or a later poll()
// would join a thread already joined.
void ListingComparison::stopThread()
{
    timer_.stop();
    if (shared_)
        shared_->stop.store(true, std::memory_order_relaxed);
    if (thread_.joinable())
        thread_.join();
}

void ListingComparison::start(std::shared_ptr<listing::SavedListing> old, const listing::ListingOptions& fallback)
{
    stopThread();
    // Read before old is moved into the thread below.
    const listing::ListingOptions options = old->root().hasOptions ? old->root().options : fallback;
    shared_ = std::make_shared<Shared>();
    message_.clear();
    thread_ = std::thread(run, shared_, std::move(old), options);
    state_ = State::Running;
    timer_.start();
}

// Only asks: the state stays Running until poll() sees the worker done.
void ListingComparison::cancel()
{
    if (shared_ && state_ == State::Running)
        shared_->stop.store(true, std::memory_order_relaxed);
}

std::string ListingComparison::takeText(listing::RealNames* paths, long* lines)
{
    if (!shared_)
        return {};
    std::lock_guard lock(shared_->mutex);
    std::string text = std::move(shared_->text);
    // A moved-from string has unspecified content, so it is emptied explicitly.
    shared_->text.clear();
    if (paths)
        *paths = std::move(shared_->paths);
    shared_->paths.clear();
    if (lines)
        *lines = long(shared_->lines);
    shared_->lines = 0;
    return text;
}

listing::CompareTotals ListingComparison::totals() const
{
    listing::CompareTotals totals;
    if (shared_) {
        totals.added = shared_->added.load(std::memory_order_relaxed);
        totals.removed = shared_->removed.load(std::memory_order_relaxed);
        totals.changed = shared_->changed.load(std::memory_order_relaxed);
    }
    return totals;
}

void ListingComparison::poll()
{
    if (!shared_->done.load(std::memory_order_acquire)) {
        emit progressed();
        return;
    }
    timer_.stop();
    thread_.join();
    {
        std::lock_guard lock(shared_->mutex);
        if (!shared_->failure.empty()) {
            state_ = State::Failed;
            message_ = QString::fromStdString(shared_->failure);
        } else {
            // A cancel that arrives after the merge has finished still ends as Cancelled.
            state_ = shared_->stopped || shared_->stop.load(std::memory_order_relaxed) ? State::Cancelled
                                                                                      : State::Finished;
            message_ = QString::fromStdString(shared_->notCompared).trimmed();
        }
    }
    // Lets the receiver take the last text, closing totals included, before ended().
    emit progressed();
    emit ended();
}
