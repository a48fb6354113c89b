// The pool's reader threads and the hand-over of folders to the writer. The
// state they share, and its parts, are in ReadAheadShared.h.

#include "ReadAheadPool.h"

#include "FolderRead.h"
#include "NaturalOrder.h"
#include "ReadAheadShared.h"
#include "SignalFreeThread.h"

#include <algorithm>
#include <system_error>
#include <thread>

namespace listing {

namespace {

std::atomic<unsigned> liveReaders{0};
std::atomic<unsigned> readerCap{ReadAheadPool::kMaxReaderThreads};

void readerMain(std::shared_ptr<ReadAheadPool::Shared> s)
{
    try {
        FolderReader reader;
        std::unique_ptr<NaturalOrder> order;
        if (s->settings.order != NameOrder::Enumeration)
            order = std::make_unique<NaturalOrder>();
        std::unique_lock lock(s->mutex);
        while (!s->closed.load(std::memory_order_relaxed)) {
            std::shared_ptr<FolderNode> node = s->claimForReader();
            if (!node) {
                ++s->idleReaders;
                s->work.wait(lock);
                --s->idleReaders;
                continue;
            }
            lock.unlock();
            const auto started = PoolClock::now();
            UniqueFd fd = readFolder(*s, *node, reader, order.get());
            const bool slow = PoolClock::now() - started > kSlowRead;
            lock.lock();
            s->slowReads += slow;
            s->finish(*node, std::move(fd));
        }
    } catch (...) {
        std::lock_guard lock(s->mutex);
        if (!s->failure)
            s->failure = std::current_exception();
        s->done.notify_all();
    }
    s.reset();
    liveReaders.fetch_sub(1, std::memory_order_acq_rel);
}

} // namespace

ReadAheadPool::ReadAheadPool(PoolSettings settings, const std::atomic<bool>* stop)
    : shared_(std::make_shared<Shared>(std::move(settings))), stop_(stop)
{
    if (shared_->settings.readersFromStart && shared_->settings.readers > 1)
        startReaders();
}

void ReadAheadPool::startReaders()
{
    const unsigned want = std::min(std::max(kInitialReaders, shared_->settings.firstReaders), shared_->settings.readers);
    for (unsigned i = 0; i < want; ++i) {
        if (!addReader())
            break;
    }
}

ReadAheadPool::~ReadAheadPool()
{
    std::lock_guard lock(shared_->mutex);
    shared_->close();
}

bool ReadAheadPool::addReader()
{
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->readers >= shared_->settings.readers || shared_->settings.readers <= 1)
            return false;
    }
    if (liveReaders.fetch_add(1, std::memory_order_acq_rel) >= readerCap.load(std::memory_order_relaxed)) {
        liveReaders.fetch_sub(1, std::memory_order_acq_rel);
        return false;
    }
    // Readers take no signals meant for the process (a stop asked for from a
    // terminal, a closed pipe): those go to the program's own threads.
    bool started = true;
    try {
        platform::signalFreeThread(readerMain, shared_).detach();
    } catch (const std::system_error&) {
        started = false;
    }
    if (!started) {
        liveReaders.fetch_sub(1, std::memory_order_acq_rel);
        return false;
    }
    std::lock_guard lock(shared_->mutex);
    ++shared_->readers;
    return true;
}

unsigned ReadAheadPool::setMaxReaderThreads(unsigned cap)
{
    return readerCap.exchange(cap);
}

unsigned ReadAheadPool::liveReaderThreads()
{
    return liveReaders.load(std::memory_order_acquire);
}

WalkStats ReadAheadPool::stats() const
{
    std::lock_guard lock(shared_->mutex);
    return shared_->stats();
}

std::shared_ptr<FolderNode> ReadAheadPool::takeRoot(const BeforeWait& beforeWait)
{
    auto node = std::make_shared<FolderNode>();
    node->name = shared_->settings.root;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->budget.takenUp();
        if (shared_->readers) {
            shared_->queue.wanted(node);
            shared_->wakeReader();
        }
    }
    return waitFor(std::move(node), beforeWait, false);
}

std::shared_ptr<FolderNode> ReadAheadPool::takeChild(FolderNode& parent, const BeforeWait& beforeWait)
{
    std::shared_ptr<FolderNode> node;
    bool here = false;
    {
        std::lock_guard lock(shared_->mutex);
        if (parent.claimed.empty()) {
            node = shared_->claimChild(parent);
            // Until a read has waited the writer reads here: from memory
            // that is the quickest way (docs/benchmarks.md). Once readers
            // run it never reads itself, even where reads are quick again:
            // any read may hang (a share that stops answering, a mount
            // inside the tree), and the writer must stay free to hand its
            // lines over and to stop at once.
            here = !shared_->readers;
            if (!here) {
                shared_->queue.wanted(node);
                shared_->wakeReader();
            }
        }
        // It stays among its parent's claimed folders until it is handed
        // over: a walk that stops or fails while waiting for it leaves it
        // where closing the pool finds it (with the folders readers have
        // claimed below it, which own it in turn).
        node = parent.claimed.front();
    }
    return waitFor(std::move(node), beforeWait, here);
}

std::shared_ptr<FolderNode> ReadAheadPool::waitFor(std::shared_ptr<FolderNode> node,
                                                  const BeforeWait& beforeWait, bool here)
{
    Shared& s = *shared_;
    auto stopped = [this] { return stop_ && stop_->load(std::memory_order_relaxed); };
    std::unique_lock lock(s.mutex);
    if (!node->read && (here || !s.readers)) {
        // This thread reads the folder at its turn.
        const bool alone = !s.readers;
        lock.unlock();
        if (alone)
            beforeWait();
        if (!reader_)
            reader_ = std::make_unique<FolderReader>();
        if (!order_ && s.settings.order != NameOrder::Enumeration)
            order_ = std::make_unique<NaturalOrder>();
        // With no reader threads to start, whether reads wait changes
        // nothing.
        const bool probing = s.settings.readers > 1;
        if (probing)
            probe_.start();
        UniqueFd fd = readFolder(s, *node, *reader_, order_.get());
        const bool waited = probing && probe_.waited();
        lock.lock();
        s.slowReads += waited;
        s.finish(*node, std::move(fd));
        if (waited && alone && s.settings.readers > 1) {
            // Reads come from a disk or a share: from here on reader threads
            // read ahead, and this thread only writes.
            lock.unlock();
            startReaders();
            lock.lock();
        }
    }
    if (!node->read) {
        s.writerWaiting = true;
        const auto waitedFrom = PoolClock::now();
        s.done.wait_for(lock, std::chrono::milliseconds(1), [&] { return node->read || s.failure; });
        bool handedOver = false;
        while (!node->read && !s.failure) {
            if (stopped()) {
                s.writerWaiting = false;
                return nullptr;
            }
            if (!handedOver && PoolClock::now() - waitedFrom >= kSlowRead) {
                // The read is slow: let the lines so far go, and, when reads
                // have been slow lately, read more folders at once.
                handedOver = true;
                const bool grow = s.slowReads > s.slowReadsAtGrowth;
                s.slowReadsAtGrowth = s.slowReads;
                lock.unlock();
                if (grow)
                    addReader();
                beforeWait();
                lock.lock();
                continue;
            }
            s.done.wait_for(lock, std::chrono::milliseconds(5));
        }
        s.writerWaiting = false;
    }
    if (s.failure)
        std::rethrow_exception(s.failure);
    if (node->failure)
        std::rethrow_exception(node->failure);
    if (stopped())
        return nullptr;
    s.handOver(node);
    return node;
}

void ReadAheadPool::leave(FolderNode& node)
{
    std::lock_guard lock(shared_->mutex);
    shared_->entered.forget(node);
}

void ReadAheadPool::prune(FolderNode& node)
{
    std::lock_guard lock(shared_->mutex);
    shared_->prune(node);
}

} // namespace listing
