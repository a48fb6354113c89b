#pragma once
// Which folder a reader takes up next: first one the writer is waiting for,
// then the next sub-folder nearest in the listing's order (parents before
// children, siblings in their order), so that what is read ahead is what
// the writer needs soonest.

#include "FolderNode.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <set>

namespace listing {

class ReadQueue {
public:
    // The writer needs node now: it goes before every other folder.
    void wanted(std::shared_ptr<FolderNode> node);
    // The folder the writer waits for, if any (null otherwise).
    std::shared_ptr<FolderNode> takeWanted();

    // folder has sub-folders to be taken up, from number `next` on.
    void add(FolderNode& folder, std::uint32_t next);
    // Sub-folder number `taken` of folder was taken up: the folder's place
    // in the queue moves on to the next one, if it has one.
    void moveOn(FolderNode& folder, std::uint32_t taken);
    // The folder whose next sub-folder comes first in the listing; null
    // when none has sub-folders left to take up.
    FolderNode* nearest() const noexcept;
    // folder's sub-folders from number `next` on are not to be taken up
    // after all (ReadAheadPool::prune).
    void remove(FolderNode& folder, std::uint32_t next);

    void clear() noexcept;

private:
    // A folder's sub-folders still to be taken up: the next one is number
    // `next`. The folder is entered and not yet left, so the pool's entered
    // folders own it (EnteredFolders.h).
    struct Cursor {
        FolderNode* folder;
        std::uint32_t next;
    };
    struct ListingOrder {
        bool operator()(const Cursor& a, const Cursor& b) const noexcept;
    };

    std::deque<std::shared_ptr<FolderNode>> wanted_;
    std::set<Cursor, ListingOrder> cursors_;
};

} // namespace listing
