#pragma once
// Finding text in the box: every hit counted and kept, the ones in sight
// highlighted with an indicator (the document keeps no style bytes), and
// the steps from hit to hit that the find bar and F3 take.
//
// Counting runs in slices on the UI thread, so that a million lines never
// hold the window for long; a listing that is still growing, or text the
// user edits, is counted as it changes: the box reports every change before
// it happens, hits after it move with the text, and the lines it touched are
// searched again.

#include "TextMatcher.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <vector>

class ListingMemo;
struct LineChange;

class ListingFind : public QObject {
    Q_OBJECT

public:
    // The indicator that marks hits; no other part of the program uses it.
    static constexpr int kIndicator = 20;

    explicit ListingFind(ListingMemo* memo, QObject* parent = nullptr);

    // Starts counting text's hits from the top; an empty text clears them.
    void setQuery(const QString& text, bool matchCase);
    QString query() const { return query_; }
    bool matchCase() const { return matchCase_; }

    enum class Step { Found, Wrapped, NotFound };
    // Selects the first hit after the selection (before it), going round the
    // end (the start) when there is none, and brings it into sight.
    Step findNext();
    Step findPrevious();
    // Selects the first hit that starts at position or after it, going round
    // the end as findNext does (find as you type).
    Step findFrom(long position);

    // The hits counted so far, in document order.
    const std::vector<TextHit>& hits() const { return hits_; }
    // 1-based number of the hit the selection holds; 0 when it holds none.
    std::size_t currentHit() const;
    // Counted up to the end of the text as it stands.
    bool isComplete() const;
    // Whether the listing is still adding lines (the count may grow).
    void setGrowing(bool growing);
    bool isGrowing() const { return growing_; }
    // Counts whatever is left now, in one go.
    void finishCount();

    // Whether hits are marked in the text (while the find bar is open).
    void setHighlighting(bool on);

    // Lines kept free at the bottom of the view when a hit is brought into
    // sight (the find bar lies over them).
    void setCoveredLines(int lines) { coveredLines_ = lines; }

    // The longest slice the count took so far, in milliseconds.
    double longestSliceMs() const { return longestSliceMs_; }

signals:
    // The count or the current hit changed.
    void changed();

private:
    void aboutToChange(const LineChange& change);
    void checkDocument();
    void forgetDocument();
    void restart();
    // Counts within the time budget; returns when done or out of time.
    void countSlice(qint64 budgetNs);
    void rescanDirty();
    void paintVisible(bool force = false);
    void select(const TextHit& hit);
    void schedule();
    // Counts at least up to position (for a step past what is counted).
    void countUpTo(long position);

    ListingMemo* memo_;
    QString query_;
    bool matchCase_ = false;
    TextMatcher matcher_;
    std::vector<TextHit> hits_;
    // Hits are counted for every start before scanned_.
    long scanned_ = 0;
    // Lines changed by edits and not yet searched again: [dirtyFrom_, dirtyTo_).
    long dirtyFrom_ = -1;
    long dirtyTo_ = -1;
    bool growing_ = false;
    QTimer slice_;
    double longestSliceMs_ = 0;
    int coveredLines_ = 0;
    bool highlighting_ = true;
    // What the indicator marks now, to clear it when the view moves.
    long paintedFrom_ = 0;
    long paintedTo_ = 0;
    quint64 generation_ = 0;
    quint64 paintedGeneration_ = ~quint64(0);
};
