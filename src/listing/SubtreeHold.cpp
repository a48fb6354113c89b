#include "SubtreeHold.h"

#include <algorithm>

namespace listing {

using Record = HeldEntries::Record;

SubtreeHold::SubtreeHold(Settings settings, LineSink& next)
    : settings_(settings), next_(next), counts_(settings.counts ? *settings.counts : ownCounts_)
{
    open_.push_back(Open{}); // the root
}

void SubtreeHold::entry(const WalkEntry& entry)
{
    // Every folder deeper than this entry's parent has ended.
    closeTo(entry.depth);
    Open& parent = open_.back();
    if (entry.kind == EntryKind::File) {
        const bool matches = !settings_.includes || settings_.includes->matches(entry.rawName);
        if (!matches)
            return;
        if (settings_.totals)
            count(parent, entry);
        if (settings_.includes)
            decide();
        if (entry.unlisted)
            return;
        if (entry.size != WalkEntry::kUnknown)
            listedFileBytes_.add(std::uint64_t(entry.size));
        // With include patterns a file's "last" waits for its next listed
        // sibling; otherwise only something held before it holds it.
        if (held_.empty() && !settings_.includes) {
            next_.entry(entry);
            return;
        }
        Record record = held_.add(entry);
        noteHeld(entry);
        if (settings_.includes) {
            record.setWaits(HeldEntries::kWaitLast);
            listedChild(open_.back(), record);
        }
        return;
    }

    Open folder;
    if (settings_.totals) {
        // Its own size counts, as du counts it.
        if (entry.size == WalkEntry::kUnknown)
            folder.complete = false;
        else
            folder.total.add(std::uint64_t(entry.size));
    }
    folder.undecided = settings_.includes != nullptr;
    const std::uint8_t waits = (settings_.totals ? HeldEntries::kWaitTotal : 0)
        | (settings_.includes ? HeldEntries::kWaitMatch | HeldEntries::kWaitLast : 0);
    if (waits == 0 && held_.empty()) {
        next_.entry(entry);
    } else {
        Record record = held_.add(entry);
        noteHeld(entry);
        record.setWaits(waits);
        folder.record = record;
    }
    open_.push_back(folder);
}

void SubtreeHold::skipped(const SkippedFolder& folder)
{
    // The report is about the folder whose entry came last (or the root):
    // what it holds is not all counted, and it is listed whatever it holds,
    // so that the failure shows.
    open_.back().complete = false;
    if (settings_.includes)
        decide();
    if (held_.empty()) {
        next_.skipped(folder);
        return;
    }
    held_.add(folder);
}

void SubtreeHold::omitted(std::size_t depth, std::uint64_t entries)
{
    // The file limit's line stands for the contents of the folder whose
    // entry came last (or the root's): they were not read, so its total is
    // a lower bound, and it might hold a match.
    closeTo(depth);
    open_.back().complete = false;
    if (settings_.includes)
        decide();
    if (held_.empty()) {
        next_.omitted(depth, entries);
        return;
    }
    held_.addOmitted(depth, entries);
}

void SubtreeHold::idle()
{
    next_.idle();
}

void SubtreeHold::finish(bool complete, std::int64_t rootSize)
{
    if (!complete)
        handOnAll();
    closeTo(1);
    Open& root = open_.front();
    if (root.lastChild) {
        root.lastChild.setLast(true);
        root.lastChild.setWaits(std::uint8_t(root.lastChild.waits() & ~HeldEntries::kWaitLast));
        root.lastChild = Record();
    }
    handOnFront();
    if (!held_.empty())
        handOnAll();
    if (settings_.totals) {
        if (rootSize == WalkEntry::kUnknown)
            root.complete = false;
        else
            root.total.add(std::uint64_t(rootSize));
    }
    rootTotal_ = root.total;
    rootComplete_ = root.complete && complete;
}

void SubtreeHold::closeTo(std::size_t depth)
{
    if (open_.size() <= depth)
        return;
    while (open_.size() > depth) {
        Open top = open_.back();
        open_.pop_back();
        Open& parent = open_.back();
        if (top.lastChild) {
            top.lastChild.setLast(true);
            top.lastChild.setWaits(std::uint8_t(top.lastChild.waits() & ~HeldEntries::kWaitLast));
        }
        const bool dropped = settings_.includes && top.undecided;
        if (top.record) {
            if (dropped) {
                top.record.setWaits(HeldEntries::kDropped);
            } else {
                if (settings_.totals)
                    top.record.setTotal(top.total, top.complete);
                top.record.setWaits(std::uint8_t(top.record.waits() & ~HeldEntries::kWaitTotal));
            }
        }
        if (!dropped && settings_.totals) {
            parent.total.add(top.total);
            parent.complete = parent.complete && top.complete;
        }
    }
    handOnFront();
}

void SubtreeHold::count(Open& folder, const WalkEntry& entry)
{
    if (entry.size == WalkEntry::kUnknown) {
        folder.complete = false;
        return;
    }
    // A file with several links counts in the first folder that reaches it.
    if (entry.inode != 0 && !counted_.insert(LinkId{entry.device, entry.inode}).second)
        return;
    folder.total.add(std::uint64_t(entry.size));
}

// Something below the innermost open folder is listed: it and every
// undecided folder above it are listed too.
void SubtreeHold::decide()
{
    for (std::size_t i = open_.size() - 1; i > 0 && open_[i].undecided; --i) {
        Open& folder = open_[i];
        folder.undecided = false;
        if (folder.record) {
            folder.record.setWaits(std::uint8_t(folder.record.waits() & ~HeldEntries::kWaitMatch));
            listedChild(open_[i - 1], folder.record);
        }
    }
}

// child is now the last listed entry of parent: the one before it is not
// the last.
void SubtreeHold::listedChild(Open& parent, Record child)
{
    if (parent.lastChild) {
        parent.lastChild.setLast(false);
        parent.lastChild.setWaits(std::uint8_t(parent.lastChild.waits() & ~HeldEntries::kWaitLast));
    }
    parent.lastChild = child;
}

void SubtreeHold::handOnFront()
{
    while (!held_.empty()) {
        const Record record = held_.front();
        if (record.waits() & HeldEntries::kDropped) {
            // Left out: nothing below it is listed.
        } else if (record.waits() != 0) {
            return;
        } else {
            handOn(record);
        }
        pop();
    }
}

// Everything held goes on now, as it stands: the open folders' totals so
// far, marked as lower bounds, and their "last" as the walk gave it.
void SubtreeHold::handOnAll()
{
    for (std::size_t i = 1; i < open_.size(); ++i) {
        Open& folder = open_[i];
        if (folder.record && settings_.totals)
            folder.record.setTotal(folder.total, false);
        // A folder handed on is listed: its total counts above it.
        folder.undecided = false;
        folder.record = Record();
        folder.lastChild = Record();
    }
    open_.front().lastChild = Record();
    while (!held_.empty()) {
        const Record record = held_.front();
        if (!(record.waits() & HeldEntries::kDropped))
            handOn(record);
        pop();
    }
}

void SubtreeHold::handOn(const Record& record)
{
    if (record.isReport()) {
        next_.skipped(record.report());
        return;
    }
    if (record.isOmitted()) {
        next_.omitted(record.omittedDepth(), record.omittedEntries());
        return;
    }
    record.read(scratch_);
    next_.entry(scratch_);
}

void SubtreeHold::pop()
{
    const Record record = held_.front();
    if (record.isEntry()) {
        auto& counter = record.isFolder() ? counts_.folders : counts_.files;
        counter.store(counter.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
        --heldEntries_;
    }
    held_.popFront();
}

void SubtreeHold::noteHeld(const WalkEntry& entry)
{
    auto& counter = entry.kind == EntryKind::Folder ? counts_.folders : counts_.files;
    counter.store(counter.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    peakEntries_ = std::max(peakEntries_, ++heldEntries_);
}

} // namespace listing
