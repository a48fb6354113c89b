#pragma once
// What changed between two listings: both read one folder at a time
// (SavedListing.h), each folder's entries put in one order (files, then
// sub-folders, each by the bytes of their names, whatever order the
// listings were made in), and merged as the two sides of a sorted join, so
// that memory holds the folders on the way down on each side, never a tree.
//
// Added or removed: an entry on one side only; a folder so is one change,
// with what it holds, and counts for itself and everything below it.
// Changed: a file whose size or modification time differs (where both
// listings hold it), or a link (to a file or a folder) whose target
// differs, or an entry that became a link or stopped being one. An entry whose kind changed is a removal and an
// addition. A folder's own size and time are no change: its contents speak
// for it. A folder not read on a side (or read on one side only) is not
// compared below; the sink hears of it.

#include "SavedListing.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace listing {

struct Change {
    enum class What : std::uint8_t { Added, Removed, Changed };
    What what = What::Added;
    // Relative to the roots, the names as on disk joined by the native
    // separator. Valid only during the call.
    std::string_view path;
    std::size_t depth = 1; // 1: directly inside the root
    EntryKind kind = EntryKind::File;
    // The side or sides that hold it (WalkEntry::kUnknown where not known).
    std::int64_t sizeBefore = WalkEntry::kUnknown;
    std::int64_t sizeAfter = WalkEntry::kUnknown;
    std::int64_t modifiedBefore = WalkEntry::kUnknown;
    std::int64_t modifiedAfter = WalkEntry::kUnknown;
    // Changed: the link's target differs (either may be empty: no link).
    bool linkChanged = false;
    std::string_view linkTargetBefore;
    std::string_view linkTargetAfter;
    // A folder added or removed: the files and folders on all levels below it.
    std::uint64_t files = 0;
    std::uint64_t folders = 0;
};

// Entries counted: an added folder counts itself and everything below it.
struct CompareTotals {
    std::uint64_t added = 0;
    std::uint64_t removed = 0;
    std::uint64_t changed = 0;
    // Folders whose contents could not be compared.
    std::uint64_t notCompared = 0;
    bool stopped = false;
    bool differs() const { return added || removed || changed; }
};

class ChangeSink {
public:
    virtual ~ChangeSink() = default;
    virtual void change(const Change& change) = 0;
    // A folder whose contents are not compared, and why (UTF-8); path as
    // in Change ("" for the root).
    virtual void notCompared(std::string_view path, const std::string& why) = 0;
};

// The whole path of what a change or a folder not compared names: root
// (the compared folder's path) and path (as in Change; "" for the root
// itself) joined with the native separator, as the listing's own paths are.
std::string pathBelowRoot(std::string_view root, std::string_view path);

// stop: checked before every change; once set, the comparison ends soon.
CompareTotals compareListings(SavedListing& before, SavedListing& after, ChangeSink& sink,
                              const std::atomic<bool>* stop = nullptr);

} // namespace listing
