#pragma once
// Feeds one listing at a time into an editor on the UI thread: a short
// timer takes the batches the walk has ready and appends them, joined, to
// the end of the editor, within a time budget per tick so that the window
// keeps answering while a large tree is listed.

#include "ListingJob.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <atomic>
#include <memory>
#include <string>

class QsciScintilla;

class ListingFeed : public QObject {
    Q_OBJECT
public:
    struct Tuning {
        int tickMs = 16;
        // Work per tick; what does not fit waits for the next tick. Each
        // tick takes at least one batch, so 0 means one batch per tick.
        int budgetMs = 12;
        ListingJob::Tuning job;
    };

    explicit ListingFeed(QsciScintilla* editor, QObject* parent = nullptr);
    ListingFeed(QsciScintilla* editor, Tuning tuning, QObject* parent = nullptr);
    // Stops a running walk and waits for its thread (promptly: the walk
    // checks for the stop before every entry).
    ~ListingFeed() override;

    // Appends the listing's first line (the root as given, no indent) as a
    // batch of its own.
    void appendRootLine(const QString& root);

    // Stops and discards the walk still running, so that none of its
    // remaining lines reach the editor, then starts a walk of root. Throws
    // std::system_error when no thread can be created; no walk runs then.
    void start(const QString& root, const std::string& indentUnit, bool foldersOnly);
    // The same for a request made in full (root in native bytes).
    void start(ListingRequest request);
    // Stops the running walk and waits for its thread; lines not yet in the
    // editor are dropped and finished() is not emitted.
    void stop();
    bool isRunning() const { return job_ != nullptr; }

    // The "strip extensions" option, read by the walk for every file line.
    // It outlives any walk that reads it (each walk holds a share of it).
    bool stripExtensions() const { return strip_->load(std::memory_order_relaxed); }

public slots:
    void setStripExtensions(bool on) { strip_->store(on, std::memory_order_relaxed); }

signals:
    // The running walk has ended and its last line is in the editor.
    void finished();

private:
    void tick();
    void endJob();

    QPointer<QsciScintilla> editor_;
    const Tuning tuning_;
    const std::shared_ptr<std::atomic<bool>> strip_;
    std::unique_ptr<ListingJob> job_;
    QTimer timer_;
    std::string joined_;
    // Bytes the editor takes per millisecond, learnt from earlier ticks, to
    // size each tick's append to the budget before making it. The first
    // guess is modest: the first appends also lay out the first screen.
    double bytesPerMs_ = 32 * 1024;
};
