/*
 * Counts a query's hits in the box, slice by slice on a timer, and keeps them sorted by byte
 * position in hits_, where stepping, numbering and painting look them up by binary search.
 * scanned_ marks how far the count has come; the dirty range marks edited lines before it that
 * wait to be searched again. An edit is reported before it is made, so stored positions are
 * shifted at once and the search follows in a later slice or step. Changes to hits_ raise
 * generation_, which tells paintVisible() that its marks are stale even when the view has not
 * moved.
 */
#include "ListingFind.h"

#include "DocumentChanges.h"
#include "ListingMemo.h"

#include <QElapsedTimer>

#include <algorithm>

namespace {

using Sci = QsciScintillaBase;

// Bytes searched between looks at the clock, and the time one slice of the
// count may hold the window.
constexpr long kChunkBytes = 1L << 20;
// 8 ms. The clock is read only after a chunk, so a slice can overrun by the time one chunk takes.
constexpr qint64 kSliceNs = 8'000'000;

bool startsBefore(const TextHit& hit, long position)
{
    return hit.position < position;
}

} // namespace

ListingFind::ListingFind(ListingMemo* memo, QObject* parent)
    : QObject(parent),
      memo_(memo)
{
    // A soft box under the text, visible on a selected line too.
    memo_->SendScintilla(Sci::SCI_INDICSETSTYLE, kIndicator, static_cast<long>(Sci::INDIC_ROUNDBOX));
    memo_->SendScintilla(Sci::SCI_INDICSETFORE, kIndicator, 0x00B4FFL); // orange-yellow, as BGR
    memo_->SendScintilla(Sci::SCI_INDICSETALPHA, kIndicator, 110L);
    memo_->SendScintilla(Sci::SCI_INDICSETOUTLINEALPHA, kIndicator, 220L);
    memo_->SendScintilla(Sci::SCI_INDICSETUNDER, kIndicator, 1L);

    // One slice per timeout: countSlice() arms the timer again while text is left, and the event
    // loop handles input and painting in between.
    slice_.setSingleShot(true);
    slice_.setInterval(0);
    connect(&slice_, &QTimer::timeout, this, [this] { countSlice(kSliceNs); });
    connect(memo_->changes(), &DocumentChanges::documentReplaced, this, &ListingFind::forgetDocument);
    connect(memo_->changes(), &DocumentChanges::aboutToChange, this, &ListingFind::aboutToChange);
    // Scrolling brings other lines into sight; a moved selection may hold
    // another hit.
    connect(memo_, &Sci::SCN_UPDATEUI, this, [this](int updated) {
        paintVisible();
        if (updated & Sci::SC_UPDATE_SELECTION)
            emit changed();
    });
}

void ListingFind::setQuery(const QString& text, bool matchCase)
{
    if (text == query_ && matchCase == matchCase_)
        return;
    query_ = text;
    matchCase_ = matchCase;
    matcher_ = TextMatcher(text, matchCase);
    restart();
}

// The hits go before the forced paint, so that paint only clears the old query's marks.
void ListingFind::restart()
{
    hits_.clear();
    hits_.shrink_to_fit();
    scanned_ = 0;
    dirtyFrom_ = dirtyTo_ = -1;
    ++generation_;
    paintVisible(true);
    if (!matcher_.isEmpty())
        schedule();
    emit changed();
}

void ListingFind::checkDocument()
{
    memo_->changes()->checkDocument();
}

// The painted range is forgotten rather than cleared, since its positions belong to the old
// document. No changed() here: the scheduled slice emits it.
void ListingFind::forgetDocument()
{
    // A new listing starts in a fresh document without indicators.
    paintedFrom_ = paintedTo_ = 0;
    hits_.clear();
    scanned_ = 0;
    dirtyFrom_ = dirtyTo_ = -1;
    ++generation_;
    if (!matcher_.isEmpty())
        schedule();
}

void ListingFind::setHighlighting(bool on)
{
    if (on == highlighting_)
        return;
    highlighting_ = on;
    paintVisible(true);
}

void ListingFind::setGrowing(bool growing)
{
    if (growing == growing_)
        return;
    growing_ = growing;
    if (!matcher_.isEmpty())
        schedule();
    emit changed();
}

// Starting a running QTimer would restart it, hence the check; several requests share one slice.
void ListingFind::schedule()
{
    if (!slice_.isActive())
        slice_.start();
}

bool ListingFind::isComplete() const
{
    return dirtyFrom_ < 0 && scanned_ >= memo_->SendScintilla(Sci::SCI_GETLENGTH);
}

// Runs while the old text still stands, so positions asked of Scintilla are old ones. Example: 5
// bytes inserted in a line spanning 100 to 150, with scanned_ at 1000: hits starting at 100 to 150
// are erased, one at 200 moves to 205, scanned_ becomes 1005 and the dirty range 100 to 155.
void ListingFind::aboutToChange(const LineChange& change)
{
    if (matcher_.isEmpty())
        return;
    // Whatever lies past the count is counted when the count gets there:
    // the listing's appends above all.
    const long lineFrom = memo_->SendScintilla(Sci::SCI_POSITIONFROMLINE, change.firstLine);
    // Comes before the early return, so that text added past the count gets its slice too. The
    // timer fires after the change has been made.
    schedule();
    if (lineFrom >= scanned_)
        return;

    // The lines the change touches are searched again once it has been
    // made; hits on them go, hits after them move with the text.
    const long lineTo = memo_->SendScintilla(Sci::SCI_GETLINEENDPOSITION, change.lastLine);
    const long delta = change.inserted - change.removed;
    const auto first = std::lower_bound(hits_.begin(), hits_.end(), lineFrom, startsBefore);
    const auto last = std::lower_bound(first, hits_.end(), lineTo + 1, startsBefore);
    const auto rest = hits_.erase(first, last);
    for (auto it = rest; it != hits_.end(); ++it)
        it->position += delta;

    // Turns a position in the old text into the one it has after the change; those up to lineTo
    // stay.
    const auto moved = [&](long at) { return at > lineTo ? at + delta : at; };
    paintedFrom_ = moved(paintedFrom_);
    paintedTo_ = std::max(moved(paintedTo_), lineTo + delta);
    if (scanned_ > lineTo) {
        scanned_ += delta;
        const long to = lineTo + delta;
        if (dirtyFrom_ < 0) {
            dirtyFrom_ = lineFrom;
            dirtyTo_ = to;
        } else {
            // There is one dirty range, so a second edit widens it over the untouched text
            // between: 10 to 20 joined with 100 to 155 gives 10 to 155.
            dirtyFrom_ = std::min(moved(dirtyFrom_), lineFrom);
            dirtyTo_ = std::max(moved(dirtyTo_), to);
        }
    } else {
        // The count stood on these lines: it goes on from their start.
        scanned_ = lineFrom;
        // Dirty text from lineFrom on is reached by the count again, so only the part before it
        // stays dirty.
        if (dirtyFrom_ >= 0) {
            dirtyTo_ = std::min(moved(dirtyTo_), lineFrom);
            if (dirtyFrom_ >= dirtyTo_)
                dirtyFrom_ = dirtyTo_ = -1;
        }
    }
    ++generation_;
}

void ListingFind::rescanDirty()
{
    if (dirtyFrom_ < 0)
        return;
    const long length = memo_->SendScintilla(Sci::SCI_GETLENGTH);
    const long from = std::min(dirtyFrom_, length);
    // One past dirtyTo_, because aboutToChange() also erased hits starting at the line's end.
    // Starts from scanned_ on are left to the ordinary count.
    const long to = std::min({dirtyTo_ + 1, scanned_, length});
    dirtyFrom_ = dirtyTo_ = -1;
    if (from >= to)
        return;
    // A widened range can still hold valid hits; without erasing them the search would enter them
    // twice.
    const auto first = std::lower_bound(hits_.begin(), hits_.end(), from, startsBefore);
    const auto last = std::lower_bound(first, hits_.end(), to, startsBefore);
    const auto at = hits_.erase(first, last);
    // Reads beyond the last allowed start, so that a match beginning just before it is seen whole.
    const long readTo = std::min(length, to + matcher_.maxMatchBytes());
    const auto* p = reinterpret_cast<const char*>(
        memo_->SendScintilla(Sci::SCI_GETRANGEPOINTER, from, readTo - from));
    std::vector<TextHit> found;
    matcher_.findAll(p, readTo - from, to - from, from, found);
    // Inserted where the old hits were, which keeps hits_ sorted for the binary searches.
    hits_.insert(at, found.begin(), found.end());
    ++generation_;
}

// A negative budget runs to the end of the text; 0 stops once the clock shows time spent, in
// practice after one chunk.
void ListingFind::countSlice(qint64 budgetNs)
{
    checkDocument();
    if (matcher_.isEmpty())
        return;
    QElapsedTimer clock;
    clock.start();
    rescanDirty();
    const long length = memo_->SendScintilla(Sci::SCI_GETLENGTH);
    const std::size_t before = hits_.size();
    while (scanned_ < length) {
        const long to = std::min(length, scanned_ + kChunkBytes);
        const long readTo = std::min(length, to + matcher_.maxMatchBytes());
        const auto* p = reinterpret_cast<const char*>(
            memo_->SendScintilla(Sci::SCI_GETRANGEPOINTER, scanned_, readTo - scanned_));
        matcher_.findAll(p, readTo - scanned_, to - scanned_, scanned_, hits_);
        // With a chunk ending at 1048576 and a 5-byte hit at 1048574, the count resumes at
        // 1048579, so hits do not overlap across chunks.
        scanned_ = to;
        // A hit read past the chunk's end: the next chunk starts after it.
        if (hits_.size() > before)
            scanned_ = std::max(scanned_, hits_.back().position + hits_.back().length);
        if (budgetNs >= 0 && clock.nsecsElapsed() > budgetNs)
            break;
    }
    // Includes the dirty search and the unlimited runs of finishCount(), but not the painting
    // below.
    longestSliceMs_ = std::max(longestSliceMs_, static_cast<double>(clock.nsecsElapsed()) / 1e6);
    ++generation_;
    paintVisible();
    if (!isComplete())
        schedule();
    emit changed();
}

void ListingFind::finishCount()
{
    countSlice(-1);
}

// Needs a non-empty query: countSlice() makes no progress without one and the loop would not end.
void ListingFind::countUpTo(long position)
{
    checkDocument();
    rescanDirty();
    while (scanned_ < position && !isComplete())
        countSlice(0);
}

// The selection must match a hit's start and end exactly; a hit at index 4 gives 5.
std::size_t ListingFind::currentHit() const
{
    const long start = memo_->SendScintilla(Sci::SCI_GETSELECTIONSTART);
    const long end = memo_->SendScintilla(Sci::SCI_GETSELECTIONEND);
    if (start == end)
        return 0;
    const auto it = std::lower_bound(hits_.begin(), hits_.end(), start, startsBefore);
    if (it == hits_.end() || it->position != start || it->position + it->length != end)
        return 0;
    return static_cast<std::size_t>(it - hits_.begin()) + 1;
}

ListingFind::Step ListingFind::findNext()
{
    // Starting at the selection's end keeps the selected hit from being found again.
    return findFrom(memo_->SendScintilla(Sci::SCI_GETSELECTIONEND));
}

ListingFind::Step ListingFind::findFrom(long from)
{
    if (matcher_.isEmpty())
        return Step::NotFound;
    checkDocument();
    rescanDirty();
    auto it = std::lower_bound(hits_.begin(), hits_.end(), from, startsBefore);
    // Lines not counted yet may hold it: counted now, a chunk at a time,
    // until one turns up.
    while (it == hits_.end() && !isComplete()) {
        countSlice(0);
        // Looked up afresh, because the slice may have grown hits_ and invalidated the iterator.
        it = std::lower_bound(hits_.begin(), hits_.end(), from, startsBefore);
    }
    if (it != hits_.end()) {
        select(*it);
        return Step::Found;
    }
    // The count is complete here, so an empty list means the text holds no hit.
    if (hits_.empty())
        return Step::NotFound;
    select(hits_.front());
    return Step::Wrapped;
}

ListingFind::Step ListingFind::findPrevious()
{
    if (matcher_.isEmpty())
        return Step::NotFound;
    const long from = memo_->SendScintilla(Sci::SCI_GETSELECTIONSTART);
    // The hits before the selection must be known first, or an earlier one would pass for the
    // nearest.
    countUpTo(from);
    const auto it = std::lower_bound(hits_.begin(), hits_.end(), from, startsBefore);
    if (it != hits_.begin()) {
        select(*(it - 1));
        return Step::Found;
    }
    // Round the start to the last hit of all.
    finishCount();
    if (hits_.empty())
        return Step::NotFound;
    select(hits_.back());
    return Step::Wrapped;
}

void ListingFind::select(const TextHit& hit)
{
    memo_->SendScintilla(Sci::SCI_SETSEL, hit.position, hit.position + hit.length);
    // Clear of the lines the find bar covers.
    const long line = memo_->SendScintilla(Sci::SCI_LINEFROMPOSITION, hit.position);
    const long first = memo_->SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE);
    const long onScreen = memo_->SendScintilla(Sci::SCI_LINESONSCREEN);
    if (coveredLines_ > 0 && onScreen > coveredLines_ && line >= first + onScreen - coveredLines_)
        memo_->SendScintilla(Sci::SCI_SETFIRSTVISIBLELINE, line - onScreen + coveredLines_ + 1);
    paintVisible();
    emit changed();
}

void ListingFind::paintVisible(bool force)
{
    checkDocument();
    const long length = memo_->SendScintilla(Sci::SCI_GETLENGTH);
    long from = 0;
    long to = 0;
    if (!matcher_.isEmpty() && highlighting_) {
        // The lines in sight and a screen above and below, so that a small
        // scroll finds its hits marked already.
        const long first = memo_->SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE);
        const long onScreen = std::max(1L, memo_->SendScintilla(Sci::SCI_LINESONSCREEN));
        const long lines = memo_->SendScintilla(Sci::SCI_GETLINECOUNT);
        from = memo_->SendScintilla(Sci::SCI_POSITIONFROMLINE, std::max(0L, first - onScreen));
        to = memo_->SendScintilla(Sci::SCI_GETLINEENDPOSITION, std::min(lines - 1, first + 2 * onScreen + 1));
    }
    // This runs on each view update, so an unchanged range and generation end it before the
    // indicators are touched.
    if (!force && from == paintedFrom_ && to == paintedTo_ && generation_ == paintedGeneration_)
        return;
    memo_->SendScintilla(Sci::SCI_SETINDICATORCURRENT, static_cast<unsigned long>(kIndicator));
    // The text may have shrunk since the last paint, so the old range is cut to its length.
    const long clearFrom = std::min(paintedFrom_, length);
    const long clearTo = std::min(paintedTo_, length);
    if (clearTo > clearFrom)
        memo_->SendScintilla(Sci::SCI_INDICATORCLEARRANGE, clearFrom, clearTo - clearFrom);
    // With no query or highlighting off, from and to are both 0 and nothing is filled, leaving
    // only the clearing above.
    for (auto it = std::lower_bound(hits_.begin(), hits_.end(), from, startsBefore);
         it != hits_.end() && it->position < to; ++it)
        memo_->SendScintilla(Sci::SCI_INDICATORFILLRANGE, it->position, it->length);
    paintedFrom_ = from;
    paintedTo_ = to;
    paintedGeneration_ = generation_;
}
