#pragma once
// The stage between the walk and the writers for what a folder's line can
// say only once everything below it has been walked: its total (folder
// totals, ListingOptions::folderTotals) and whether anything below it is
// listed at all (include patterns, ListingOptions::includes). It takes the
// walk's entries (pre-order, with depth) and skipped reports, and holds
// those that come after a folder whose line still waits, copied into a
// compact arena (HeldEntries.h), not one allocation per entry; it hands
// them on in the walk's order as soon as the folder's subtree has ended (an
// entry at the same or a shallower depth, or the walk's end). Memory is
// bounded by what waits: the entries of the top-level folder being walked
// at most (a folder's line waits for its whole subtree, and every line
// below it comes after it).
//
// What it holds is handed on, with the totals so far marked as lower
// bounds, when the walk stops or fails. The walk's idle hint (a read that
// may take long) hands on what has been released, not what waits: a line
// handed on early would carry a lower bound for good, and on a hot walk the
// hint comes before every folder read, so it cannot tell a slow share from
// a large subtree. The status line counts what is held (HeldCounts).

#include "ByteTotal.h"
#include "ExcludePatterns.h"
#include "FolderWalk.h"
#include "HeldEntries.h"

#include <atomic>
#include <cstdint>
#include <unordered_set>
#include <vector>

namespace listing {

// Entries held, counted where another thread reads them (a status line
// that keeps counting while lines wait).
struct HeldCounts {
    std::atomic<std::uint64_t> files{0};
    std::atomic<std::uint64_t> folders{0};
};

class SubtreeHold final : public LineSink {
public:
    struct Settings {
        // Add up folder totals.
        bool totals = false;
        // Only files whose names match are listed, and folders with such a
        // file below them (and folders not read, which might hold one).
        // Null: every entry is listed.
        const ExcludePatterns* includes = nullptr;
        // Where the entries held are counted; null: the stage's own.
        HeldCounts* counts = nullptr;
    };

    SubtreeHold(Settings settings, LineSink& next);

    void entry(const WalkEntry& entry) override;
    void skipped(const SkippedFolder& folder) override;
    void omitted(std::size_t depth, std::uint64_t entries) override;
    void idle() override;

    // After the walk, however it ended: hands on everything held (complete:
    // the walk came to its end; otherwise the open folders' totals are lower
    // bounds). rootSize: the root's own size (WalkResult::rootSize).
    void finish(bool complete, std::int64_t rootSize);

    // The root's total (valid after finish()).
    ByteTotal rootTotal() const { return rootTotal_; }
    bool rootTotalComplete() const { return rootComplete_; }
    // The listed files' sizes that could be read (the summary's figure with
    // include patterns, where the walk's own sum counts files not listed).
    ByteTotal listedFileBytes() const { return listedFileBytes_; }

    // Entries held now.
    const HeldCounts& held() const { return counts_; }
    // The most it held at once.
    std::size_t peakHeldEntries() const { return peakEntries_; }
    std::size_t peakHeldBytes() const { return held_.peakBytes(); }

private:
    // A folder being walked (the root first).
    struct Open {
        ByteTotal total;
        bool complete = true;
        // Its record while it is held; none once handed on or dropped.
        HeldEntries::Record record;
        // Include patterns: nothing below it is listed yet.
        bool undecided = false;
        // Include patterns: its latest listed child, whose "last" waits for
        // the next one or the folder's end.
        HeldEntries::Record lastChild;
    };

    void closeTo(std::size_t depth);
    void count(Open& folder, const WalkEntry& entry);
    void decide();
    void listedChild(Open& parent, HeldEntries::Record child);
    void pop();
    void handOnFront();
    void handOnAll();
    void handOn(const HeldEntries::Record& record);
    void noteHeld(const WalkEntry& entry);

    const Settings settings_;
    LineSink& next_;
    HeldEntries held_;
    std::vector<Open> open_;
    // Files with several links already counted: device, inode.
    struct LinkId {
        std::uint64_t device;
        std::uint64_t inode;
        bool operator==(const LinkId&) const = default;
    };
    struct LinkIdHash {
        std::size_t operator()(const LinkId& id) const noexcept
        {
            return std::size_t(id.inode * 0x9E3779B97F4A7C15ull ^ id.device);
        }
    };
    std::unordered_set<LinkId, LinkIdHash> counted_;
    ByteTotal rootTotal_;
    bool rootComplete_ = false;
    ByteTotal listedFileBytes_;
    HeldCounts ownCounts_;
    HeldCounts& counts_;
    std::size_t heldEntries_ = 0;
    std::size_t peakEntries_ = 0;
    WalkEntry scratch_;
};

} // namespace listing
