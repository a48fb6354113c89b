#include "ReadAheadPool.h"

#include "ExcludePatterns.h"
#include "NaturalOrder.h"
#include "SignalFreeThread.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <unordered_map>

namespace listing {

namespace {

std::atomic<unsigned> liveReaders{0};
std::atomic<unsigned> readerCap{ReadAheadPool::kMaxReaderThreads};

// A folder's sub-folders still to be taken up: the next one is number `next`.
struct Cursor {
    FolderNode* folder;
    std::uint32_t next;
};

// The listing's order (parents before children, siblings in their order)
// between the next sub-folders of two folders.
struct ListingOrder {
    bool operator()(const Cursor& a, const Cursor& b) const noexcept
    {
        const FolderNode* p = a.folder;
        const FolderNode* q = b.folder;
        std::uint32_t i = a.next;
        std::uint32_t j = b.next;
        bool aRose = false;
        bool bRose = false;
        while (p->depth > q->depth) {
            i = p->index;
            p = p->parent.get();
            aRose = true;
        }
        while (q->depth > p->depth) {
            j = q->index;
            q = q->parent.get();
            bRose = true;
        }
        if (p == q && i == j)
            return bRose && !aRose; // a lies above b
        while (p != q) {
            i = p->index;
            p = p->parent.get();
            j = q->index;
            q = q->parent.get();
        }
        return i < j;
    }
};

struct FolderIdHash {
    std::size_t operator()(const FolderId& id) const noexcept
    {
        return std::hash<std::uint64_t>()(id.inode * 0x9E3779B97F4A7C15ull ^ id.device);
    }
};

using Clock = std::chrono::steady_clock;
constexpr auto kSlowRead = std::chrono::milliseconds(1);

} // namespace

struct ReadAheadPool::Shared {
    explicit Shared(PoolSettings s)
        : settings(std::move(s)), excludes(settings.excludes),
          heldCap(std::min(settings.heldDescriptors, FolderReader::descriptorsToKeep()))
    {
    }

    const PoolSettings settings;
    const ExcludePatterns excludes;
    const unsigned heldCap;

    std::mutex mutex;
    std::condition_variable work; // readers wait here
    std::condition_variable done; // the writer waits here
    std::atomic<bool> closed{false};

    std::shared_ptr<FolderNode> root;
    std::vector<std::shared_ptr<FolderNode>> path; // the writer's
    std::set<Cursor, ListingOrder> cursors;
    std::deque<std::shared_ptr<FolderNode>> urgent; // wanted by the writer now
    std::size_t aheadBytes = 0;
    std::size_t aheadFolders = 0;
    // The folders that keep a descriptor, shallowest first. Each has
    // sub-folders still to be taken up, so its parent's claimed folders or
    // the writer's path own it.
    std::set<std::pair<std::uint32_t, FolderNode*>> held;
    // The folders entered and not yet left by the writer, by identity: every
    // ancestor of a folder being read is among them, so a link loop is
    // found by its identity, not by a walk up a path as long as the depth.
    std::unordered_multimap<FolderId, const FolderNode*, FolderIdHash> entered;
    unsigned readers = 0;
    unsigned idleReaders = 0;  // waiting for work
    // Reads that took over kSlowRead: a sign that the folders come from a
    // disk or a share rather than from memory, where more reads at once help.
    std::uint64_t slowReads = 0;
    std::uint64_t slowReadsAtGrowth = 0;
    bool writerWaiting = false;
    std::exception_ptr failure; // a reader's, outside any one folder
    WalkStats stats;

    // ---- under the lock

    bool withinBudget() const
    {
        return aheadBytes < settings.budgetBytes && aheadFolders < settings.budgetFolders;
    }

    void release(FolderNode& node)
    {
        if (node.fd && node.claimedCount == node.readable)
            drop(node);
    }

    void drop(FolderNode& node)
    {
        held.erase({node.depth, &node});
        node.fd.reset();
    }

    // Lets node keep fd while it has sub-folders to be taken up, in place of
    // a shallower folder's when the bound is reached.
    void keep(FolderNode& node, const std::shared_ptr<UniqueFd>& fd)
    {
        if (node.fd || node.claimedCount >= node.readable || heldCap == 0
            || closed.load(std::memory_order_relaxed))
            return;
        if (held.size() >= heldCap) {
            FolderNode& shallowest = *held.begin()->second;
            if (shallowest.depth >= node.depth)
                return;
            drop(shallowest);
        }
        node.fd = fd;
        held.insert({node.depth, &node});
        stats.peakHeldDescriptors = std::max(stats.peakHeldDescriptors, held.size());
    }

    // Whether a folder above node is the same folder (a link back up).
    bool loops(const FolderNode& node) const
    {
        const auto [first, last] = entered.equal_range(node.id);
        for (auto it = first; it != last; ++it) {
            const FolderNode* same = it->second;
            if (same->depth >= node.depth)
                continue;
            const FolderNode* up = node.parent.get();
            while (up && up->depth > same->depth)
                up = up->parent.get();
            if (up == same)
                return true;
        }
        return false;
    }

    void forget(const FolderNode& node)
    {
        const auto [first, last] = entered.equal_range(node.id);
        for (auto it = first; it != last; ++it) {
            if (it->second == &node) {
                entered.erase(it);
                return;
            }
        }
    }

    void dropAll()
    {
        for (const auto& [depth, node] : held)
            node->fd.reset();
        held.clear();
    }

    std::shared_ptr<FolderNode> claimChild(FolderNode& parent)
    {
        const std::uint32_t i = parent.claimedCount;
        auto node = std::make_shared<FolderNode>();
        node->parent = parent.shared_from_this();
        node->name = parent.entries.name(parent.entries.folders[i]);
        node->depth = parent.depth + 1;
        node->index = i;
        node->parentFd = parent.fd;
        parent.claimed.push_back(node);
        cursors.erase(Cursor{&parent, i});
        ++parent.claimedCount;
        if (parent.claimedCount < parent.readable)
            cursors.insert(Cursor{&parent, parent.claimedCount});
        ++aheadFolders;
        stats.peakReadAheadFolders = std::max(stats.peakReadAheadFolders, aheadFolders);
        release(parent);
        return node;
    }

    // The next folder for a reader thread: the writer's first, then the
    // nearest in listing order while the budget allows.
    std::shared_ptr<FolderNode> claimForReader()
    {
        if (!urgent.empty()) {
            auto node = std::move(urgent.front());
            urgent.pop_front();
            return node;
        }
        if (cursors.empty() || !withinBudget())
            return nullptr;
        return claimChild(*cursors.begin()->folder);
    }

    void finish(FolderNode& node, UniqueFd fd)
    {
        node.read = true;
        if (node.entered && !closed.load(std::memory_order_relaxed))
            entered.emplace(node.id, &node);
        if (node.entered) {
            node.charged = node.entries.bytes();
            aheadBytes += node.charged;
            stats.peakReadAheadBytes = std::max(stats.peakReadAheadBytes, aheadBytes);
            const bool deeper = settings.maxDepth == 0 || node.depth + 1 < settings.maxDepth;
            node.readable = deeper ? std::uint32_t(node.entries.folders.size()) : 0;
            if (node.readable && !closed.load(std::memory_order_relaxed)) {
                keep(node, std::make_shared<UniqueFd>(std::move(fd)));
                cursors.insert(Cursor{&node, 0});
                wakeReader();
            }
        }
        if (writerWaiting)
            done.notify_all();
    }

    // Only when one sleeps: a wake costs a system call.
    void wakeReader()
    {
        if (idleReaders)
            work.notify_one();
    }

    // Empties the queue, drops every folder not on a reader's hands and
    // closes every held descriptor. Parents and their taken-up sub-folders
    // own each other until here.
    void close()
    {
        closed.store(true, std::memory_order_relaxed);
        dropAll();
        entered.clear();
        cursors.clear();
        urgent.clear();
        std::vector<std::shared_ptr<FolderNode>> open(path.begin(), path.end());
        if (root)
            open.push_back(root);
        path.clear();
        root.reset();
        while (!open.empty()) {
            auto node = std::move(open.back());
            open.pop_back();
            for (auto& child : node->claimed)
                open.push_back(std::move(child));
            node->claimed.clear();
        }
        work.notify_all();
        done.notify_all();
    }
};

namespace {

// Reaches target again one level at a time from its nearest ancestor that
// kept a descriptor (or from the root's path), each level checked to be the
// folder read before; the levels that still have sub-folders to open keep
// theirs. Null when a level is gone or is another folder now.
std::shared_ptr<UniqueFd> reopen(ReadAheadPool::Shared& s, FolderNode& target)
{
    std::vector<FolderNode*> levels; // target first
    std::shared_ptr<UniqueFd> at;
    {
        std::lock_guard lock(s.mutex);
        FolderNode* level = &target;
        while (level && !level->fd) {
            levels.push_back(level);
            level = level->parent.get();
        }
        if (level)
            at = level->fd;
    }
    for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
        FolderNode& level = **it;
        int error = 0;
        UniqueFd fd = level.parent ? FolderReader::openChild(at->get(), level.name.data(), error)
                                   : FolderReader::openPath(s.settings.rootOpenPath, error);
        FolderId id;
        if (!fd || !FolderReader::identify(fd.get(), id, error) || !(id == level.id))
            return nullptr;
        at = std::make_shared<UniqueFd>(std::move(fd));
        std::lock_guard lock(s.mutex);
        s.keep(level, at);
    }
    return at;
}

// Opens and reads one folder; the outcome goes into node. Returns the
// folder's descriptor for the pool to keep.
UniqueFd readFolder(ReadAheadPool::Shared& s, FolderNode& node, FolderReader& reader,
                    const NaturalOrder* order)
{
    try {
        int error = 0;
        UniqueFd fd;
        std::shared_ptr<UniqueFd> parentFd = std::move(node.parentFd);
        if (!node.parent) {
            fd = FolderReader::openPath(s.settings.rootOpenPath, error);
        } else {
            if (!parentFd || !*parentFd)
                parentFd = reopen(s, *node.parent);
            if (!parentFd) {
                node.reason = SkipReason::Unreachable;
                return {};
            }
            fd = FolderReader::openChild(parentFd->get(), node.name.data(), error);
        }
        parentFd.reset();
        if (!fd || !FolderReader::identify(fd.get(), node.id, error)) {
            node.reason = skipReasonFor(error);
            node.error = error;
            return {};
        }
        if (node.parent) {
            std::lock_guard lock(s.mutex);
            if (s.loops(node)) {
                // A link back to a folder above it: listing it would never
                // end.
                node.reason = SkipReason::Loop;
                return {};
            }
        }
        const ExcludePatterns* excludes = s.excludes.empty() ? nullptr : &s.excludes;
        if (!reader.read(fd.get(), s.settings.withFiles, s.settings.withStats, excludes, s.closed,
                         node.entries))
            return {};
        if (order) {
            auto sortList = [&](std::vector<NameRef>& list, std::vector<EntryStat>& stats) {
                std::vector<std::string_view> names;
                names.reserve(list.size());
                for (const NameRef ref : list)
                    names.push_back(node.entries.name(ref));
                order->sort(names);
                // Entries went into the names one after another, so the
                // list as read is in offset order: each stat is found
                // again by its name's offset.
                std::vector<NameRef> asRead;
                if (!stats.empty())
                    asRead = list;
                for (std::size_t k = 0; k < list.size(); ++k)
                    list[k] = NameRef{std::uint32_t(names[k].data() - node.entries.names.data()),
                                      std::uint32_t(names[k].size())};
                if (stats.empty())
                    return;
                std::vector<EntryStat> sorted(stats.size());
                for (std::size_t k = 0; k < list.size(); ++k) {
                    const auto at = std::lower_bound(
                        asRead.begin(), asRead.end(), list[k].offset,
                        [](const NameRef& ref, std::uint32_t offset) { return ref.offset < offset; });
                    sorted[k] = stats[std::size_t(at - asRead.begin())];
                }
                stats.swap(sorted);
            };
            sortList(node.entries.files, node.entries.fileStats);
            sortList(node.entries.folders, node.entries.folderStats);
        }
        node.entered = true;
        if (node.entries.readError) {
            node.reason = SkipReason::Incomplete;
            node.error = node.entries.readError;
        }
        return fd;
    } catch (...) {
        node.entered = false;
        node.failure = std::current_exception();
        return {};
    }
}

void readerMain(std::shared_ptr<ReadAheadPool::Shared> s)
{
    try {
        FolderReader reader;
        std::unique_ptr<NaturalOrder> order;
        if (s->settings.order == NameOrder::Natural)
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
            const auto started = Clock::now();
            UniqueFd fd = readFolder(*s, *node, reader, order.get());
            const bool slow = Clock::now() - started > kSlowRead;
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
    const unsigned want = std::min(kInitialReaders, shared_->settings.readers);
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
    shared_->stats.readers = std::max(shared_->stats.readers, shared_->readers);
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
    return shared_->stats;
}

std::shared_ptr<FolderNode> ReadAheadPool::takeRoot(LineSink& sink)
{
    auto node = std::make_shared<FolderNode>();
    node->name = shared_->settings.root;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->root = node;
        ++shared_->aheadFolders;
        if (shared_->readers) {
            shared_->urgent.push_back(node);
            shared_->wakeReader();
        }
    }
    return waitFor(std::move(node), sink, false);
}

std::shared_ptr<FolderNode> ReadAheadPool::takeChild(FolderNode& parent, LineSink& sink)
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
                shared_->urgent.push_back(node);
                shared_->wakeReader();
            }
        }
        // It stays among its parent's claimed folders until it is handed
        // over: a walk that stops or fails while waiting for it leaves it
        // where closing the pool finds it (with the folders readers have
        // claimed below it, which own it in turn).
        node = parent.claimed.front();
    }
    return waitFor(std::move(node), sink, here);
}

std::shared_ptr<FolderNode> ReadAheadPool::waitFor(std::shared_ptr<FolderNode> node, LineSink& sink,
                                                  bool here)
{
    Shared& s = *shared_;
    auto stopped = [this] { return stop_ && stop_->load(std::memory_order_relaxed); };
    std::unique_lock lock(s.mutex);
    if (!node->read && (here || !s.readers)) {
        // This thread reads the folder at its turn.
        const bool alone = !s.readers;
        lock.unlock();
        if (alone)
            sink.idle();
        if (!reader_)
            reader_ = std::make_unique<FolderReader>();
        if (!order_ && s.settings.order == NameOrder::Natural)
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
        const auto waitedFrom = Clock::now();
        s.done.wait_for(lock, std::chrono::milliseconds(1), [&] { return node->read || s.failure; });
        bool handedOver = false;
        while (!node->read && !s.failure) {
            if (stopped()) {
                s.writerWaiting = false;
                return nullptr;
            }
            if (!handedOver && Clock::now() - waitedFrom >= kSlowRead) {
                // The read is slow: let the lines so far go, and, when reads
                // have been slow lately, read more folders at once.
                handedOver = true;
                const bool grow = s.slowReads > s.slowReadsAtGrowth;
                s.slowReadsAtGrowth = s.slowReads;
                lock.unlock();
                if (grow)
                    addReader();
                sink.idle();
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
    if (node->parent) {
        std::deque<std::shared_ptr<FolderNode>>& siblings = node->parent->claimed;
        if (!siblings.empty() && siblings.front() == node)
            siblings.pop_front();
    }
    --s.aheadFolders;
    s.aheadBytes -= node->charged;
    node->charged = 0;
    if (node->entered)
        s.path.push_back(node);
    if (!s.cursors.empty() && s.withinBudget())
        s.wakeReader();
    return node;
}

void ReadAheadPool::leave(FolderNode& node)
{
    std::lock_guard lock(shared_->mutex);
    shared_->forget(node);
    if (!shared_->path.empty() && shared_->path.back().get() == &node)
        shared_->path.pop_back();
}

} // namespace listing
