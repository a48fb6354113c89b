#include "PrintCommand.h"

#include "CommandMessages.h"
#include "CompareCommand.h"
#include "DisplayName.h"
#include "ErrorText.h"
#include "ExcludePatterns.h"
#include "FormatEncoding.h"
#include "ListingJob.h"
#include "PrintOptions.h"
#include "ProcessIo.h"
#include "ReportText.h"
#include "RootPath.h"
#include "SavedFile.h"
#include "SavedListingFile.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>

namespace cli {

namespace {

int writeAll(StandardStream stream, std::string_view text)
{
    return cli::writeAll(stream, text.data(), text.size());
}

// The text the window's error report shows for a message: a final "." added
// when the last character's code is above that of "." ("。" included).
std::string withReportStop(std::string message)
{
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        message.push_back('.');
    return message;
}

// The message of a failed save; a path too long for the system, which the
// window's dialog never hands over, is named like any file that cannot be
// created.
std::string saveMessage(const savefile::SavedFile& file, const std::string& path)
{
    if (file.result().status == savefile::SaveStatus::PathTooLong)
        return withReportStop(savefile::creationFailure(path, platform::errorText(ENAMETOOLONG)).message);
    std::string message = file.result().message;
    // `-o /dev/stdout` into a pipe: say where the listing goes instead.
    if (bool pipe = false; isStandardOutputStream(path, pipe))
        message += pipe ? "。これは標準出力のパイプです。パイプへは -o を付けずに書き込んでください"
                        : "。これは標準出力です。標準出力へは -o を付けずに書き込んでください";
    return withReportStop(message);
}

void writeError(std::string_view text)
{
    std::string line = "ramulet: ";
    line.append(text);
    line.push_back('\n');
    (void)writeAll(StandardStream::Error, line);
}

// How long a stop from outside waits for the walk to end and for standard
// output to take what is in flight and the format's end, so that the output
// is whole. A reader that stopped reading, or a folder read that never
// returns on the walk's own thread, cannot hold the process longer; a
// second stop ends it at once.
constexpr std::chrono::seconds kStopFinish{2};

// Where the lines go: standard output as they are, or the saved format.
class Destination {
public:
    explicit Destination(savefile::SavedFile* file) : file_(file) {}

    // False once writing has failed; the failure is kept.
    bool write(std::string_view utf8)
    {
        if (error_ != 0)
            return false;
        if (file_) {
            if (!file_->append(utf8)) {
                error_ = -1;
                return false;
            }
            return true;
        }
        if (!finishing_) {
            std::size_t done = 0;
            error_ = writeAll(StandardStream::Output, utf8.data(), utf8.size(), &done);
            if (error_ != EINTR || !stoppedFromOutside())
                return error_ == 0;
            // The stop came while the reader was slow: the rest of this
            // batch still goes out, so that no line is cut.
            error_ = 0;
            finish();
            utf8.remove_prefix(done);
        }
        error_ = writeAllBefore(StandardStream::Output, utf8.data(), utf8.size(), deadline_);
        return error_ == 0;
    }

    // A stop from outside came: from now on the writes wait for the reader
    // until the stop's deadline only.
    void finish()
    {
        if (finishing_)
            return;
        finishing_ = true;
        deadline_ = std::chrono::steady_clock::now() + kStopFinish;
    }
    bool finishing() const { return finishing_; }
    bool pastDeadline() const { return finishing_ && std::chrono::steady_clock::now() >= deadline_; }

    bool failed() const { return error_ != 0; }
    bool readerGone() const { return !file_ && error_ == EPIPE; }
    int error() const { return error_; }

private:
    savefile::SavedFile* file_;
    int error_ = 0;
    bool finishing_ = false;
    std::chrono::steady_clock::time_point deadline_{};
};

// The job as a shell command wants it: batches large enough that writing
// them costs few system calls, few of them in flight (the memory stays
// small however large the tree), and the lines before a read that hangs
// handed over soon enough that a user reads them as shown at once.
listing::ListingJob::Tuning commandLineTuning()
{
    listing::ListingJob::Tuning tuning;
    tuning.batchBytes = 128 * 1024;
    tuning.maxBatches = 8;
    tuning.maxDelay = std::chrono::milliseconds(50);
    tuning.handOverDelay = std::chrono::milliseconds(20);
    return tuning;
}

// How often the waiting main thread looks at the stop flag a signal sets.
// No longer than the hand-over delay, so that a batch parked before a folder
// read never needs a wake-up of its own to be taken when due.
constexpr std::chrono::milliseconds kStopCheck{20};

std::string shown(const std::string& path)
{
    std::string out;
    listing::appendDisplayName(out, path);
    return out;
}

listing::ListingFormat listingFormatOf(OutputFormat format)
{
    switch (format) {
    case OutputFormat::Markdown:
        return listing::ListingFormat::Markdown;
    case OutputFormat::Csv:
        return listing::ListingFormat::Csv;
    case OutputFormat::Json:
        return listing::ListingFormat::Json;
    case OutputFormat::Html:
        return listing::ListingFormat::Html;
    default:
        return listing::ListingFormat::Lines;
    }
}

} // namespace

int runPrint(const std::vector<std::string>& args)
{
    const ParseResult parsed = parsePrintArguments(args);
    if (!parsed.error.empty()) {
        writeError(parsed.error);
        writeError("使い方は ramulet --print --help で表示されます");
        return kExitFailure;
    }
    const PrintOptions& options = parsed.options;
    installStopHandlers();
    if (options.action != PrintOptions::Action::List) {
        const std::string text = options.action == PrintOptions::Action::Help ? helpText() : versionText();
        const int error = writeAll(StandardStream::Output, text);
        return error == 0 || error == EPIPE ? kExitOk : kExitFailure;
    }

    if (options.compare)
        return runCompare(options);

    // --- Read back: --from ---
    std::shared_ptr<listing::SavedListing> saved;
    listing::ListingOptions listed = options.listing;
    if (options.from) {
        std::string message;
        saved = openSavedListing(*options.from, message);
        if (!saved) {
            writeError(message);
            return kExitFailure;
        }
        if (const std::string why = listing::fitToSavedListing(saved->root(), listed); !why.empty()) {
            writeError(shown(*options.from) + ": " + why);
            return kExitFailure;
        }
    }
    // --- end of read back ---
    const ListingRoot where = saved ? ListingRoot{saved->root().folder.name} : listingRoot(options.folder);
    const std::string& root = where.shown;
    const std::string rootShown = shown(root);
    // A deleted folder is one that is not there: the system reads nothing of
    // it (getdents gives ENOENT) and an empty listing would pass for one.
    if (const int error = saved ? 0
            : where.deleted     ? ENOENT
                                : rootFolderError(where.openBy.empty() ? root : where.openBy)) {
        writeError(rootShown + ": " + platform::errorText(error));
        return kExitFailure;
    }

    const OutputFormat format = options.format != OutputFormat::Default ? options.format
        : options.output                                               ? OutputFormat::Saved
                                                                       : OutputFormat::Text;
    const listing::ListingFormat listingFormat = listingFormatOf(format);
    std::optional<savefile::SavedFile> file;
    if (options.output) {
        file.emplace(*options.output, format == OutputFormat::Saved ? savefile::FileEncoding::SavedFormat
                                                                    : savefile::encodingOf(listingFormat));
        if (!file->ok()) {
            writeError(saveMessage(*file, *options.output));
            return kExitFailure;
        }
    }
    Destination destination(file ? &*file : nullptr);
    listing::ListingRequest request{root, listed, listingFormat};
    request.rootOpenPath = where.openBy;
    request.savedListing = saved;

    // A named temporary file of -o may lie inside the tree; it is not part
    // of what is listed.
    if (const std::string name = file ? file->temporaryFileName() : std::string(); !name.empty())
        request.options.excludes.push_back(listing::escapedForGlob(name));

    std::uint64_t skipped = 0;
    std::optional<listing::ListingFailure> failure;
    {
        std::unique_ptr<listing::ListingJob> job;
        try {
            job = std::make_unique<listing::ListingJob>(std::move(request), commandLineTuning());
        } catch (const std::system_error& e) {
            file.reset(); // the file keeps its old content
            writeError(rootShown + ": " + platform::errorText(e.code().value()));
            return kExitFailure;
        }
        listing::Batch batch;
        bool stopping = false;
        while (!destination.failed()) {
            // Seen here, or first by a write it interrupted (which then
            // finished that write): either way the walk is cancelled here.
            if (stopRequested.load(std::memory_order_relaxed) && !stopping) {
                stopping = true;
                // A file of -o is dropped on a stop; standard output gets
                // the lines in flight and the format's end (JSON closed, the
                // page's data ended), then the signal ends the process.
                if (file || !stoppedFromOutside())
                    break;
                job->cancel();
                destination.finish();
            }
            if (destination.finishing() && (destination.pastDeadline() || stopInsisted()))
                break;
            if (!job->waitForBatch(batch, kStopCheck)) {
                if (job->done())
                    break;
                continue;
            }
            if (!batch.text.empty() && !destination.write(batch.text))
                break; // nothing more can go out
            for (const listing::SkippedRecord& folder : batch.skipped) {
                ++skipped;
                writeError(folder.path + ": " + listing::skipReasonText(folder.reason, folder.error));
            }
        }
        if (job->failed())
            failure = job->failure();
    }

    if (failure && !stoppedFromOutside()) {
        // An unreadable root is a failed listing, not an empty one: no -o
        // file replaces the old one; standard output got the format's own
        // account of it. Status 1, as find gives for a root it cannot read.
        file.reset(); // the file keeps its old content
        writeError(rootShown + ": " + listing::failureText(*failure));
        return failure->kind == listing::ListingFailure::Kind::RootUnreadable ? kExitSomeFoldersUnread
                                                                               : kExitFailure;
    }
    if (stoppedFromOutside()) {
        file.reset(); // the file keeps its old content
        endByStop();
    }
    if (destination.readerGone())
        return kExitOk; // the reader stopped reading on purpose (`| head`)
    if (destination.failed()) {
        if (file)
            writeError(saveMessage(*file, *options.output));
        else
            writeError("標準出力への書き込みエラー: " + platform::errorText(destination.error()));
        return kExitFailure;
    }
    if (file && file->commit().status != savefile::SaveStatus::Saved) {
        writeError(saveMessage(*file, *options.output));
        return kExitFailure;
    }
    return skipped > 0 ? kExitSomeFoldersUnread : kExitOk;
}

void reportError(std::string_view text)
{
    writeError(text);
}

std::string saveFailureMessage(const savefile::SavedFile& file, const std::string& path)
{
    return saveMessage(file, path);
}

} // namespace cli
