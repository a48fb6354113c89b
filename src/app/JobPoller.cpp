/*
 * Polls one listing job from a timer and passes its batches to the taker's callbacks. A tick runs
 * take(), which moves batches within the limits, then endIfDone(), which settles a finished job's
 * state through finish(). job_ is set just while a job runs, so finish() copies out the counts and
 * time before destroying it.
 */
#include "JobPoller.h"

#include <utility>

JobPoller::JobPoller(int tickMs, qint64 budgetNs, Taker taker, QObject* parent)
    : QObject(parent),
      budgetNs_(budgetNs),
      taker_(std::move(taker))
{
    timer_.setInterval(tickMs);
    connect(&timer_, &QTimer::timeout, this, &JobPoller::tick);
}

JobPoller::~JobPoller()
{
    drop();
}

void JobPoller::start(std::unique_ptr<listing::ListingJob> job)
{
    // The earlier job ends here, with whatever it had not handed over.
    reset();
    clock_.start();
    job_ = std::move(job);
    state_ = State::Running;
    timer_.start();
}

void JobPoller::stop()
{
    if (!job_)
        return;
    drop();
    if (state_ == State::Running)
        state_ = State::Idle;
}

void JobPoller::reset()
{
    drop();
    state_ = State::Idle;
    endProgress_ = {};
    failure_ = {};
    endedAfterMs_ = 0;
}

void JobPoller::takeReady(std::size_t allowance)
{
    if (job_ && take(allowance, 0))
        endIfDone();
}

void JobPoller::finish(State state)
{
    // drop() clears job_, so the flag and the counts are taken before it. The signal goes out
    // last, once the state is final, so a directly connected slot can read it or start another
    // job.
    const bool wasRunning = job_ != nullptr;
    if (wasRunning)
        keepEnd();
    drop();
    state_ = state;
    if (wasRunning)
        emit ended();
}

listing::ListingProgress JobPoller::progress() const
{
    return job_ ? job_->progress() : endProgress_;
}

qint64 JobPoller::elapsedMs() const
{
    return state_ == State::Running ? clock_.elapsed() : endedAfterMs_;
}

void JobPoller::tick()
{
    if (!job_)
        return;
    const std::size_t allowance
        = taker_.allowance ? taker_.allowance() : std::numeric_limits<std::size_t>::max();
    if (take(allowance, budgetNs_))
        endIfDone();
}

void JobPoller::takeStart()
{
    if (job_)
        take(taker_.allowance ? taker_.allowance() : std::numeric_limits<std::size_t>::max(), budgetNs_);
}

bool JobPoller::take(std::size_t allowance, qint64 budgetNs)
{
    QElapsedTimer clock;
    clock.start();
    std::size_t taken = 0;
    listing::Batch batch;
    for (;;) {
        const std::size_t next = job_->nextBatchSize();
        if (next == 0)
            break;
        // The first batch passes whatever its size, or one larger than the allowance would block
        // the listing for good. With an allowance of 100000 and batches of 65536 bytes, the second
        // would make 131072 and stays queued.
        if (taken > 0 && (taken + next > allowance || (budgetNs > 0 && clock.nsecsElapsed() >= budgetNs)))
            break;
        // The walk may have taken back the partial batch it had left out
        // while it read a folder (ListingJob::nextBatchSize).
        if (!job_->takeBatch(batch))
            break;
        taken += batch.text.size();
        if (!taker_.take(batch)) {
            finish(State::Failed);
            return false;
        }
    }
    if (taken > 0 && taker_.taken)
        taker_.taken();
    return true;
}

void JobPoller::endIfDone()
{
    if (!job_->done())
        return;
    // The failure is copied here because finish() destroys the job that holds it.
    if (job_->failed()) {
        failure_ = job_->failure();
        return finish(State::Failed);
    }
    // Stopped, and ended once it had handed on what it held (a job that
    // holds lines, ListingJob::holdsLines): no complete listing.
    if (job_->outcome() == listing::ListingOutcome::Cancelled)
        return finish(State::Cancelled);
    // complete() is asked only on this path, after failure and cancellation are ruled out; a taker
    // without one counts as Finished.
    finish(!taker_.complete || taker_.complete() ? State::Finished : State::Failed);
}

void JobPoller::keepEnd()
{
    endProgress_ = job_->progress();
    endedAfterMs_ = clock_.elapsed();
}

void JobPoller::drop()
{
    timer_.stop();
    job_.reset();
}
