#include "ListingFeed.h"

#include <Qsci/qsciscintilla.h>

#include <QTimer>

#include <algorithm>
#include <memory>

ListingFeed::ListingFeed(QsciScintilla* editor, QObject* parent)
    : ListingFeed(editor, Tuning{}, parent)
{
}

ListingFeed::ListingFeed(QsciScintilla* editor, Tuning tuning, QObject* parent)
    : QObject(parent),
      editor_(editor),
      append_(editor),
      tuning_(tuning),
      poller_(tuning.tickMs, 0, taker())
{
    poller_.setTimerType(Qt::PreciseTimer);
    connect(&poller_, &JobPoller::ended, this, &ListingFeed::jobEnded);
    // Nowhere to put the lines any more.
    if (editor)
        connect(editor, &QObject::destroyed, this, [this] { poller_.stop(); });
}

ListingFeed::~ListingFeed()
{
    poller_.stop();
}

JobPoller::Taker ListingFeed::taker()
{
    JobPoller::Taker t;
    t.allowance = [this] { return allowance(); };
    t.take = [this](listing::Batch& batch) {
        join(batch);
        return true;
    };
    t.taken = [this] { appendJoined(); };
    return t;
}

void ListingFeed::setStripExtensions(bool on)
{
    if (listing::ListingJob* job = poller_.job())
        job->setStripExtensions(on);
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
    poller_.reset();
    freeJoined();
    notStarted_ = listing::Batch();
    linesShown_ = 0;
    handingOn_ = false;
    ++listingNumber_;
    rootLineAhead_ = true;
    skipped_.clear();
    listing::ListingRequest withNames = request;
    withNames.realNames = names_ != nullptr;
    std::unique_ptr<listing::ListingJob> job;
    try {
        job = std::make_unique<listing::ListingJob>(std::move(withNames), tuning_.job);
    } catch (listing::ListingJob::NotStarted& e) {
        // What the job wrote before its walk could start (the root line)
        // goes in from the event loop, as the feed's output does: what
        // refused the thread may leave no room for it right now.
        notStarted_ = std::move(e.begun);
        QTimer::singleShot(0, this, &ListingFeed::appendNotStarted);
        throw;
    }
    poller_.start(std::move(job));
    // The output's start is ready at once: the root line shows before the
    // first tick.
    poller_.takeStart();
}

void ListingFeed::appendNotStarted()
{
    if (notStarted_.empty() || poller_.isRunning())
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

void ListingFeed::stop()
{
    if (!poller_.isRunning())
        return;
    poller_.stop();
    handingOn_ = false;
    freeJoined();
    append_.releaseSpareMemory();
}

void ListingFeed::cancel()
{
    if (!poller_.isRunning() || handingOn_)
        return;
    listing::ListingJob* job = poller_.job();
    if (job->holdsLines()) {
        // The walk stops before its next entry; what its holding stage holds
        // then comes as the walk's lines do, through the ticks, so that a
        // large hold does not stall the window. The poller ends the job
        // Cancelled once it is done.
        job->cancel();
        handingOn_ = true;
        QTimer::singleShot(tuning_.stopGraceMs, this, [this, listing = listingNumber_] {
            if (handingOn_ && listing == listingNumber_ && poller_.job() && !poller_.job()->walkEnded())
                cancelNow();
        });
        return;
    }
    cancelNow();
}

void ListingFeed::cancelNow()
{
    if (!poller_.isRunning())
        return;
    // What the walk has ready is the user's already, in effect: it goes in.
    // That still stops at what a full channel holds: the walk refills it as
    // fast as it is emptied.
    poller_.takeReady(tuning_.job.maxBatches * (tuning_.job.batchBytes + 1024));
    if (poller_.isRunning()) // not ended by itself meanwhile
        poller_.finish(State::Cancelled);
}

void ListingFeed::jobEnded()
{
    handingOn_ = false;
    freeJoined();
    append_.releaseSpareMemory();
    if (poller_.state() == State::Cancelled)
        emit cancelled();
    else
        emit finished();
}

void ListingFeed::freeJoined()
{
    joined_ = std::string();
    joinedNames_ = {};
    joinedLines_ = 0;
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
        names_->addWritten(first, first + lines - 1);
        for (LinesNames& part : names)
            names_->addListed(first + part.firstLine, std::move(part.names));
    }
    if (following_)
        followedTo_ = e->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
}

void ListingFeed::clearText()
{
    append_.clear();
}

void ListingFeed::appendText(std::string_view utf8)
{
    append_.append(utf8, false);
}

std::size_t ListingFeed::allowance() const
{
    // Size this tick's append from what the editor managed before, so that
    // the one append it makes fits the budget even when far more is ready.
    return std::max<std::size_t>(tuning_.job.batchBytes, static_cast<std::size_t>(tuning_.budgetMs * bytesPerMs_));
}

void ListingFeed::join(listing::Batch& batch)
{
    if (joined_.empty()) {
        joinClock_.start();
        joinedLines_ = 0;
        joinedNames_.clear();
    }
    if (!batch.realNames.empty())
        joinedNames_.push_back({joinedLines_, std::move(batch.realNames)});
    if (!batch.skipped.empty())
        keepSkipped(batch.skipped);
    joinedLines_ += batch.lines;
    if (joined_.empty())
        joined_.swap(batch.text);
    else
        joined_ += batch.text;
}

void ListingFeed::appendJoined()
{
    appendLines(joined_, joinedLines_, joinedNames_);
    std::uint64_t shown = static_cast<std::uint64_t>(std::count(joined_.begin(), joined_.end(), '\n'));
    // The job's first line is the root's: not one below it.
    if (rootLineAhead_ && shown > 0) {
        rootLineAhead_ = false;
        --shown;
    }
    linesShown_ += shown;
    const qint64 ns = joinClock_.nsecsElapsed();
    // Only sizeable appends tell the editor's speed; small ones are
    // dominated by fixed costs.
    if (joined_.size() >= tuning_.job.batchBytes && ns > 0) {
        const double rate = static_cast<double>(joined_.size()) * 1e6 / static_cast<double>(ns);
        bytesPerMs_ = 0.7 * bytesPerMs_ + 0.3 * rate;
    }
    joined_.clear();
    joinedNames_.clear();
    joinedLines_ = 0;
}
