#pragma once
// The listing's real names beside the text box, in step with its text: the
// feed hands over, with each append, the real names of the lines whose entry
// is named otherwise on disk than the line shows it; every other change to
// the text is an edit, and the lines it touches count as edited from then
// on (see RealNameStore); the lines an edit adds (typed, pasted) are no
// lines of the listing at all, and an undo puts back what the lines it
// restores were (RemovalHistory). LinePaths asks here for the entry's real
// name of a line that is as the listing wrote it, and passes the lines the
// listing did not write on its way up: they root nothing.

#include "BatchChannel.h"
#include "RealNameStore.h"
#include "RemovalHistory.h"

#include <QObject>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ListingMemo;

class ListedNames : public QObject {
    Q_OBJECT

public:
    explicit ListedNames(ListingMemo* memo, QObject* parent = nullptr);

    // A listing starts in the box's fresh document.
    void beginListing();
    // The listing's own appends: the changes in between are no edits.
    void setAppending(bool on);
    // Lines the listing appended from firstLine on: the real names of those
    // that differ, their lines counted from firstLine (taken whole).
    void addListed(long firstLine, listing::RealNames&& names);
    // Lines first..last were appended by the listing (before addListed for
    // them).
    void addWritten(long first, long last);

    enum class Origin : std::uint8_t {
        NoListing, // the document holds no listing: the text is all there is
        Listed,    // as the listing wrote it: name is the real one
        Edited,    // edited since: name is left alone
        Typed,     // not written by the listing (typed, pasted): left alone
    };
    // The real name (native bytes) of line's entry, given the name the line
    // shows.
    Origin realName(long line, std::string_view shown, std::string& name);
    // Whether line was not written by the listing (false without one).
    bool isTyped(long line);
    // Lines first..last, appended by the listing (addWritten), name no
    // entry; a comparison (比較…), which the window's box holds as it holds
    // a listing, has such lines too.
    void addNotEntries(long first, long last);
    // Whether line was written as one that names no entry (a crowded
    // folder's "…（N 件、省略）", a comparison's closing line).
    bool isNotEntry(long line);
    // Lines first..last (appended, with their real names through
    // addListed) name their entry's whole path as their real name: a
    // comparison's changes.
    void addWholePaths(long first, long last);
    bool holdsWholePath(long line);

private:
    void aboutToChange(long position, long removed, long inserted);
    bool inListing() const;
    // Brings the store in line with the insertion reported last, which has
    // been made by now: the box reports an insertion before it without the
    // text, so what it was is read from the document afterwards.
    void settle();
    // Whether the box records its changes for undo now.
    bool collectingUndo() const;

    ListingMemo* memo_;
    RealNameStore store_;
    RemovalHistory removals_;
    void* document_ = nullptr;
    bool appending_ = false;
    struct PendingInsert {
        long position = -1;
        long length = 0;
        long line = 0;
        bool atLineStart = false;
        bool atLineEnd = false;
        long linesBefore = 0;
        // An undo putting back a removal's text: what its lines were.
        std::optional<RealNameStore::LineMarks> putBack;
    } pending_;
};
