#pragma once
// Feeds one listing at a time into an editor on the UI thread: a short
// timer takes the batches the walk has ready and appends them, joined, to
// the end of the editor, within a time budget per tick so that the window
// keeps answering while a large tree is listed.

#include "EditorAppend.h"
#include "JobPoller.h"
#include "ListedNames.h"
#include "ListingJob.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class QsciScintilla;

class ListingFeed : public QObject {
    Q_OBJECT
public:
    struct Tuning {
        // Three quarters of each tick for the text box keeps up with the
        // walk on the benchmark tree; ticks this short keep the window's
        // longest pause (one tick's append plus a repaint) within bench/fill's
        // stall target (docs/benchmarks.md).
        int tickMs = 11;
        // Work per tick; what does not fit waits for the next tick. Each
        // tick takes at least one batch, so 0 means one batch per tick.
        int budgetMs = 8;
        // After cancel(), how long a walk that holds lines is given to
        // return before its held lines are given up (cancelNow()): a walk
        // inside a read that hangs on its own thread (a mount that stopped
        // answering) cannot return until the read does.
        int stopGraceMs = 500;
        listing::ListingJob::Tuning job;
    };

    // How the latest listing stands.
    using State = JobPoller::State;

    explicit ListingFeed(QsciScintilla* editor, QObject* parent = nullptr);
    ListingFeed(QsciScintilla* editor, Tuning tuning, QObject* parent = nullptr);
    // Stops a running walk and waits for its thread (promptly: the walk
    // checks for the stop before every entry).
    ~ListingFeed() override;

    // The folders not entered that a listing keeps for the user to look at
    // (the first ones, from the batches the feed takes); the count goes on.
    static constexpr std::size_t kSkippedKept = 1000;

    // Starts a listing: stops and discards the walk still running, empties
    // the editor and starts the job, whose output (the root line first, at
    // once) goes into the editor. Throws std::system_error when no thread
    // can be created; the editor then holds the root line alone and no walk
    // runs.
    void begin(const listing::ListingRequest& request);

    // Text that is no listing's (a comparison's) into the box as a
    // listing's lines go: clearText() starts a fresh, unedited document
    // without undo history; appendText() adds at the end, outside the undo
    // history, the document grown ahead, the caret and view left where
    // they are. For when no listing runs (cancel it first).
    void clearText();
    void appendText(std::string_view utf8);

    // begin() without emptying the editor, for tests that look at what a
    // walk still running leaves: stops and discards it, and starts
    // request's job, its output appended to what the editor holds.
    void start(const listing::ListingRequest& request);

    // Stops the running walk and waits for its thread; lines not yet in the
    // editor are dropped and finished() is not emitted.
    void stop();

    // Where the listing's real names go with its lines (the window's
    // LinePaths reads them); none by default.
    void setListedNames(ListedNames* names) { names_ = names; }
    // Stops the running walk at the user's word: the lines it has ready go
    // into the editor first, the state becomes Cancelled and cancelled() is
    // emitted. Does nothing when no walk runs. A listing whose lines wait
    // for their subtree (folder totals, include patterns) hands on what
    // waits, as the command line's does on a stop: the walk stops at once,
    // the held lines go in tick by tick within the budget (the open folders'
    // totals marked as lower bounds) and the listing ends Cancelled once the
    // last is in. isRunning() until then; a second cancel() changes nothing.
    // A walk that has not returned within Tuning::stopGraceMs (a read that
    // hangs on its own thread) is left as cancelNow() leaves it.
    void cancel();
    // As cancel(), but now: what the walk still holds is dropped (the text
    // box is about to be given to something else).
    void cancelNow();
    bool isRunning() const { return poller_.isRunning(); }

    State state() const { return poller_.state(); }
    // The walk's counts: live while it runs, then those it ended with.
    listing::ListingProgress progress() const { return poller_.progress(); }
    // The folders the walk listed but did not enter, the first kSkippedKept
    // of those in the batches taken so far.
    const std::vector<listing::SkippedRecord>& skippedFolders() const { return skipped_; }
    // Why the walk failed (State::Failed).
    const listing::ListingFailure& failure() const { return poller_.failure(); }
    // Lines below the root that reached the editor in this listing.
    std::uint64_t linesShown() const { return linesShown_; }
    // Time since the listing started, frozen when it ended.
    qint64 elapsedMs() const { return poller_.elapsedMs(); }

public slots:
    // "拡張子を除く" changed: the running walk applies it from its next file
    // line (a new listing takes it from its request).
    void setStripExtensions(bool on);

signals:
    // The running walk has ended, by itself or by a failure (state() says
    // which), and its last line is in the editor.
    void finished();
    // cancel() has stopped the walk.
    void cancelled();

private:
    // The poller's taker: each look's batches are joined into one append.
    JobPoller::Taker taker();
    // What one tick's append may hold, sized to the budget.
    std::size_t allowance() const;
    void join(listing::Batch& batch);
    void appendJoined();
    void jobEnded();
    // lines: how many utf8 holds; names: the real names of its lines that
    // differ, each with the line in utf8 its records count from.
    struct LinesNames {
        long firstLine;
        listing::RealNames names;
    };
    void appendLines(std::string_view utf8, long lines, std::vector<LinesNames>& names);
    void freeJoined();
    // The output of a job whose thread could not be made.
    void appendNotStarted();
    // Keeps the batch's reports (up to kSkippedKept).
    void keepSkipped(std::vector<listing::SkippedRecord>& reports);

    QPointer<QsciScintilla> editor_;
    EditorAppend append_;
    const Tuning tuning_;
    JobPoller poller_;
    std::string joined_;
    long joinedLines_ = 0;
    std::vector<LinesNames> joinedNames_;
    listing::Batch notStarted_;
    // The root line has not reached the editor yet.
    bool rootLineAhead_ = false;
    std::vector<listing::SkippedRecord> skipped_;
    QElapsedTimer joinClock_;
    QPointer<ListedNames> names_;
    // Bytes the editor takes per millisecond, learnt from earlier ticks, to
    // size each tick's append to the budget before making it. The first
    // guess is modest: the first appends also lay out the first screen.
    double bytesPerMs_ = 32 * 1024;

    std::uint64_t linesShown_ = 0;
    // cancel() has stopped a walk that hands on what it holds.
    bool handingOn_ = false;
    // Counts the listings started, so that a grace timer knows its own.
    std::uint64_t listingNumber_ = 0;
    // The caret follows the end of the listing until the user moves it or
    // types; from then on it stays where the user put it. followedTo_ is
    // where the last append left it.
    bool following_ = true;
    long followedTo_ = -1;
};
