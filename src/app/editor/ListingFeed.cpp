#include "ListingFeed.h"

#include "DisplayName.h"
#include "EditorAppend.h"

#include <Qsci/qsciscintilla.h>

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>

ListingFeed::ListingFeed(QsciScintilla* editor, QObject* parent)
    : ListingFeed(editor, Tuning{}, parent)
{
}

ListingFeed::ListingFeed(QsciScintilla* editor, Tuning tuning, QObject* parent)
    : QObject(parent),
      editor_(editor),
      tuning_(tuning),
      strip_(std::make_shared<std::atomic<bool>>(false))
{
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(tuning_.tickMs);
    connect(&timer_, &QTimer::timeout, this, &ListingFeed::tick);
}

ListingFeed::~ListingFeed()
{
    endJob();
}

void ListingFeed::appendRootLine(const QString& root)
{
    if (!editor_)
        return;
    // The root goes through the same sanitising as every name below it, so
    // that a folder name holding a line break cannot split the line.
    const QByteArray native = QFile::encodeName(root);
    std::string line;
    listing::appendDisplayName(line, std::string_view(native.constData(), static_cast<std::size_t>(native.size())));
    line.push_back('\n');
    appendAtEnd(editor_, line);
}

void ListingFeed::start(const QString& root, const std::string& indentUnit, bool foldersOnly)
{
    const QByteArray native = QFile::encodeName(root);
    ListingRequest request;
    request.root.assign(native.constData(), static_cast<std::size_t>(native.size()));
    request.indentUnit = indentUnit;
    request.foldersOnly = foldersOnly;
    start(std::move(request));
}

void ListingFeed::start(ListingRequest request)
{
    // The earlier walk ends here, with whatever it had not handed over.
    endJob();
    job_ = std::make_unique<ListingJob>(std::move(request), strip_, tuning_.job);
    timer_.start();
}

void ListingFeed::stop()
{
    endJob();
    releaseSpareMemory();
}

void ListingFeed::endJob()
{
    timer_.stop();
    job_.reset();
    joined_ = std::string();
}

void ListingFeed::tick()
{
    if (!job_)
        return endJob();
    if (!editor_)
        return endJob(); // nowhere to put the lines any more

    QElapsedTimer clock;
    clock.start();
    // Size this tick's append from what the editor managed before, so that
    // the one append it makes fits the budget even when far more is ready.
    const std::size_t allowance = std::max<std::size_t>(
        tuning_.job.batchBytes, static_cast<std::size_t>(tuning_.budgetMs * bytesPerMs_));
    joined_.clear();
    std::string batch;
    for (;;) {
        const std::size_t next = job_->nextBatchSize();
        if (next == 0 || (!joined_.empty() && joined_.size() + next > allowance))
            break;
        job_->takeBatch(batch);
        if (joined_.empty())
            joined_.swap(batch);
        else
            joined_ += batch;
    }

    if (!joined_.empty()) {
        appendAtEnd(editor_, joined_);
        const qint64 ns = clock.nsecsElapsed();
        // Only sizeable appends tell the editor's speed; small ones are
        // dominated by fixed costs.
        if (joined_.size() >= tuning_.job.batchBytes && ns > 0) {
            const double rate = static_cast<double>(joined_.size()) * 1e6 / static_cast<double>(ns);
            bytesPerMs_ = 0.7 * bytesPerMs_ + 0.3 * rate;
        }
    }

    if (job_->done()) {
        endJob();
        releaseSpareMemory();
        emit finished();
    }
}
