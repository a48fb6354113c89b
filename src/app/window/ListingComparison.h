#pragma once
// ファイル > 比較…: a saved JSON listing compared with its folder as it is
// now (ListingCompare.h), on a thread of its own: the folder is listed into
// a temporary file, then both are merged a folder at a time. The window
// takes the text as it comes (the command line's text form: "+ path", "-
// path", "~ path", the closing totals) on a timer, and the counts so far.

#include "ListingCompare.h"
#include "RealNames.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class ListingComparison : public QObject {
    Q_OBJECT
public:
    enum class State { Idle, Running, Finished, Failed, Cancelled };

    explicit ListingComparison(QObject* parent = nullptr);
    // Stops the comparison and waits for its thread.
    ~ListingComparison() override;

    // Compares old (opened and checked) with its root as it is now, listed
    // with the options old records, or with fallback for a listing that
    // records none. A comparison under way is stopped first. Throws
    // std::system_error when the thread cannot be made.
    void start(std::shared_ptr<listing::SavedListing> old, const listing::ListingOptions& fallback);
    void cancel();

    State state() const { return state_; }
    bool isRunning() const { return state_ == State::Running; }
    // The text written since the last call (UTF-8); paths, where given, gets
    // for its lines that name a change the entry's whole path (its lines
    // counted from the text's first).
    std::string takeText(listing::RealNames* paths = nullptr, long* lines = nullptr);
    // What has been counted so far (entries, as the closing line counts).
    listing::CompareTotals totals() const;
    // Failed: why. Otherwise the folders whose contents were not compared,
    // one a line (empty: none).
    const QString& message() const { return message_; }

    // What the comparison's thread and the window share.
    struct Shared;

signals:
    // New text or counts to take, while it runs.
    void progressed();
    void ended();

private:
    void poll();
    void stopThread();

    std::shared_ptr<Shared> shared_;
    std::thread thread_;
    QTimer timer_;
    State state_ = State::Idle;
    QString message_;
};
