#include "ReadAheadShared.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace listing {

ReadAheadPool::Shared::Shared(PoolSettings s)
    : settings(std::move(s)), excludes(settings.excludes, settings.ignoreCase),
      budget(settings.budgetBytes, settings.budgetFolders),
      held(std::min(settings.heldDescriptors, FolderReader::descriptorsToKeep()))
{
}

std::shared_ptr<FolderNode> ReadAheadPool::Shared::claimChild(FolderNode& parent)
{
    const std::uint32_t i = parent.claimedCount;
    auto node = std::make_shared<FolderNode>();
    node->parent = parent.shared_from_this();
    node->name = parent.entries.name(parent.entries.folders[i]);
    node->throughLink = parent.entries.folders[i].link();
    node->depth = parent.depth + 1;
    node->index = i;
    node->parentFd = parent.fd;
    parent.claimed.push_back(node);
    queue.moveOn(parent, i);
    ++parent.claimedCount;
    budget.takenUp();
    held.release(parent);
    return node;
}

std::shared_ptr<FolderNode> ReadAheadPool::Shared::claimForReader()
{
    if (auto node = queue.takeWanted())
        return node;
    FolderNode* nearest = queue.nearest();
    if (!nearest || !budget.allowsMore())
        return nullptr;
    return claimChild(*nearest);
}

void ReadAheadPool::Shared::finish(FolderNode& node, UniqueFd fd)
{
    node.read = true;
    if (node.pruned) {
        // Nobody lists it: nothing of it is kept or read further.
        node.entries.clear();
        return;
    }
    const bool open = !closed.load(std::memory_order_relaxed);
    if (node.entered) {
        if (open)
            entered.add(node.shared_from_this());
        node.charged = budget.read(node.entries.bytes());
        const bool deeper = settings.maxDepth == 0 || node.depth + 1 < settings.maxDepth;
        node.readable = deeper ? std::uint32_t(node.entries.folders.size()) : 0;
        if (node.readable && open) {
            held.keep(node, std::make_shared<UniqueFd>(std::move(fd)));
            queue.add(node, 0);
            wakeReader();
        }
    }
    if (writerWaiting)
        done.notify_all();
}

void ReadAheadPool::Shared::handOver(const std::shared_ptr<FolderNode>& node)
{
    if (node->parent) {
        std::deque<std::shared_ptr<FolderNode>>& siblings = node->parent->claimed;
        if (!siblings.empty() && siblings.front() == node)
            siblings.pop_front();
    }
    budget.handedOver(node->charged);
    node->charged = 0;
    if (queue.nearest() && budget.allowsMore())
        wakeReader();
}

void ReadAheadPool::Shared::prune(FolderNode& node)
{
    // Level by level rather than by recursion: what was read ahead below
    // it may be deep. Each folder reached is taken out of the queue, the
    // held descriptors, the entered folders and the budget; one still on a
    // reader's hands is dropped by finish() when its read comes back.
    std::vector<std::shared_ptr<FolderNode>> todo{node.shared_from_this()};
    while (!todo.empty()) {
        const std::shared_ptr<FolderNode> at = std::move(todo.back());
        todo.pop_back();
        at->pruned = true;
        if (!at->read)
            continue;
        if (at->claimedCount < at->readable)
            queue.remove(*at, at->claimedCount);
        at->readable = at->claimedCount;
        held.release(*at);
        if (at->entered)
            entered.forget(*at);
        for (std::shared_ptr<FolderNode>& child : at->claimed) {
            budget.handedOver(child->charged);
            child->charged = 0;
            todo.push_back(std::move(child));
        }
        at->claimed.clear();
    }
    if (queue.nearest() && budget.allowsMore())
        wakeReader();
}

void ReadAheadPool::Shared::close()
{
    closed.store(true, std::memory_order_relaxed);
    held.close();
    queue.clear();
    // Parents and their taken-up sub-folders own each other until here. A
    // folder with sub-folders taken up is entered and not yet left (it is
    // left after the last of them), so the entered folders are where the
    // ties are.
    const std::vector<std::shared_ptr<FolderNode>> open = entered.takeAll();
    for (const auto& node : open)
        node->claimed.clear();
    work.notify_all();
    done.notify_all();
}

WalkStats ReadAheadPool::Shared::stats() const
{
    WalkStats out;
    out.peakReadAheadBytes = budget.peakBytes();
    out.peakReadAheadFolders = budget.peakFolders();
    out.peakHeldDescriptors = held.peak();
    out.readers = readers;
    return out;
}

} // namespace listing
