#pragma once
// Takes a listing job's batches on the UI thread: a short timer takes what
// the walk has ready, within a budget per tick so that the window keeps
// answering however fast the walk writes, hands each batch to its taker
// (the text box's feed, an export's file) and keeps how the job ended.

#include "ListingJob.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

class JobPoller : public QObject {
    Q_OBJECT
public:
    // How the latest job stands.
    enum class State { Idle, Running, Finished, Failed, Cancelled };

    // What the owner does with the batches.
    struct Taker {
        // Bytes one tick may take at most, asked before each tick (none: no
        // bound but the time). The first batch of a tick is always taken.
        std::function<std::size_t()> allowance;
        // One batch, in the walk's order. False when the taker failed (it
        // keeps its own words for it): the job ends Failed.
        std::function<bool(listing::Batch& batch)> take;
        // After the batches one look took, when it took any.
        std::function<void()> taken;
        // The walk has ended by itself without failing and every batch is
        // taken; false when the taker failed now (a file that cannot be put
        // in place): the job ends Failed instead of Finished.
        std::function<bool()> complete;
    };

    // tickMs apart, each tick taking batches for at most budgetNs (0: no
    // bound but the allowance).
    JobPoller(int tickMs, qint64 budgetNs, Taker taker, QObject* parent = nullptr);
    // A running job is dropped as by stop().
    ~JobPoller() override;

    void setTimerType(Qt::TimerType type) { timer_.setTimerType(type); }

    // Takes over job and starts polling it; the state becomes Running and
    // the clock starts. A job still running is dropped first.
    void start(std::unique_ptr<listing::ListingJob> job);
    // Drops the running job (stopping its walk) without a word: the state
    // goes back to Idle and ended() is not emitted.
    void stop();
    // As stop(), and forgets how the last job ended: Idle, no counts.
    void reset();
    // Takes what is ready now, up to allowance bytes and without a time
    // budget, and ends the job when it is done.
    void takeReady(std::size_t allowance = std::numeric_limits<std::size_t>::max());
    // Takes what is ready now, as a tick would, but leaves the job running
    // even when it is done (the next tick ends it): for the output's start,
    // which a job holds before its walk starts, so that it shows at once.
    void takeStart();
    // Ends the job now as state says (Cancelled, or Failed for a failure of
    // the taker's own), keeping its counts; ended() is emitted when a job
    // was running. With no job running, only the state is set.
    void finish(State state);

    bool isRunning() const { return job_ != nullptr; }
    // The running job, to reach it while it runs ("拡張子を除く").
    listing::ListingJob* job() const { return job_.get(); }

    State state() const { return state_; }
    // The walk's counts: live while it runs, then those it ended with.
    listing::ListingProgress progress() const;
    // Why the walk failed (State::Failed by the walk's own failure).
    const listing::ListingFailure& failure() const { return failure_; }
    // Time since the job started, frozen when it ended.
    qint64 elapsedMs() const;

signals:
    // The job ended: finished, failed or cancelled (state() says which),
    // and every batch it handed over was taken.
    void ended();

private:
    void tick();
    // Takes batches while they fit allowance and budgetNs; false when the
    // taker failed and the job ended with it.
    bool take(std::size_t allowance, qint64 budgetNs);
    // Ends the job as it ended by itself, once it is done: Cancelled for a
    // job cancelled by its owner that was left to hand on what it held.
    void endIfDone();
    void keepEnd();
    void drop();

    const qint64 budgetNs_;
    const Taker taker_;
    QTimer timer_;
    std::unique_ptr<listing::ListingJob> job_;

    State state_ = State::Idle;
    QElapsedTimer clock_;
    qint64 endedAfterMs_ = 0;
    listing::ListingProgress endProgress_;
    listing::ListingFailure failure_;
};
