#pragma once
// Writes a listing of a folder in one of the engine's formats to a file the
// user chose, from the window: a listing job of its own walks the folder and
// its batches go through the save core on the UI thread, a few at a time on
// a short timer, so that the window keeps answering however large the tree.
// The file is put in place only once the walk has ended; a cancel or a
// failure leaves whatever was there before as it was.

#include "JobPoller.h"
#include "ListingJob.h"
#include "SavedFile.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class QWidget;

// The file types the export dialog offers, in its order, and the format and
// extension of each.
struct ExportType {
    QString filter; // "CSV (*.csv)"
    QString suffix; // "csv"
    listing::ListingFormat format;
};
const QList<ExportType>& exportTypes();
// Qt's own save dialog with the export types, placed as the save dialog is.
// path offers the last choice and receives the new one; format receives the
// chosen type's format. False when the user cancels.
bool chooseExportFile(QWidget* parent, QString& path, listing::ListingFormat& format);

class ListingExport : public QObject {
    Q_OBJECT
public:
    using State = JobPoller::State;

    explicit ListingExport(QObject* parent = nullptr);
    // A running export is cancelled: the file stays as it was.
    ~ListingExport() override;

    // Starts writing request's listing to path (used unchanged). Returns
    // false with message() set when the file cannot be written or the walk
    // cannot start; nothing is left running then.
    bool start(listing::ListingRequest request, const QString& path);
    // Stops the walk and drops what was written: the file is left as before.
    void cancel();
    bool isRunning() const { return poller_.isRunning(); }

    State state() const { return poller_.state(); }
    const QString& path() const { return path_; }
    // Entries written below the root so far (folders and files).
    std::uint64_t entries() const { return entries_; }
    // Why the export failed, in the program's words.
    const QString& message() const { return message_; }

signals:
    // More entries were written.
    void progressed();
    // The export ended: finished, failed or cancelled (state() says which).
    void ended();

private:
    JobPoller::Taker taker();
    // Fails before a job runs: nothing is emitted.
    void refuse(const QString& message);
    void jobEnded();

    JobPoller poller_;
    std::unique_ptr<savefile::SavedFile> file_;
    QString path_;
    QString message_;
    std::uint64_t entries_ = 0;
};
