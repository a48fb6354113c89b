/*
 * An undo stack for removals: done_ splits removals_ into those in effect and those undone, and
 * undone() and redone() move it by one. A position or length that does not match empties the whole
 * history.
 */
#include "RemovalHistory.h"

#include <utility>

void RemovalHistory::clear()
{
    removals_.clear();
    done_ = 0;
}

void RemovalHistory::removed(long position, long length, RealNameStore::LineMarks marks)
{
    inserted();
    removals_.push_back(Removal{position, length, std::move(marks)});
    done_ = removals_.size();
}

void RemovalHistory::inserted()
{
    // With three removals and done_ at 2, the third can no longer be redone and goes.
    removals_.resize(done_);
}

std::optional<RealNameStore::LineMarks> RemovalHistory::undone(long position, long length)
{
    if (done_ == 0 || removals_[done_ - 1].position != position || removals_[done_ - 1].length != length) {
        clear();
        return std::nullopt;
    }
    --done_;
    return removals_[done_].marks;
}

void RemovalHistory::redone(long position, long length, RealNameStore::LineMarks marks)
{
    if (done_ == removals_.size() || removals_[done_].position != position || removals_[done_].length != length) {
        clear();
        return;
    }
    // The lines' marks may have changed since the undo, so the next undo gets the newer ones.
    removals_[done_].marks = std::move(marks);
    ++done_;
}
