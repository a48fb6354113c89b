#include "PrintCommand.h"

#include "CommandMessages.h"
#include "CompareCommand.h"
#include "DisplayName.h"
#include "ErrorText.h"
#include "ExcludePatterns.h"
#include "FileUrl.h"
#include "FormatEncoding.h"
#include "ListingJob.h"
#include "PrintOptions.h"
#include "ProcessIo.h"
#include "ReportText.h"
#include "RootPath.h"
#include "SavedFile.h"
#include "SavedListingFile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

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

// Lists one root into destination, the reports counted into skipped;
// failure says how the job failed. False when it could not start (failure
// says why).
bool listRoot(listing::ListingRequest request, Destination& destination, bool toFile, std::uint64_t& skipped,
              std::optional<listing::ListingFailure>& failure)
{
    std::unique_ptr<listing::ListingJob> job;
    try {
        job = std::make_unique<listing::ListingJob>(std::move(request), commandLineTuning());
    } catch (const std::system_error& e) {
        failure = listing::ListingFailure{listing::ListingFailure::Kind::System, e.code().value(),
                                          platform::errorText(e.code().value())};
        return false;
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
            if (toFile || !stoppedFromOutside())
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
    return true;
}

// --- Catalogue ---
// What one root of the command line lists: a folder, or a saved listing
// (read as --from reads it), with its --label.
struct Source {
    ListingRoot where;
    std::shared_ptr<listing::SavedListing> saved;
    std::optional<std::string> label;
    // A saved listing's file as given, for its messages.
    std::string file = {};
};

#ifdef _WIN32
constexpr const char* kSeparators = "\\/";
#else
constexpr const char* kSeparators = "/";
#endif

// The root as a folder, else as a saved listing (looksLikeSavedListing);
// nullopt with the message where it is neither or cannot be had.
std::optional<Source> sourceOf(const PrintOptions::Root& given, bool catalogue, std::string& message)
{
    ListingRoot where = listingRoot(given.given);
    // A deleted folder is one that is not there: the system reads nothing of
    // it (getdents gives ENOENT) and an empty listing would pass for one.
    const int error = where.deleted ? ENOENT : rootFolderError(where.openBy.empty() ? where.shown : where.openBy);
    if (error == 0)
        return Source{std::move(where), nullptr, given.label};
    if (error == ENOTDIR && looksLikeSavedListing(given.given)) {
        auto saved = openSavedListing(given.given, message);
        if (!saved)
            return std::nullopt;
        return Source{ListingRoot{saved->root().folder.name}, std::move(saved), given.label, given.given};
    }
    message = shown(where.shown) + ": "
        + (error == ENOTDIR && catalogue && isRegularFile(given.given)
               ? std::string("フォルダーでも、保存した JSON の一覧でもありません")
               : platform::errorText(error));
    return std::nullopt;
}
// --- end of catalogue ---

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

    // --- Read back: --from; the roots of a catalogue ---
    // Every root is looked at, and every saved listing read whole, before
    // anything is written: a bad one writes nothing.
    std::vector<Source> sources;
    if (options.from) {
        std::string message;
        auto saved = openSavedListing(*options.from, message);
        if (!saved) {
            writeError(message);
            return kExitFailure;
        }
        sources.push_back(Source{ListingRoot{saved->root().folder.name}, saved, std::nullopt, *options.from});
    } else {
        for (const PrintOptions::Root& given : options.roots) {
            std::string message;
            std::optional<Source> source = sourceOf(given, options.catalogue(), message);
            if (!source) {
                writeError(message);
                return kExitFailure;
            }
            sources.push_back(std::move(*source));
        }
    }
    // A saved listing decides what was entered and left out: the options
    // are fitted to it, or refused, before anything is written.
    std::vector<listing::ListingOptions> listed(sources.size(), options.listing);
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (!sources[i].saved)
            continue;
        if (const std::string why = listing::fitToSavedListing(sources[i].saved->root(), listed[i]); !why.empty()) {
            writeError(shown(sources[i].file) + ": " + why);
            return kExitFailure;
        }
    }
    // --- end of read back ---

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
    // --- Catalogue ---
    // The folder the page's relative links start from: the page's own (none
    // on standard output: the links are whole file:// URLs).
    std::string pageFolder;
    if (options.fileLinks && options.output) {
        pageFolder = listingRoot(*options.output).shown;
        pageFolder.erase(std::min(pageFolder.size(), pageFolder.find_last_of(kSeparators)));
        if (pageFolder.empty())
            pageFolder = std::string(1, kSeparators[0]);
    }
    // --- end of catalogue ---

    std::uint64_t skipped = 0;
    for (std::size_t part = 0; part < sources.size() && !stopRequested.load(std::memory_order_relaxed); ++part) {
        const Source& source = sources[part];
        const ListingRoot& where = source.where;
        const std::string& root = where.shown;
        const std::string rootShown = shown(root);
        listing::ListingRequest request{root, listed[part], listingFormat};
        request.rootOpenPath = where.openBy;
        request.savedListing = source.saved;
        // --- Catalogue ---
        if (listingFormat == listing::ListingFormat::Html && (options.catalogue() || options.fileLinks)) {
            listing::PageRoot page;
            page.catalogue = options.catalogue();
            page.label = source.label ? *source.label : root;
            page.first = part == 0;
            page.last = part + 1 == sources.size();
            if (options.fileLinks)
                page.fileLinks = listing::fileLinkBase(root, pageFolder);
            request.pageRoot = std::move(page);
        }
        // --- end of catalogue ---

        // A named temporary file of -o may lie inside the tree; it is not part
        // of what is listed.
        if (const std::string name = file ? file->temporaryFileName() : std::string(); !name.empty())
            request.options.excludes.push_back(listing::escapedForGlob(name));

        std::optional<listing::ListingFailure> failure;
        if (!listRoot(std::move(request), destination, file.has_value(), skipped, failure)) {
            file.reset(); // the file keeps its old content
            writeError(rootShown + ": " + failure->text);
            return kExitFailure;
        }

        // --- Catalogue ---
        // One root of several that cannot be read is shown so in the page, as a
        // folder not read is: the others are still listed.
        if (failure && !stoppedFromOutside() && options.catalogue()
            && failure->kind == listing::ListingFailure::Kind::RootUnreadable) {
            writeError(rootShown + ": " + listing::failureText(*failure));
            ++skipped;
            continue;
        }
        // --- end of catalogue ---
        if (failure && !stoppedFromOutside()) {
            // An unreadable root is a failed listing, not an empty one: no -o
            // file replaces the old one; standard output got the format's own
            // account of it. Status 1, as find gives for a root it cannot read.
            file.reset(); // the file keeps its old content
            writeError(rootShown + ": " + listing::failureText(*failure));
            return failure->kind == listing::ListingFailure::Kind::RootUnreadable ? kExitSomeFoldersUnread
                                                                                   : kExitFailure;
        }
        if (destination.failed())
            break;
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
