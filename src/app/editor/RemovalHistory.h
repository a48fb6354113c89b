#pragma once
// The removals in the text box's undo history, each with what its lines
// were besides their text (RealNameStore::LineMarks: the listing's or
// typed, naming no entry, holding a whole path), kept in step with
// Scintilla's own history: a removal made is recorded; an undo that puts a
// removal's text back gets its record (kept for a redo, which takes the
// text again); any new change drops what could only have been redone, as
// Scintilla does. Only removals are kept, one small record each, never a
// record per line of a listing. Plain C++.

#include "RealNameStore.h"

#include <optional>
#include <vector>

class RemovalHistory {
public:
    void clear();

    // A removal of length bytes at position, made now (not by undo or
    // redo); marks are the lines it touches, as they are before it.
    void removed(long position, long length, RealNameStore::LineMarks marks);
    // An insertion made now (not by undo or redo).
    void inserted();
    // An undo puts back length bytes at position: the marks of the removal
    // it undoes. Nothing where the last removal not undone is not that one
    // (the history is out of step: it is forgotten).
    std::optional<RealNameStore::LineMarks> undone(long position, long length);
    // A redo takes them again; marks as they are now.
    void redone(long position, long length, RealNameStore::LineMarks marks);

private:
    struct Removal {
        long position;
        long length;
        RealNameStore::LineMarks marks;
    };
    std::vector<Removal> removals_;
    // removals_[0, done_) are done; the rest undone, to be redone.
    std::size_t done_ = 0;
};
