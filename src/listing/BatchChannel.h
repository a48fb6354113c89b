#pragma once
// A bounded, closable hand-over of text batches from one producer thread to
// one consumer thread. The producer blocks while the channel is full, which
// keeps the memory of a running walk bounded however slowly the consumer
// drains; tryPop never blocks, so the UI thread can poll it from a timer.
// Closing wakes a blocked producer and refuses further batches; the batches
// already queued can still be taken, so the producer closes at the end of
// its stream and the consumer closes when it gives up.
//
// A producer about to do something that may take long (a folder read that
// may hang) parks its partial batch instead of pushing it: taking it back
// costs a lock, where pushing a small batch before every folder read would
// cost the consumer a wake-up and a tiny append each. Once the batch has
// stayed parked for a while, and everything pushed before it has been
// taken, tryPop hands it out: the lines before a read that hangs still
// reach the consumer.
//
// A consumer that has nothing else to do (the command line) waits in
// popWaiting instead of polling; a push wakes it, a park only when the
// parked batch would fall due before the consumer wakes anyway.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "Batch.h"

namespace listing {

class BatchChannel {
public:
    explicit BatchChannel(std::size_t capacity) : capacity_(capacity ? capacity : 1) {}
    BatchChannel(const BatchChannel&) = delete;
    BatchChannel& operator=(const BatchChannel&) = delete;

    // Waits while the channel is full. Returns false, dropping the batch,
    // when the channel is or becomes closed.
    bool push(Batch&& batch)
    {
        std::unique_lock lock(mutex_);
        notFull_.wait(lock, [this] { return closed_ || queue_.size() < capacity_; });
        if (closed_)
            return false;
        queue_.push_back(std::move(batch));
        wakeConsumer(lock);
        return true;
    }

    using Clock = std::chrono::steady_clock;

    // Leaves batch (not empty) where tryPop may take it from takeFrom on.
    // The producer pushes nothing while a batch is parked.
    void park(Batch&& batch, Clock::time_point takeFrom)
    {
        std::unique_lock lock(mutex_);
        parked_ = std::move(batch);
        parkedUntil_ = takeFrom;
        hasParked_ = true;
        // A waiting taker that would wake only after the batch falls due is
        // woken to wait for it instead. A walk parks before every folder
        // read and nearly always takes the batch back at once, so a taker
        // that wakes at least as often as batches fall due is never woken
        // here.
        if (consumerWaiting_ && consumerWakeAt_ > takeFrom)
            wakeConsumer(lock);
    }

    // Ends the park: true with the batch back in batch when it was not
    // taken meanwhile, false (batch untouched) when it was.
    bool unpark(Batch& batch)
    {
        std::lock_guard lock(mutex_);
        if (!hasParked_)
            return false;
        hasParked_ = false;
        batch = std::move(parked_);
        return true;
    }

    // Takes the oldest batch without waiting, or a parked batch that is due.
    // Returns false when none is ready.
    bool tryPop(Batch& out)
    {
        std::unique_lock lock(mutex_);
        return popLocked(out, lock);
    }

    // As tryPop, but waits for a batch until `until`; returns false at once
    // when the stream is over (drained()).
    bool popWaiting(Batch& out, Clock::time_point until)
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (popLocked(out, lock))
                return true;
            if (closed_ && queue_.empty() && !hasParked_)
                return false;
            const Clock::time_point wakeAt = hasParked_ ? std::min(until, parkedUntil_) : until;
            if (Clock::now() >= until)
                return false;
            consumerWaiting_ = true;
            consumerWakeAt_ = wakeAt;
            notEmpty_.wait_until(lock, wakeAt);
            consumerWaiting_ = false;
        }
    }

    // Bytes of the batch tryPop would take, 0 when none is ready; lets the consumer
    // decide whether the next batch still fits its budget before taking it.
    std::size_t frontSize() const
    {
        std::lock_guard lock(mutex_);
        if (queue_.empty())
            return hasParked_ && Clock::now() >= parkedUntil_ ? parked_.bytes() : 0;
        return queue_.front().bytes();
    }

    void close()
    {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
        }
        notFull_.notify_all();
        notEmpty_.notify_all();
    }

    // Closed and nothing left to take: the stream is over.
    bool drained() const
    {
        std::lock_guard lock(mutex_);
        return closed_ && queue_.empty() && !hasParked_;
    }

private:
    bool popLocked(Batch& out, std::unique_lock<std::mutex>& lock)
    {
        if (queue_.empty()) {
            if (!hasParked_ || Clock::now() < parkedUntil_)
                return false;
            hasParked_ = false;
            out = std::move(parked_);
            return true;
        }
        out = std::move(queue_.front());
        queue_.pop_front();
        const bool wasFull = queue_.size() + 1 == capacity_;
        lock.unlock();
        if (wasFull)
            notFull_.notify_one();
        return true;
    }

    void wakeConsumer(std::unique_lock<std::mutex>& lock)
    {
        if (!consumerWaiting_)
            return;
        lock.unlock();
        notEmpty_.notify_one();
    }

    const std::size_t capacity_;
    mutable std::mutex mutex_;
    std::condition_variable notFull_;
    std::condition_variable notEmpty_;
    std::deque<Batch> queue_;
    bool closed_ = false;
    bool consumerWaiting_ = false;
    Clock::time_point consumerWakeAt_{};
    Batch parked_;
    Clock::time_point parkedUntil_{};
    bool hasParked_ = false;
};

} // namespace listing
