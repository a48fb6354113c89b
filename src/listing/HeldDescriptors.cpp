/*
 * Decides which folders hold on to an open descriptor and rebuilds a path of descriptors when one
 * was let go. The folder node owns its share in node.fd, while held_ indexes the nodes that have
 * one by depth; keep, drop and close change both together, so a node is in held_ exactly while
 * this class has its descriptor set. keep adds a folder, release takes it out once its sub-folders
 * are claimed, and reopen feeds the levels it passes back through keep. After close, keep does
 * nothing.
 */
#include "HeldDescriptors.h"

#include <algorithm>
#include <vector>

namespace listing {

void HeldDescriptors::keep(FolderNode& node, const std::shared_ptr<UniqueFd>& fd)
{
    // Nothing is kept for a folder that has a descriptor already, since a second insert would not
    // match one release, or for one with no sub-folder left to claim, which release would not be
    // called for again. The test for a cap of 0 also protects the code below, which would
    // otherwise take the first element of an empty set.
    if (node.fd || node.claimedCount >= node.readable || cap_ == 0 || closed_)
        return;
    if (held_.size() >= cap_) {
        // The set is ordered by depth, so its first element is the shallowest. On equal depth the
        // present holder stays. With a cap of 2 and depths 1 and 3 held, a folder at depth 2
        // replaces the one at depth 1, while another at depth 1 is turned away.
        FolderNode& shallowest = *held_.begin()->second;
        if (shallowest.depth >= node.depth)
            return;
        drop(shallowest);
    }
    node.fd = fd;
    held_.insert({node.depth, &node});
    peak_ = std::max(peak_, held_.size());
}

void HeldDescriptors::release(FolderNode& node)
{
    // Does nothing until the last readable sub-folder is claimed, or when the folder was refused
    // or pushed out earlier, so it may be called after each claim.
    if (node.fd && node.claimedCount == node.readable)
        drop(node);
}

void HeldDescriptors::drop(FolderNode& node)
{
    // The key is built from the node's depth again, so a node's depth must not change while it is
    // held. The reset gives up this share only: a caller still using the shared pointer keeps the
    // descriptor open.
    held_.erase({node.depth, &node});
    node.fd.reset();
}

void HeldDescriptors::close() noexcept
{
    closed_ = true;
    // The nodes are reset in place rather than through drop, whose erase would invalidate the
    // iterator of this loop.
    for (const auto& [depth, node] : held_)
        node->fd.reset();
    held_.clear();
}

std::shared_ptr<UniqueFd> HeldDescriptors::reopen(FolderNode& target, const std::string& rootOpenPath,
                                                  std::mutex& lock)
{
    std::vector<FolderNode*> levels; // target first
    std::shared_ptr<UniqueFd> at;
    {
        // The way up reads fd fields that keep and drop change under the same lock. It stops at
        // the nearest level with a descriptor, and at gets a share of its own, so that descriptor
        // stays open even if it is dropped right after the lock is released.
        std::lock_guard guard(lock);
        FolderNode* level = &target;
        while (level && !level->fd) {
            levels.push_back(level);
            level = level->parent.get();
        }
        if (level)
            at = level->fd;
    }
    // Walked backwards, from the shallowest missing level down to target. If target is at depth 4
    // and its ancestor at depth 2 has a descriptor, levels holds 4 and 3, and 3 is opened first,
    // relative to 2. If target itself had one, levels is empty and that one is returned.
    for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
        FolderNode& level = **it;
        int error = 0;
        // Only the root has no parent, and it is in levels only when no level had a descriptor; it
        // is then opened by its path. For the others at is set, either from the lock above or by
        // the previous round.
        UniqueFd fd = level.parent ? FolderReader::openChild(at->get(), level.name.data(), error)
                                   : FolderReader::openPath(rootOpenPath, error);
        FolderId id;
        // Opening by name may reach a different folder that has taken the name since, so its
        // identity is compared with the one recorded. On failure the levels already passed to keep
        // stay kept.
        if (!fd || !FolderReader::identify(fd.get(), id, error) || !(id == level.id))
            return nullptr;
        at = std::make_shared<UniqueFd>(std::move(fd));
        // Taken anew for each level and after the open, so a slow open does not hold up other
        // threads. keep may refuse the level or push it out again later; at still holds the
        // descriptor for the next round.
        std::lock_guard guard(lock);
        keep(level, at);
    }
    return at;
}

} // namespace listing
