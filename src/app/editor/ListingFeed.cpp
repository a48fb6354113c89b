#include "ListingFeed.h"

#include "DisplayName.h"
#include "NativePath.h"

#include <Qsci/qsciscintilla.h>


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
    poller_.reset();
    freeJoined();
    linesShown_ = 0;
    listing::ListingRequest withNames = request;
    withNames.realNames = names_ != nullptr;
    poller_.start(std::make_unique<listing::ListingJob>(std::move(withNames), tuning_.job));
}

void ListingFeed::stop()
{
    if (!poller_.isRunning())
        return;
    poller_.stop();
    freeJoined();
    append_.releaseSpareMemory();
}

void ListingFeed::cancel()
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
        for (LinesNames& part : names)
            names_->addListed(first + part.firstLine, std::move(part.names));
    }
    if (following_)
        followedTo_ = e->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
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
    joinedLines_ += batch.lines;
    if (joined_.empty())
        joined_.swap(batch.text);
    else
        joined_ += batch.text;
}

void ListingFeed::appendJoined()
{
    appendLines(joined_, joinedLines_, joinedNames_);
    linesShown_ += static_cast<std::uint64_t>(std::count(joined_.begin(), joined_.end(), '\n'));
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
