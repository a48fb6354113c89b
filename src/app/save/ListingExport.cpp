/*
 * Lets the user choose a file and a format, then writes a listing there while the window stays
 * usable. start() opens the file and hands a listing job to poller_, which drives the export
 * through the callbacks from taker(): batches are appended to file_, progress is counted, and the
 * file is committed at the end. Whatever the outcome, jobEnded() releases file_ and sends ended().
 * message_ carries the reason of a failure, and the first one set is kept.
 */
#include "ListingExport.h"

#include "ErrorText.h"
#include "ExcludePatterns.h"
#include "FormatEncoding.h"
#include "NativePath.h"
#include "ReportText.h"
#include "SaveDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <string>
#include <system_error>

namespace {

// Short ticks with a budget well inside them: the window stays responsive
// while the file grows.
constexpr int kTickMs = 10;
// In nanoseconds: 6 ms of each 10 ms tick.
constexpr qint64 kBudgetNs = 6'000'000;

} // namespace

// The order matters: chooseExportFile() uses a filter's index as the type's index, and falls back
// on the first type.
const QList<ExportType>& exportTypes()
{
    static const QList<ExportType> types{
        {QStringLiteral("テキスト (UTF-8) (*.txt)"), QStringLiteral("txt"), listing::ListingFormat::Lines},
        {QStringLiteral("Markdown (*.md)"), QStringLiteral("md"), listing::ListingFormat::Markdown},
        {QStringLiteral("CSV (*.csv)"), QStringLiteral("csv"), listing::ListingFormat::Csv},
        {QStringLiteral("JSON (*.json)"), QStringLiteral("json"), listing::ListingFormat::Json},
        {QStringLiteral("HTML (*.html)"), QStringLiteral("html"), listing::ListingFormat::Html},
    };
    return types;
}

// format comes in as the type to offer and goes out as the one chosen; it stays untouched when the
// dialog is cancelled.
bool chooseExportFile(QWidget* parent, QString& path, listing::ListingFormat& format)
{
    // Qt's own dialog, as for 保存…: only it can be placed on every desktop.
    QFileDialog dialog(parent, QStringLiteral("エクスポート"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOptions(QFileDialog::DontUseNativeDialog);
    QStringList filters;
    for (const ExportType& type : exportTypes())
        filters << type.filter;
    dialog.setNameFilters(filters);
    int chosenType = 0;
    for (int i = 0; i < exportTypes().size(); ++i)
        if (exportTypes()[i].format == format)
            chosenType = i;
    dialog.selectNameFilter(filters[chosenType]);
    dialog.setDefaultSuffix(exportTypes()[chosenType].suffix);
    // The default suffix follows the type list; otherwise a bare name would get the extension of
    // the type offered at first.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, filters](const QString& filter) {
        const qsizetype i = filters.indexOf(filter);
        if (i >= 0)
            dialog.setDefaultSuffix(exportTypes()[i].suffix);
    });
    if (!path.isEmpty())
        dialog.selectFile(path);
    if (!runSaveFileDialog(dialog, parent, path))
        return false;
    const qsizetype typeIndex = filters.indexOf(dialog.selectedNameFilter());
    format = exportTypes()[typeIndex < 0 ? 0 : typeIndex].format;
    // The type list left at the type offered: a name typed with one of the
    // types' extensions says which type is meant.
    if (typeIndex == chosenType) {
        // With text offered and left selected, "list.csv" is saved as CSV. Had the user picked
        // JSON, the same name would hold JSON, as the explicit choice wins.
        const QString suffix = QFileInfo(path).suffix();
        for (const ExportType& type : exportTypes())
            if (suffix.compare(type.suffix, Qt::CaseInsensitive) == 0)
                format = type.format;
    }
    return true;
}

// taker() runs while the members are still being initialised. That works because its lambdas only
// capture this and read the members when they are called.
ListingExport::ListingExport(QObject* parent)
    : QObject(parent),
      poller_(kTickMs, kBudgetNs, taker())
{
    connect(&poller_, &JobPoller::ended, this, &ListingExport::jobEnded);
}

// The poller stops first, since its callbacks use file_.
ListingExport::~ListingExport()
{
    poller_.stop();
    file_.reset();
}

JobPoller::Taker ListingExport::taker()
{
    JobPoller::Taker t;
    t.take = [this](listing::Batch& batch) {
        if (file_->append(batch.text))
            return true;
        // Set before false is returned, so that jobEnded() finds a message and keeps this one, not
        // the job's general failure text.
        message_ = QString::fromStdString(file_->result().message);
        return false;
    };
    t.taken = [this] {
        const listing::ListingProgress progress = poller_.progress();
        // progressed() is sent only when the total has changed, not for every call.
        if (progress.folders + progress.files != entries_) {
            entries_ = progress.folders + progress.files;
            emit progressed();
        }
    };
    // The target is replaced only here, so a commit that fails turns a fully written listing into
    // a failed export.
    t.complete = [this] {
        const savefile::SaveResult& result = file_->commit();
        if (result.status == savefile::SaveStatus::Saved)
            return true;
        message_ = QString::fromStdString(result.message);
        return false;
    };
    return t;
}

bool ListingExport::start(listing::ListingRequest request, const QString& path)
{
    // An export still running is ended before path_, message_ and entries_ are set for the new
    // one.
    cancel();
    path_ = path;
    message_.clear();
    entries_ = 0;
    poller_.reset();
    // Opened before the job is made, because its temporary name must be in the excludes before
    // request is moved away. It stays local until the job exists, so a failure on the way drops it
    // uncommitted.
    auto file = std::make_unique<savefile::SavedFile>(nativePathString(path), savefile::encodingOf(request.format));
    if (!file->ok()) {
        refuse(QString::fromStdString(file->result().message));
        return false;
    }
    // The temporary file next to the target may lie inside the tree: it is
    // not part of what is listed.
    if (const std::string name = file->temporaryFileName(); !name.empty())
        request.options.excludes.push_back(listing::escapedForGlob(name));
    std::unique_ptr<listing::ListingJob> job;
    try {
        // A thread that cannot be created is reported as a std::system_error.
        job = std::make_unique<listing::ListingJob>(std::move(request));
    } catch (const std::system_error& e) {
        refuse(QStringLiteral("スレッド作成エラー: %1").arg(QString::fromStdString(platform::errorText(e.code().value()))));
        return false;
    }
    // Must come before the poller starts: the callbacks use file_ without checking it.
    file_ = std::move(file);
    poller_.start(std::move(job));
    return true;
}

void ListingExport::cancel()
{
    if (poller_.isRunning())
        poller_.finish(State::Cancelled);
}

// For an export that never got going: the message is set before the state turns Failed, so that it
// is there for whoever reacts to the end.
void ListingExport::refuse(const QString& message)
{
    message_ = message;
    poller_.finish(State::Failed);
}

void ListingExport::jobEnded()
{
    // Without a commit the save core removes its temporary file and the
    // target keeps its old bytes.
    file_.reset();
    // Only a failure without a message of its own, so one of the job and not of the file, gets its
    // text from the poller.
    if (state() == State::Failed && message_.isEmpty())
        message_ = QString::fromStdString(listing::failureText(poller_.failure()));
    emit ended();
}
