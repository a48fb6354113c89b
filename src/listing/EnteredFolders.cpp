/*
 * Keeps nodes in a multimap by identity, since one folder reached by two paths can give two nodes
 * with equal ids; lookups take the id's range, then tell nodes apart by address.
 */
#include "EnteredFolders.h"

namespace listing {

void EnteredFolders::add(std::shared_ptr<FolderNode> node)
{
    const FolderId id = node->id;
    folders_.emplace(id, std::move(node));
}

void EnteredFolders::forget(const FolderNode& node)
{
    const auto [first, last] = folders_.equal_range(node.id);
    for (auto it = first; it != last; ++it) {
        if (it->second.get() == &node) {
            folders_.erase(it);
            return;
        }
    }
}

bool EnteredFolders::loops(const FolderNode& node) const
{
    const auto [first, last] = folders_.equal_range(node.id);
    for (auto it = first; it != last; ++it) {
        const FolderNode* same = it->second.get();
        if (same->depth >= node.depth)
            continue;
        // An equal id in another branch is no loop: with node at depth 5 and same at 2, the climb
        // stops at the first ancestor no deeper than 2, which must be same itself.
        const FolderNode* up = node.parent.get();
        while (up && up->depth > same->depth)
            up = up->parent.get();
        if (up == same)
            return true;
    }
    return false;
}

std::vector<std::shared_ptr<FolderNode>> EnteredFolders::takeAll()
{
    std::vector<std::shared_ptr<FolderNode>> all;
    all.reserve(folders_.size());
    // Moving leaves null pointers in the map until it is cleared below.
    for (auto& [id, node] : folders_)
        all.push_back(std::move(node));
    folders_.clear();
    return all;
}

} // namespace listing
