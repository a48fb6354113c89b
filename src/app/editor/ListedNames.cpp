#include "ListedNames.h"

#include "ListingMemo.h"

#include <algorithm>
#include <utility>

namespace {
using Sci = QsciScintillaBase;
}

ListedNames::ListedNames(ListingMemo* memo, QObject* parent)
    : QObject(parent),
      memo_(memo)
{
    connect(memo_, &ListingMemo::textAboutToChange, this, &ListedNames::aboutToChange);
}

void ListedNames::beginListing()
{
    pending_ = {};
    store_.clear();
    removals_.clear();
    document_ = reinterpret_cast<void*>(memo_->SendScintilla(Sci::SCI_GETDOCPOINTER));
}

bool ListedNames::inListing() const
{
    return document_ && reinterpret_cast<void*>(memo_->SendScintilla(Sci::SCI_GETDOCPOINTER)) == document_;
}

void ListedNames::addListed(long firstLine, listing::RealNames&& names)
{
    settle();
    if (!inListing())
        return;
    store_.add(firstLine, std::move(names));
}

void ListedNames::addWritten(long first, long last)
{
    settle();
    if (!inListing())
        return;
    store_.addWritten(first, last);
}

ListedNames::Origin ListedNames::realName(long line, std::string_view shown, std::string& name)
{
    settle();
    if (!inListing())
        return Origin::NoListing;
    switch (store_.realName(line, shown, name)) {
    case RealNameStore::Origin::Listed:
        return Origin::Listed;
    case RealNameStore::Origin::Edited:
        return Origin::Edited;
    case RealNameStore::Origin::Typed:
        break;
    }
    return Origin::Typed;
}

bool ListedNames::isTyped(long line)
{
    settle();
    return inListing() && store_.isTyped(line);
}

void ListedNames::addNotEntries(long first, long last)
{
    settle();
    if (!inListing())
        return;
    store_.addNotEntries(first, last);
}

bool ListedNames::isNotEntry(long line)
{
    settle();
    return inListing() && store_.isNotEntry(line);
}

void ListedNames::addWholePaths(long first, long last)
{
    settle();
    if (!inListing())
        return;
    store_.addWholePaths(first, last);
}

bool ListedNames::holdsWholePath(long line)
{
    settle();
    return inListing() && store_.holdsWholePath(line);
}

void ListedNames::setAppending(bool on)
{
    settle();
    appending_ = on;
}

void ListedNames::settle()
{
    if (pending_.position < 0)
        return;
    const PendingInsert in = std::move(pending_);
    pending_ = {};
    if (!inListing())
        return;
    const long breaks = long(memo_->SendScintilla(Sci::SCI_GETLINECOUNT)) - in.linesBefore;
    if (breaks <= 0) {
        store_.markEdited(in.line, in.line);
        return;
    }
    const auto charAt = [this](long pos) { return char(memo_->SendScintilla(Sci::SCI_GETCHARAT, pos)); };
    // Whole lines before the line, or a line break and lines after it, only
    // move it; otherwise it is split, and both parts are edited. The lines
    // that come in are the user's, not the listing's (a split line keeps
    // its start, and with it its place in the listing), unless an undo puts
    // back lines that were removed: those are again what they were before
    // the removal, the listing's or typed.
    if (in.atLineStart && charAt(in.position + in.length - 1) == '\n') {
        store_.insertLines(in.line, breaks);
        store_.markEdited(in.line, in.line + breaks - 1);
    } else if (in.atLineEnd && charAt(in.position) == '\n') {
        store_.insertLines(in.line + 1, breaks);
        store_.markEdited(in.line + 1, in.line + breaks);
    } else {
        store_.insertLines(in.line + 1, breaks);
        store_.markEdited(in.line, in.line + breaks);
    }
    // The undo has made the lines the removal touched as they were, under
    // the numbers they had.
    if (in.putBack && in.putBack->first == in.line && in.putBack->last == in.line + breaks)
        store_.restoreMarks(*in.putBack);
}

bool ListedNames::collectingUndo() const
{
    return memo_->SendScintilla(Sci::SCI_GETUNDOCOLLECTION) != 0;
}

void ListedNames::aboutToChange(long position, long removed, long inserted)
{
    settle();
    if (appending_ || !inListing())
        return;
    const auto lineOf = [this](long pos) { return long(memo_->SendScintilla(Sci::SCI_LINEFROMPOSITION, pos)); };
    const auto startOf = [this](long line) { return long(memo_->SendScintilla(Sci::SCI_POSITIONFROMLINE, line)); };
    const auto endOf = [this](long line) { return long(memo_->SendScintilla(Sci::SCI_GETLINEENDPOSITION, line)); };
    // The removals are followed as the box's undo history has them: a
    // change it does not record is none of its steps. The appends (passed
    // over above) only add text at the end: they leave every removal an
    // undo can still reach where it was.
    const bool undo = memo_->changeIsUndo();
    const bool redo = memo_->changeIsRedo();
    const bool recorded = !undo && collectingUndo();
    // Line numbers are those before the change. A line only moved (whole
    // lines inserted or removed before it, a line break and lines added or
    // removed at its end) keeps its name.
    if (inserted > 0) {
        const long line = lineOf(position);
        std::optional<RealNameStore::LineMarks> putBack;
        if (undo)
            putBack = removals_.undone(position, inserted);
        else if (recorded && !redo)
            removals_.inserted();
        pending_ = {position, inserted, line, position == startOf(line), position == endOf(line),
                    long(memo_->SendScintilla(Sci::SCI_GETLINECOUNT)), std::move(putBack)};
        return;
    }
    if (removed <= 0)
        return;
    const long first = lineOf(position);
    const long last = lineOf(position + removed);
    if (recorded) {
        RealNameStore::LineMarks marks = store_.marksOf(first, last);
        if (redo)
            removals_.redone(position, removed, std::move(marks));
        else
            removals_.removed(position, removed, std::move(marks));
    }
    if (first == last) {
        store_.markEdited(first, first);
    } else if (position == startOf(first) && position + removed == startOf(last)) {
        store_.removeLines(first, last - 1);
    } else if (position == endOf(first) && position + removed == endOf(last)) {
        store_.removeLines(first + 1, last);
    } else {
        store_.removeLines(first + 1, last);
        store_.markEdited(first, first);
    }
}
