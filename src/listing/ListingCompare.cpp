/*
 * Walks two saved listings in step, depth first, and tells a sink of each difference as it is met.
 * A stack of levels holds the open folder pairs, each with both sides' sorted entries and a
 * position in each. The lower entry goes out as removed or added, equal ones are compared, and a
 * folder pair with contents on both sides becomes the next level. An entry on one side only has
 * its subtree counted on a separate stack. Totals are raised just before the matching sink call.
 */
#include "ListingCompare.h"

#include "FolderReader.h"
#include "ReportText.h"

#include <algorithm>
#include <vector>

namespace listing {

namespace {

// Two entries where neither comes before the other have the same kind and name, and the merge
// takes them as one entry. A file "x" and a folder "x" therefore never pair.
bool before(const SavedEntry& a, const SavedEntry& b)
{
    if (a.kind != b.kind)
        return a.kind == EntryKind::File;
    return a.name < b.name;
}

void putInOrder(std::vector<SavedEntry>& entries)
{
    std::sort(entries.begin(), entries.end(), before);
}

// One folder compared, both sides' entries in order.
struct Level {
    std::vector<SavedEntry> old;
    std::vector<SavedEntry> now;
    // Entries below i in old, and below j in now, are already dealt with.
    std::size_t i = 0;
    std::size_t j = 0;
    std::string path;
    std::size_t depth = 1;
};

// An empty parent is the root, so its entries get no leading separator: "" and "a" give "a".
std::string joined(const std::string& parent, std::string_view name)
{
    std::string path = parent;
    if (!path.empty())
        path += kPathSeparator;
    path.append(name);
    return path;
}

class Comparison {
public:
    Comparison(SavedListing& old, SavedListing& now, ChangeSink& sink, const std::atomic<bool>* stop)
        : old_(old), now_(now), sink_(sink), stop_(stop)
    {
    }

    CompareTotals run()
    {
        const SavedEntry& oldRoot = old_.root().folder;
        const SavedEntry& nowRoot = now_.root().folder;
        // If the roots can't be compared the totals show no difference; notCompared is 1, or 0
        // where both roots were just not entered.
        if (!comparable(oldRoot, nowRoot, ""))
            return totals_;
        std::vector<Level> stack;
        stack.emplace_back();
        old_.readFolder(oldRoot, stack.back().old);
        now_.readFolder(nowRoot, stack.back().now);
        putInOrder(stack.back().old);
        putInOrder(stack.back().now);
        while (!stack.empty()) {
            if (stop_ && stop_->load(std::memory_order_relaxed)) {
                totals_.stopped = true;
                return totals_;
            }
            Level& level = stack.back();
            const bool oldLeft = level.i < level.old.size();
            const bool nowLeft = level.j < level.now.size();
            if (!oldLeft && !nowLeft) {
                stack.pop_back();
                continue;
            }
            const std::size_t depth = level.depth;
            // With old {a, c} and now {b, c}, all files, a is removed, then b is added, then the
            // two c are compared.
            if (!nowLeft || (oldLeft && before(level.old[level.i], level.now[level.j]))) {
                const SavedEntry& e = level.old[level.i++];
                whole(Change::What::Removed, old_, e, joined(level.path, e.name), depth);
                continue;
            }
            if (!oldLeft || before(level.now[level.j], level.old[level.i])) {
                const SavedEntry& e = level.now[level.j++];
                whole(Change::What::Added, now_, e, joined(level.path, e.name), depth);
                continue;
            }
            // Neither side comes first here, so both positions move on together.
            const SavedEntry& a = level.old[level.i++];
            const SavedEntry& b = level.now[level.j++];
            // Change keeps a view of this string, so it must stay in place until the sink call
            // returns; it is moved into the next level only afterwards.
            std::string path = joined(level.path, a.name);
            if (a.kind == EntryKind::File) {
                // A value unknown on either side is no difference: 10 against kUnknown is equal,
                // 10 against 12 is not.
                const bool sizeDiffers
                    = a.size != WalkEntry::kUnknown && b.size != WalkEntry::kUnknown && a.size != b.size;
                const bool timeDiffers = a.modified != WalkEntry::kUnknown && b.modified != WalkEntry::kUnknown
                    && a.modified != b.modified;
                if (sizeDiffers || timeDiffers || a.linkTarget != b.linkTarget) {
                    Change c;
                    c.what = Change::What::Changed;
                    c.path = path;
                    c.depth = depth;
                    c.sizeBefore = a.size;
                    c.sizeAfter = b.size;
                    c.modifiedBefore = a.modified;
                    c.modifiedAfter = b.modified;
                    withLinks(c, a, b);
                    ++totals_.changed;
                    sink_.change(c);
                }
                continue;
            }
            // A folder's own size and time are no change; where it is
            // reached through a link, the link's target is.
            if (a.linkTarget != b.linkTarget) {
                Change c;
                c.what = Change::What::Changed;
                c.path = path;
                c.depth = depth;
                c.kind = EntryKind::Folder;
                withLinks(c, a, b);
                ++totals_.changed;
                sink_.change(c);
            }
            // Comes after the link check, so a changed target is reported even where the contents
            // can't be compared.
            if (!comparable(a, b, path))
                continue;
            Level inner;
            old_.readFolder(a, inner.old);
            now_.readFolder(b, inner.now);
            putInOrder(inner.old);
            putInOrder(inner.now);
            inner.path = std::move(path);
            inner.depth = depth + 1;
            // The push may move the levels to new storage, which would leave the reference level
            // dangling.
            stack.push_back(std::move(inner)); // level is not used past here
        }
        return totals_;
    }

private:
    // Both targets are filled in even when equal, so a file that differs in size alone still
    // carries them, with linkChanged false.
    static void withLinks(Change& c, const SavedEntry& a, const SavedEntry& b)
    {
        c.linkChanged = a.linkTarget != b.linkTarget;
        c.linkTargetBefore = a.linkTarget;
        c.linkTargetAfter = b.linkTarget;
    }

    // Whether the two folders' contents can be compared; says why not.
    bool comparable(const SavedEntry& a, const SavedEntry& b, std::string_view path)
    {
        if (a.entered && b.entered && !a.skipped && !b.skipped)
            return true;
        if (!a.entered && !b.entered && !a.skipped && !b.skipped)
            return false; // neither lists what it holds (a depth limit)
        std::string why = "中を比べられません（";
        // A skip reason takes precedence over missing contents when a folder has both.
        if (a.skipped)
            why += "古い一覧: " + skipReasonText(a.reason, a.error);
        else if (!a.entered)
            why += "古い一覧に中身がありません";
        if (b.skipped || !b.entered) {
            // The mark stands between two reasons, so it is added only if the old side gave one.
            if (a.skipped || !a.entered)
                why += "、";
            why += b.skipped ? "新しい一覧: " + skipReasonText(b.reason, b.error) : "新しい一覧に中身がありません";
        }
        why += "）";
        ++totals_.notCompared;
        sink_.notCompared(path, why);
        return false;
    }

    // An entry on one side only, as one change: a folder with what it
    // holds on every level below.
    void whole(Change::What what, SavedListing& side, const SavedEntry& e, const std::string& path,
               std::size_t depth)
    {
        // A folder with two files and a sub-folder holding one more file gives files 3 and folders
        // 1, and raises the total by 5.
        Change c;
        c.what = what;
        c.path = path;
        c.depth = depth;
        c.kind = e.kind;
        // A folder's own size (a listing in size order records it) is not
        // what it holds: a folder change has none.
        (what == Change::What::Added ? c.sizeAfter : c.sizeBefore)
            = e.kind == EntryKind::File ? e.size : WalkEntry::kUnknown;
        (what == Change::What::Added ? c.modifiedAfter : c.modifiedBefore) = e.modified;
        if (e.kind == EntryKind::Folder && e.entered) {
            // Each element holds the entries of one folder still to be counted. They are taken
            // from the back unsorted, as order does not matter to a count.
            std::vector<std::vector<SavedEntry>> stack(1);
            side.readFolder(e, stack.back());
            while (!stack.empty()) {
                if (stack.back().empty()) {
                    stack.pop_back();
                    continue;
                }
                // Moved out, not referred to: pop_back destroys the element while child is still
                // needed for the read below.
                const SavedEntry child = std::move(stack.back().back());
                stack.back().pop_back();
                if (child.kind == EntryKind::File) {
                    ++c.files;
                    continue;
                }
                ++c.folders;
                // A folder that was not entered counts as itself alone.
                if (child.entered) {
                    stack.emplace_back();
                    side.readFolder(child, stack.back());
                }
            }
        }
        (what == Change::What::Added ? totals_.added : totals_.removed) += 1 + c.files + c.folders;
        sink_.change(c);
    }

    SavedListing& old_;
    SavedListing& now_;
    ChangeSink& sink_;
    // May be null: the comparison then runs to its end.
    const std::atomic<bool>* stop_;
    CompareTotals totals_;
};

} // namespace

std::string pathBelowRoot(std::string_view root, std::string_view path)
{
    // Unlike joined(), an empty root still gets a separator before a non-empty path, and an empty
    // path returns the root unchanged.
    std::string whole(root);
    if (!path.empty()) {
        // A root such as "/" or "C:\\" ends with the separator already.
        if (whole.empty() || whole.back() != kPathSeparator)
            whole += kPathSeparator;
        whole.append(path);
    }
    return whole;
}

CompareTotals compareListings(SavedListing& before, SavedListing& after, ChangeSink& sink,
                              const std::atomic<bool>* stop)
{
    // A new Comparison for each call starts the totals at zero.
    return Comparison(before, after, sink, stop).run();
}

} // namespace listing
