#pragma once
// The one follower of the text box's document for what keeps something per
// line or per position (LinePaths' levels, ListingFind's hits): it says when
// the box holds a fresh document (a new listing), and, before each change,
// which lines the change touches, worked out once for all of them.

#include <QObject>

class ListingMemo;

// A change about to be made (ListingMemo::textAboutToChange) in lines.
struct LineChange {
    long position = 0; // bytes
    long removed = 0;
    long inserted = 0;
    // The lines it touches as the document is now: the line of position and
    // the line of its removed bytes' end (the same when nothing goes).
    long firstLine = 0;
    long lastLine = 0;
    // The document's line count before the change.
    long linesBefore = 0;
};

class DocumentChanges : public QObject {
    Q_OBJECT

public:
    explicit DocumentChanges(ListingMemo* memo);

    // Looks whether the box holds another document than at the last look,
    // and says so (documentReplaced) before returning. Whoever keeps
    // something per line calls it before using what it keeps.
    void checkDocument();

signals:
    // Nothing known of the old document applies any more.
    void documentReplaced();
    // Sent before the change is made, after documentReplaced where the
    // document is new.
    void aboutToChange(const LineChange& change);

private:
    void onTextAboutToChange(long position, long removed, long inserted);

    ListingMemo* memo_;
    void* document_ = nullptr;
};
