#include "ListingExport.h"

#include "ErrorText.h"
#include "ExcludePatterns.h"
#include "ListingStatus.h"
#include "NativePath.h"
#include "SaveDialog.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>

#include <string>
#include <system_error>

namespace {

// Short ticks with a budget well inside them: the window stays responsive
// while the file grows.
constexpr int kTickMs = 10;
constexpr qint64 kBudgetNs = 6'000'000;

// The temporary file's own name, as an exclude pattern that matches it alone.
std::string excludeForFile(const std::string& path)
{
    const std::size_t slash = path.find_last_of(QDir::separator() == QLatin1Char('\\') ? "\\/" : "/");
    const std::string_view name = slash == std::string::npos ? std::string_view(path)
                                                             : std::string_view(path).substr(slash + 1);
    return listing::escapedForGlob(name);
}

} // namespace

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

savefile::FileEncoding exportEncoding(listing::ListingFormat format)
{
    return format == listing::ListingFormat::Csv ? savefile::FileEncoding::Utf8WithBom
                                                 : savefile::FileEncoding::Utf8;
}

bool chooseExportFile(QWidget* parent, QString& path, listing::ListingFormat& format)
{
    // Qt's own dialog, as for 保存…: only it can be placed on every desktop.
    QFileDialog dialog(parent);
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
    return true;
}

ListingExport::ListingExport(QObject* parent) : QObject(parent)
{
    timer_.setInterval(kTickMs);
    connect(&timer_, &QTimer::timeout, this, &ListingExport::tick);
}

ListingExport::~ListingExport()
{
    timer_.stop();
    job_.reset();
    file_.reset();
}

bool ListingExport::start(listing::ListingRequest request, const QString& path)
{
    cancel();
    path_ = path;
    message_.clear();
    entries_ = 0;
    state_ = State::Idle;
    auto file = std::make_unique<savefile::SavedFile>(nativePathString(path), exportEncoding(request.format));
    if (!file->ok()) {
        fail(QString::fromStdString(file->result().message));
        return false;
    }
    // The temporary file next to the target may lie inside the tree: it is
    // not part of what is listed.
    if (!file->temporaryPath().empty())
        request.options.excludes.push_back(excludeForFile(file->temporaryPath()));
    try {
        job_ = std::make_unique<listing::ListingJob>(std::move(request));
    } catch (const std::system_error& e) {
        fail(QStringLiteral("スレッド作成エラー: %1").arg(QString::fromStdString(platform::errorText(e.code().value()))));
        return false;
    }
    file_ = std::move(file);
    state_ = State::Running;
    timer_.start();
    return true;
}

void ListingExport::cancel()
{
    if (!job_)
        return;
    finish(State::Cancelled);
}

void ListingExport::fail(const QString& message)
{
    message_ = message;
    finish(State::Failed);
}

void ListingExport::finish(State state)
{
    timer_.stop();
    // Without a commit the save core removes its temporary file and the
    // target keeps its old bytes.
    job_.reset();
    file_.reset();
    const bool wasRunning = state_ == State::Running;
    state_ = state;
    if (wasRunning)
        emit ended();
}

void ListingExport::tick()
{
    if (!job_)
        return;
    QElapsedTimer clock;
    clock.start();
    std::string batch;
    bool took = false;
    while (clock.nsecsElapsed() < kBudgetNs && job_->takeBatch(batch)) {
        took = true;
        if (!file_->append(batch))
            return fail(QString::fromStdString(file_->result().message));
    }
    const listing::ListingProgress progress = job_->progress();
    if (took && progress.folders + progress.files != entries_) {
        entries_ = progress.folders + progress.files;
        emit progressed();
    }
    if (!job_->done())
        return;
    if (job_->failed())
        return fail(status::failureReason(job_->failure()));
    const savefile::SaveResult& result = file_->commit();
    if (result.status != savefile::SaveStatus::Saved)
        return fail(QString::fromStdString(result.message));
    finish(State::Finished);
}
