#include "ListingFeed.h"

#include "DisplayName.h"
#include "NativePath.h"

#include <Qsci/qsciscintilla.h>


#include <algorithm>

ListingFeed::ListingFeed(QsciScintilla* editor, QObject* parent)
    : ListingFeed(editor, Tuning{}, parent)
{
}

ListingFeed::ListingFeed(QsciScintilla* editor, Tuning tuning, QObject* parent)
    : QObject(parent),
      editor_(editor),
      append_(editor),
      tuning_(tuning)
{
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(tuning_.tickMs);
    connect(&timer_, &QTimer::timeout, this, &ListingFeed::tick);
}

ListingFeed::~ListingFeed()
{
    endJob();
}

void ListingFeed::setStripExtensions(bool on)
{
    if (job_)
        job_->setStripExtensions(on);
}

void ListingFeed::begin(const listing::ListingRequest& request)
{
    // The earlier walk ends here: none of its lines arrive later.
    stop();
    append_.clear();
    if (names_)
        names_->beginListing();
    following_ = true;
    followedTo_ = -1;
    appendRootLine(request.root);
    start(request);
}

void ListingFeed::appendRootLine(const QString& root)
{
    const QByteArray native = nativePath(root);
    appendRootLine(std::string_view(native.constData(), static_cast<std::size_t>(native.size())));
}

void ListingFeed::appendRootLine(std::string_view nativeRoot)
{
    // The root goes through the same sanitising as every name below it, so
    // that a folder name holding a line break cannot split the line.
    std::string line;
    listing::appendDisplayName(line, nativeRoot);
    line.push_back('\n');
    // The root line's real path is the root itself.
    std::vector<LinesNames> root(1);
    root[0] = {0, {}};
    root[0].names.addPooled(0, nativeRoot, true);
    appendLines(line, 1, root);
}

void ListingFeed::start(const listing::ListingRequest& request)
{
    // The earlier walk ends here, with whatever it had not handed over.
    endJob();
    linesShown_ = 0;
    endProgress_ = {};
    endSkipped_.clear();
    failure_ = {};
    endedAfterMs_ = 0;
    clock_.start();
    state_ = State::Idle;
    listing::ListingRequest withNames = request;
    withNames.realNames = names_ != nullptr;
    job_ = std::make_unique<listing::ListingJob>(std::move(withNames), tuning_.job);
    state_ = State::Running;
    timer_.start();
}

void ListingFeed::stop()
{
    if (!job_)
        return;
    endJob();
    if (state_ == State::Running)
        state_ = State::Idle;
    append_.releaseSpareMemory();
}

void ListingFeed::cancel()
{
    if (!job_)
        return;
    // What the walk has ready is the user's already, in effect: it goes in.
    drain(true);
    if (job_->done())
        return tick(); // ended by itself meanwhile
    endProgress_ = job_->progress();
    endSkipped_ = job_->skippedFolders();
    endedAfterMs_ = clock_.elapsed();
    endJob();
    state_ = State::Cancelled;
    append_.releaseSpareMemory();
    emit cancelled();
}

listing::ListingProgress ListingFeed::progress() const
{
    return job_ ? job_->progress() : endProgress_;
}

std::vector<listing::SkippedRecord> ListingFeed::skippedFolders() const
{
    return job_ ? job_->skippedFolders() : endSkipped_;
}

qint64 ListingFeed::elapsedMs() const
{
    if (state_ == State::Running)
        return clock_.elapsed();
    return endedAfterMs_;
}

void ListingFeed::endJob()
{
    timer_.stop();
    job_.reset();
    joined_ = std::string();
    joinedNames_ = {};
}

void ListingFeed::appendLines(std::string_view utf8, long lines, std::vector<LinesNames>& names)
{
    QsciScintilla* e = editor_;
    if (!e || utf8.empty())
        return;
    if (following_ && followedTo_ >= 0) {
        // Anything that moved the caret since the last append was the user.
        const long caret = e->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
        const long anchor = e->SendScintilla(QsciScintillaBase::SCI_GETANCHOR);
        if (caret != followedTo_ || anchor != followedTo_)
            following_ = false;
    }
    if (names_)
        names_->setAppending(true);
    append_.append(utf8, following_);
    if (names_) {
        names_->setAppending(false);
        // The text ends with its line break: the lines end one before the
        // box's last, empty line.
        const long first = e->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT) - 1 - lines;
        for (LinesNames& part : names)
            names_->addListed(first + part.firstLine, std::move(part.names));
    }
    if (following_)
        followedTo_ = e->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
}

void ListingFeed::drain(bool unlimited)
{
    QElapsedTimer clock;
    clock.start();
    // Size this tick's append from what the editor managed before, so that
    // the one append it makes fits the budget even when far more is ready.
    // Unlimited still stops at what a full channel holds: the walk refills
    // it as fast as it is emptied.
    const std::size_t allowance = unlimited
        ? tuning_.job.maxBatches * (tuning_.job.batchBytes + 1024)
        : std::max<std::size_t>(tuning_.job.batchBytes,
                                static_cast<std::size_t>(tuning_.budgetMs * bytesPerMs_));
    joined_.clear();
    joinedNames_.clear();
    long lines = 0;
    listing::Batch batch;
    for (;;) {
        const std::size_t next = job_->nextBatchSize();
        if (next == 0 || (!joined_.empty() && joined_.size() + next > allowance))
            break;
        // The walk may have taken back the partial batch it had left out
        // while it read a folder (ListingJob::nextBatchSize).
        if (!job_->takeBatch(batch))
            break;
        if (!batch.realNames.empty())
            joinedNames_.push_back({lines, std::move(batch.realNames)});
        lines += batch.lines;
        if (joined_.empty())
            joined_.swap(batch.text);
        else
            joined_ += batch.text;
    }
    if (joined_.empty())
        return;

    appendLines(joined_, lines, joinedNames_);
    linesShown_ += static_cast<std::uint64_t>(std::count(joined_.begin(), joined_.end(), '\n'));
    const qint64 ns = clock.nsecsElapsed();
    // Only sizeable appends tell the editor's speed; small ones are
    // dominated by fixed costs.
    if (joined_.size() >= tuning_.job.batchBytes && ns > 0) {
        const double rate = static_cast<double>(joined_.size()) * 1e6 / static_cast<double>(ns);
        bytesPerMs_ = 0.7 * bytesPerMs_ + 0.3 * rate;
    }
}

void ListingFeed::tick()
{
    if (!job_ || !editor_) {
        // Nowhere to put the lines any more.
        endJob();
        if (state_ == State::Running)
            state_ = State::Idle;
        return;
    }

    drain(false);

    if (job_->done()) {
        endProgress_ = job_->progress();
        endSkipped_ = job_->skippedFolders();
        endedAfterMs_ = clock_.elapsed();
        const bool failed = job_->failed();
        failure_ = job_->failure();
        endJob();
        state_ = failed ? State::Failed : State::Finished;
        append_.releaseSpareMemory();
        emit finished();
    }
}
