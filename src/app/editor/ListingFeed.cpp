#include "ListingFeed.h"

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
    start(request);
}

void ListingFeed::start(const listing::ListingRequest& request)
{
    // The earlier walk ends here, with whatever it had not handed over.
    endJob();
    notStarted_.clear();
    linesShown_ = 0;
    rootLineAhead_ = true;
    endProgress_ = {};
    skipped_.clear();
    failure_ = {};
    endedAfterMs_ = 0;
    clock_.start();
    state_ = State::Idle;
    listing::ListingRequest withNames = request;
    withNames.realNames = names_ != nullptr;
    try {
        job_ = std::make_unique<listing::ListingJob>(std::move(withNames), tuning_.job);
    } catch (listing::ListingJob::NotStarted& e) {
        // What the job wrote before its walk could start (the root line)
        // goes in from the event loop, as the feed's output does: what
        // refused the thread may leave no room for it right now.
        notStarted_ = std::move(e.begun);
        QTimer::singleShot(0, this, &ListingFeed::appendNotStarted);
        throw;
    }
    state_ = State::Running;
    // The output's start is ready at once: the root line shows before the
    // first tick.
    drain(false);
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

void ListingFeed::appendNotStarted()
{
    if (notStarted_.empty() || job_)
        return;
    std::vector<LinesNames> names;
    if (!notStarted_.realNames.empty())
        names.push_back({0, std::move(notStarted_.realNames)});
    appendLines(notStarted_.text, notStarted_.lines, names);
    notStarted_ = listing::Batch();
}

void ListingFeed::keepSkipped(std::vector<listing::SkippedRecord>& reports)
{
    for (listing::SkippedRecord& report : reports) {
        if (skipped_.size() >= kSkippedKept)
            return;
        skipped_.push_back(std::move(report));
    }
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
        if (!batch.skipped.empty())
            keepSkipped(batch.skipped);
        lines += batch.lines;
        if (joined_.empty())
            joined_.swap(batch.text);
        else
            joined_ += batch.text;
    }
    if (joined_.empty())
        return;

    appendLines(joined_, lines, joinedNames_);
    std::uint64_t shown = static_cast<std::uint64_t>(std::count(joined_.begin(), joined_.end(), '\n'));
    // The job's first line is the root's: not one below it.
    if (rootLineAhead_ && shown > 0) {
        rootLineAhead_ = false;
        --shown;
    }
    linesShown_ += shown;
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
        endedAfterMs_ = clock_.elapsed();
        const bool failed = job_->failed();
        failure_ = job_->failure();
        endJob();
        state_ = failed ? State::Failed : State::Finished;
        append_.releaseSpareMemory();
        emit finished();
    }
}
