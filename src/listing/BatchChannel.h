#pragma once
// A bounded, closable hand-over of text batches from one producer thread to
// one consumer thread. The producer blocks while the channel is full, which
// keeps the memory of a running walk bounded however slowly the consumer
// drains; the consumer never blocks, so the UI thread can poll it from a
// timer. Closing wakes a blocked producer and refuses further batches; the
// batches already queued can still be taken, so the producer closes at the
// end of its stream and the consumer closes when it gives up.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>

namespace listing {

class BatchChannel {
public:
    explicit BatchChannel(std::size_t capacity) : capacity_(capacity ? capacity : 1) {}
    BatchChannel(const BatchChannel&) = delete;
    BatchChannel& operator=(const BatchChannel&) = delete;

    // Waits while the channel is full. Returns false, dropping the batch,
    // when the channel is or becomes closed.
    bool push(std::string&& batch)
    {
        std::unique_lock lock(mutex_);
        notFull_.wait(lock, [this] { return closed_ || queue_.size() < capacity_; });
        if (closed_)
            return false;
        queue_.push_back(std::move(batch));
        return true;
    }

    // Takes the oldest batch without waiting. Returns false when none is ready.
    bool tryPop(std::string& out)
    {
        std::unique_lock lock(mutex_);
        if (queue_.empty())
            return false;
        out = std::move(queue_.front());
        queue_.pop_front();
        const bool wasFull = queue_.size() + 1 == capacity_;
        lock.unlock();
        if (wasFull)
            notFull_.notify_one();
        return true;
    }

    // Bytes of the oldest batch, 0 when none is ready; lets the consumer
    // decide whether the next batch still fits its budget before taking it.
    std::size_t frontSize() const
    {
        std::lock_guard lock(mutex_);
        return queue_.empty() ? 0 : queue_.front().size();
    }

    void close()
    {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
        }
        notFull_.notify_all();
    }

    bool closed() const
    {
        std::lock_guard lock(mutex_);
        return closed_;
    }

    // Closed and nothing left to take: the stream is over.
    bool drained() const
    {
        std::lock_guard lock(mutex_);
        return closed_ && queue_.empty();
    }

    std::size_t capacity() const { return capacity_; }

private:
    const std::size_t capacity_;
    mutable std::mutex mutex_;
    std::condition_variable notFull_;
    std::deque<std::string> queue_;
    bool closed_ = false;
};

} // namespace listing
