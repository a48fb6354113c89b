#pragma once
// The descriptors folders keep for their sub-folders still to be opened, so
// that each sub-folder is opened relative to its parent and a level costs the
// same at any depth. Bounded: past the bound the deepest folders keep
// theirs, since the listing's order needs the deepest next, and a shallower
// one is let go. A folder whose descriptor was let go is reached again one
// level at a time (reopen).
//
// Not thread-safe by itself: every call but reopen is made under the pool's
// lock; reopen takes that lock for its bookkeeping only, never across an
// open.

#include "FolderNode.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>

namespace listing {

class HeldDescriptors {
public:
    explicit HeldDescriptors(unsigned cap) noexcept : cap_(cap) {}

    // Lets node keep fd while it has sub-folders to be taken up, in place
    // of a shallower folder's when the bound is reached.
    void keep(FolderNode& node, const std::shared_ptr<UniqueFd>& fd);
    // node's last sub-folder was taken up: it needs its descriptor no more.
    void release(FolderNode& node);
    // Closes every held descriptor and keeps none from here on.
    void close() noexcept;

    std::size_t peak() const noexcept { return peak_; }

    // Reaches target again one level at a time from its nearest ancestor
    // that kept a descriptor (or from the root's path, rootOpenPath), each
    // level checked to be the folder read before; the levels that still
    // have sub-folders to open keep theirs. Null when a level is gone or is
    // another folder now. lock: the pool's, which guards this object.
    std::shared_ptr<UniqueFd> reopen(FolderNode& target, const std::string& rootOpenPath,
                                     std::mutex& lock);

private:
    void drop(FolderNode& node);

    const unsigned cap_;
    bool closed_ = false;
    std::size_t peak_ = 0;
    // The folders that keep a descriptor, shallowest first. Each has
    // sub-folders still to be taken up, so the pool's entered folders own
    // it (EnteredFolders.h).
    std::set<std::pair<std::uint32_t, FolderNode*>> held_;
};

} // namespace listing
