#include "PrintCommand.h"

#include "DisplayName.h"
#include "ExcludePatterns.h"
#include "ErrorText.h"
#include "ListingJob.h"
#include "PrintOptions.h"
#include "ProcessIo.h"
#include "RootPath.h"
#include "SavedFile.h"
#include "SkipReasonText.h"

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
        error_ = writeAll(StandardStream::Output, utf8);
        return error_ == 0;
    }

    bool failed() const { return error_ != 0; }
    bool readerGone() const { return !file_ && error_ == EPIPE; }
    int error() const { return error_; }

private:
    savefile::SavedFile* file_;
    int error_ = 0;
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

std::string failureText(const listing::ListingFailure& failure)
{
    switch (failure.kind) {
    case listing::ListingFailure::Kind::OutOfMemory:
        return platform::errorText(ENOMEM);
    case listing::ListingFailure::Kind::System:
        return platform::errorText(failure.error);
    case listing::ListingFailure::Kind::Other:
        break;
    }
    return failure.text;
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

// A spreadsheet opened on a CSV file takes it for UTF-8 only with a BOM;
// the other formats are UTF-8 as they are.
savefile::FileEncoding encodingOf(OutputFormat format)
{
    switch (format) {
    case OutputFormat::Default:
    case OutputFormat::Saved:
        return savefile::FileEncoding::SavedFormat;
    case OutputFormat::Csv:
        return savefile::FileEncoding::Utf8WithBom;
    default:
        return savefile::FileEncoding::Utf8;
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

    const ListingRoot where = listingRoot(options.folder);
    const std::string& root = where.shown;
    const std::string rootShown = shown(root);
    // A deleted folder is one that is not there: the system reads nothing of
    // it (getdents gives ENOENT) and an empty listing would pass for one.
    if (const int error = where.deleted ? ENOENT : rootFolderError(where.openBy.empty() ? root : where.openBy)) {
        writeError(rootShown + ": " + platform::errorText(error));
        return kExitFailure;
    }

    const OutputFormat format = options.format != OutputFormat::Default ? options.format
        : options.output                                               ? OutputFormat::Saved
                                                                       : OutputFormat::Text;
    std::optional<savefile::SavedFile> file;
    if (options.output) {
        file.emplace(*options.output, encodingOf(format));
        if (!file->ok()) {
            writeError(saveMessage(*file, *options.output));
            return kExitFailure;
        }
    }
    Destination destination(file ? &*file : nullptr);
    listing::ListingRequest request{root, options.listing, listingFormatOf(format)};
    request.rootOpenPath = where.openBy;
    // The root line shows at once; any other format writes its own start.
    if (request.format == listing::ListingFormat::Lines)
        destination.write(rootShown + "\n");

    // A named temporary file of -o may lie inside the tree; it is not part
    // of what is listed.
    if (file && !file->temporaryPath().empty())
        request.options.excludes.push_back(listing::escapedForGlob(lastComponent(file->temporaryPath())));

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
        while (!stopRequested.load(std::memory_order_relaxed) && !destination.failed()) {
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
        file.reset(); // the file keeps its old content
        writeError(rootShown + ": " + failureText(*failure));
        return kExitFailure;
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

} // namespace cli
