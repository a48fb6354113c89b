#pragma once
// The folders read and entered and not yet left by the writer, by identity
// (device and inode): every ancestor of a folder being read is among them,
// so a link back up (a loop) is found by its identity, not by a walk up a
// path as long as the depth.
//
// It owns them until the writer leaves them or the pool closes: the pool's
// queue and held descriptors point at folders with sub-folders still to be
// taken up, which are all among these, and a writer that stops lets go of
// its own folders before the pool closes. They are also every folder that
// has sub-folders taken up and not yet given to the writer (a folder is left
// only after all of them), which is where closing the pool finds the ties
// between parents and sub-folders (ReadAheadShared.cpp). Not thread-safe:
// used under the pool's lock.

#include "FolderNode.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace listing {

class EnteredFolders {
public:
    void add(std::shared_ptr<FolderNode> node);
    // The writer has left node.
    void forget(const FolderNode& node);
    // Whether a folder above node is the same folder (a link back up).
    bool loops(const FolderNode& node) const;
    // All of them, the set emptied.
    std::vector<std::shared_ptr<FolderNode>> takeAll();

private:
    struct IdHash {
        std::size_t operator()(const FolderId& id) const noexcept
        {
            return std::hash<std::uint64_t>()(id.inode * 0x9E3779B97F4A7C15ull ^ id.device);
        }
    };
    std::unordered_multimap<FolderId, std::shared_ptr<FolderNode>, IdHash> folders_;
};

} // namespace listing
