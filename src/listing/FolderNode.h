#pragma once
// One folder of the walk, from the moment it is taken up for reading until
// the writer has written everything below it: what its read found, and the
// read-ahead pool's bookkeeping of it (ReadAheadPool.h).
//
// A folder owns its parent (its name lives in the parent's entries, and a
// reader opens it from the parent's descriptor), and the parent owns its
// sub-folders taken up and not yet given to the writer, so the two own each
// other until the writer takes the sub-folder or the pool closes.

#include "FolderReader.h"
#include "FolderWalk.h"
#include "IgnoreRules.h"
#include "UniqueFd.h"

#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

namespace listing {

struct FolderNode : std::enable_shared_from_this<FolderNode> {
    FolderNode() = default;
    // Lets go of the ancestors one by one: a deep chain whose last owner
    // goes would otherwise be destroyed by one nested call per level.
    ~FolderNode()
    {
        std::shared_ptr<FolderNode> up = std::move(parent);
        while (up && up.use_count() == 1)
            up = std::move(up->parent);
    }
    FolderNode(const FolderNode&) = delete;
    FolderNode& operator=(const FolderNode&) = delete;

    // Fixed when the folder is taken up.
    std::shared_ptr<FolderNode> parent;
    std::string_view name;   // NUL-terminated, in the parent's entries (the root: its path)
    std::uint32_t depth = 0; // the root is 0; its entries' lines are on level 1
    std::uint32_t index = 0; // among the parent's sub-folders
    bool throughLink = false; // its entry in the parent is a link

    // The read's outcome, written by its reader before `read` is set under
    // the pool's lock; fixed after that.
    bool entered = false; // opened and read; otherwise see reason/error
    SkipReason reason = SkipReason::Failed;
    int error = 0;
    std::exception_ptr failure;
    FolderId id;
    // With folder totals: its own stat, as its identity's call gives it.
    EntryStat own;
    // On a pseudo file system: its links are not followed.
    bool pseudo = false;
    FolderEntries entries;
    // With ignore files honoured (ListingOptions::gitignore): the rules its
    // entries were read by (its own files' and its ancestors', null when
    // there are none), which its sub-folders' reads go on from, and its path
    // from the chain's first folder ("/" separated; FolderIgnore.h).
    std::shared_ptr<const IgnoreLevel> ignore;
    std::string ignorePath;
    // Held more entries than ListingOptions::fileLimit: its lists were
    // dropped (entries.fileCount stays), nothing below it is listed, and
    // crowdedFolders keeps the sub-folders it held.
    bool crowded = false;
    std::uint32_t crowdedFolders = 0;
    // Sub-folders to be read (0 at the depth limit).
    std::uint32_t readable = 0;

    // The writer's own: sub-folders written so far.
    std::uint32_t written = 0;
    // The writer's own, with LinkMode::Once: its record among the folders
    // listed (ListedFolders.h).
    std::uint32_t listedAs = 0;

    // The pool's bookkeeping, under its lock.
    bool read = false;
    std::shared_ptr<UniqueFd> fd;
    // The parent's descriptor as it was when this folder was taken up: its
    // reader opens it from there, though the parent may let go of its own
    // once its last sub-folder is taken up.
    std::shared_ptr<UniqueFd> parentFd;
    std::uint32_t claimedCount = 0; // sub-folders taken up for reading
    std::deque<std::shared_ptr<FolderNode>> claimed; // ...and not yet given to the writer
    std::size_t charged = 0; // bytes counted against the read-ahead budget
    // The writer lists it without what is below it (ReadAheadPool::prune):
    // a read still under way is dropped when it comes back.
    bool pruned = false;
};

} // namespace listing
