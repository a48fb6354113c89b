#pragma once
// The status line under the text box: what the listing is doing, the
// options it started with where they are not the defaults, the link to the
// folders it did not enter, the note of the last save, and at its right end
// the caret line's path. It takes 20 pixels of the text box's designed
// height and no focus; where it is too narrow its parts give way as
// fitText says, and the tooltip holds the whole text.

#include "ListingOptions.h"

#include <QLabel>
#include <QString>
#include <QTimer>

#include <cstdint>

class ListingFeed;

class StatusLine : public QLabel {
    Q_OBJECT

public:
    // What the last save or export did, shown beside the listing's state
    // until the next listing or save.
    struct SaveNote {
        enum class Kind {
            None,
            Saved,
            SavedDuringListing,
            Failed,
            Exporting,
            Exported,
            ExportFailed,
            ExportCancelled,
            // An option changed over edited text: F5 applies it.
            RelistToApply,
            // 比較…: reason holds the counts so far, then the totals.
            Comparing,
            Compared,
            CompareCancelled,
            CompareFailed,
        } kind = Kind::None;
        QString path;
        qint64 lines = 0; // entries, while exporting
        QString reason;   // why an export failed
        // The note with path shown as shownPath.
        QString text(const QString& shownPath) const;
    };

    // feed is the listing the line tells of; it outlives the line.
    StatusLine(const ListingFeed* feed, QWidget* parent);

    // A listing with options is about to start: the save's note goes and
    // the options part becomes theirs.
    void listingStarting(const listing::ListingOptions& options);
    // It runs: its counts are refreshed four times a second until it ends.
    void listingStarted();
    // It could not start: the state part says why.
    void listingNotStarted(const QString& reason);

    void setSaveNote(const SaveNote& note);
    const SaveNote& saveNote() const { return saveNote_; }
    // The entries an export has written, while its note says it runs.
    void exportProgressed(std::uint64_t entries);

    // The caret line's path at the right end (none: empty); a path read
    // from edited text says so after it.
    void setPath(const QString& path, bool fromEditedText);
    // The path as shown: shortened in the middle where the line is narrow.
    QString shownPath() const;

    // The whole text (without its link markup), as the tooltip holds it.
    const QString& wholeText() const { return wholeText_; }

signals:
    // The link to the folders not entered was clicked.
    void skippedFoldersClicked();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The parts again from the listing, the save's note and the start's
    // failure.
    void refresh();
    // What the line shows at its width: the caret line's path takes the
    // right end; a save's path is shortened in the middle, and where that
    // would cut into its file name the options part, then the link, give
    // way to the note.
    void fitText();

    const ListingFeed* feed_;
    QLabel* path_ = nullptr;
    QString pathText_;
    bool pathFromEditedText_ = false;
    // Refreshes the counts while a walk runs.
    QTimer timer_;
    SaveNote saveNote_;
    // The options the current listing was started with, as the line names
    // them.
    QString listingOptions_;
    // Why the latest listing could not start, if it could not.
    QString startFailure_;
    // The line's parts: the listing's state, its options where they are
    // not the defaults, and the link to the folders it did not enter.
    QString state_;
    QString options_;
    QString skipped_;
    QString wholeText_;
    QString shownText_;
};
