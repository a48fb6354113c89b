/*
 * Compares an old listing with a newer one and reports the differences, with an exit status that
 * tells same, different and trouble apart. Both sides become SavedListing objects, whether read
 * from a saved file or spooled from a folder walked now, and both must be complete before output
 * is opened. The comparison then drives Output, which lets the ChangeWriter format each change
 * into a buffer and sends that to standard output or the -o file in pieces. The file is committed
 * last, after the closing text has gone out without an error.
 */
#include "CompareCommand.h"

#include "ChangeWriters.h"
#include "CommandMessages.h"
#include "DisplayName.h"
#include "ErrorText.h"
#include "FolderReader.h"
#include "ListingSpool.h"
#include "PrintCommand.h"
#include "ProcessIo.h"
#include "ReportText.h"
#include "RootPath.h"
#include "SavedListingFile.h"

#include <cerrno>
#include <memory>
#include <optional>
#include <system_error>

namespace cli {

namespace {

constexpr int kExitSame = 0;
constexpr int kExitDiffers = 1;
constexpr int kExitTrouble = 2;

std::string shown(const std::string& path)
{
    std::string out;
    listing::appendDisplayName(out, path);
    return out;
}

// One side of the comparison: a saved listing, or a folder listed now into
// a temporary one. Null with the message reported where it cannot be had.
std::shared_ptr<listing::SavedListing> folderNow(const std::string& root, listing::ListingOptions options)
{
    // Checked before the walk, so that a root that cannot be listed gets the system's own message
    // and no spool file is made.
    if (const int error = rootFolderError(root)) {
        reportError(shown(root) + ": " + platform::errorText(error));
        return nullptr;
    }
    listing::ListingRequest request{root, options, listing::ListingFormat::Json};
    try {
        std::optional<listing::ListingFailure> failure;
        // A null file with failure left empty is passed on without a message. The stop flag goes
        // along so that a signal can end a long walk.
        std::FILE* file = listing::spoolJsonListing(std::move(request), &stopRequested, failure);
        if (!file) {
            if (failure)
                reportError(shown(root) + ": " + listing::failureText(*failure));
            return nullptr;
        }
        return std::make_shared<listing::SavedListing>(file);
    } catch (const listing::ListingReadError& e) {
        reportError(shown(root) + ": " + e.what());
    } catch (const std::system_error& e) {
        reportError(shown(root) + ": " + platform::errorText(e.code().value()));
    }
    return nullptr;
}

bool isFolder(const std::string& path)
{
    // Any error counts as not a folder, so side() tries a missing path as a saved listing, and the
    // message is the one openSavedListing() gives.
    return rootFolderError(listingRoot(path).shown) == 0;
}

std::shared_ptr<listing::SavedListing> side(const std::string& given, const listing::ListingOptions& options)
{
    if (isFolder(given))
        return folderNow(listingRoot(given).shown, options);
    std::string message;
    auto saved = openSavedListing(given, message);
    if (!saved)
        reportError(message);
    return saved;
}

// A side's listing that did not come to its end cannot say what is gone.
bool whole(const listing::SavedListing& listing, const std::string& given)
{
    const listing::SavedRoot& root = listing.root();
    // A failed listing is reported with its stored reason, even if it was stopped too. A stopped
    // one and one whose root was never entered share the other message.
    if (root.failed || root.stopped || !root.folder.entered) {
        reportError(shown(given) + ": " + (root.failed ? "失敗した一覧とは比べられません（" + root.failure + "）"
                                                      : std::string("途中で止めた一覧とは比べられません")));
        return false;
    }
    return true;
}

listing::ChangeFormat changeFormatOf(OutputFormat format)
{
    switch (format) {
    case OutputFormat::Markdown:
        return listing::ChangeFormat::Markdown;
    case OutputFormat::Csv:
        return listing::ChangeFormat::Csv;
    case OutputFormat::Json:
        return listing::ChangeFormat::Json;
    case OutputFormat::Html:
        return listing::ChangeFormat::Html;
    // Text, Saved and Default all end here: the saved format differs from plain text in the file's
    // encoding, not in how the changes are written.
    default:
        return listing::ChangeFormat::Text;
    }
}

// The changes to the writer, and out in pieces; the folders not compared
// to standard error.
class Output final : public listing::ChangeSink {
public:
    // The writer and the file are borrowed and must outlive this object. A null file means
    // standard output.
    Output(listing::ChangeWriter& writer, savefile::SavedFile* file, std::string root)
        : writer_(writer), file_(file), root_(std::move(root))
    {
    }

    void change(const listing::Change& change) override
    {
        writer_.change(change, text_);
        // Keeps the buffer near 128 KiB however many changes there are. The result of flush() can
        // be ignored because a failure is remembered and the last flush in runCompare() returns
        // it.
        if (text_.size() >= 128 * 1024)
            flush();
    }
    void notCompared(std::string_view path, const std::string& why) override
    {
        reportError(shown(listing::pathBelowRoot(root_, path)) + ": " + why);
    }

    // The opening and closing text are added here directly, so they keep their place around the
    // changes.
    std::string& text() { return text_; }
    // False once writing failed.
    bool flush()
    {
        // After a failure, later text is dropped, so the buffer does not grow while the comparison
        // runs on. The earlier failure is still returned when nothing is waiting.
        if (failed_ || text_.empty()) {
            text_.clear();
            return !failed_;
        }
        // A failed append leaves error_ at 0: the reason stays with the SavedFile, and error()
        // speaks for standard output alone.
        if (file_)
            failed_ = !file_->append(text_);
        else {
            error_ = writeAll(StandardStream::Output, text_.data(), text_.size());
            failed_ = error_ != 0;
        }
        text_.clear();
        return !failed_;
    }
    bool failed() const { return failed_; }
    int error() const { return error_; }

private:
    listing::ChangeWriter& writer_;
    savefile::SavedFile* file_;
    std::string root_;
    std::string text_;
    bool failed_ = false;
    int error_ = 0;
};

} // namespace

int runCompare(const PrintOptions& options)
{
    // compared must hold at least one path. The old side is obtained and checked first, so a bad
    // one costs no walk of the new side.
    const std::string& oldGiven = options.compared.front();
    std::shared_ptr<listing::SavedListing> old = side(oldGiven, options.listing);
    if (!old || !whole(*old, oldGiven))
        return kExitTrouble;

    std::shared_ptr<listing::SavedListing> now;
    std::string nowGiven;
    if (options.compared.size() == 2) {
        nowGiven = options.compared[1];
        now = side(nowGiven, options.listing);
    } else {
        // The old listing's folder as it is now, listed as the old one was,
        // but for the listing options the command line gives (an older
        // listing that does not say: with the command line's options).
        const listing::SavedRoot& root = old->root();
        const listing::ListingOptions listed = root.hasOptions ? givenOptionsOver(options, root.options)
                                                               : options.listing;
        nowGiven = root.folder.name;
        now = folderNow(nowGiven, listed);
    }
    // Comes before the check below, so that a new side cut short by a signal ends as a stop and is
    // not reported as an incomplete listing.
    if (stoppedFromOutside())
        endByStop();
    if (!now || !whole(*now, nowGiven))
        return kExitTrouble;

    // A format given on the command line wins. Without one, -o means the saved format and standard
    // output means text.
    const OutputFormat format = options.format != OutputFormat::Default ? options.format
        : options.output                                               ? OutputFormat::Saved
                                                                       : OutputFormat::Text;
    const listing::ChangeFormat changeFormat = changeFormatOf(format);
    // Opened once both sides are in hand, so trouble up to here leaves the -o path untouched and a
    // folder listed above cannot contain this run's temporary file.
    std::optional<savefile::SavedFile> file;
    if (options.output) {
        file.emplace(*options.output, format == OutputFormat::Saved ? savefile::FileEncoding::SavedFormat
                         : format == OutputFormat::Csv             ? savefile::FileEncoding::Utf8WithBom
                                                                   : savefile::FileEncoding::Utf8);
        if (!file->ok()) {
            reportError(saveFailureMessage(*file, *options.output));
            return kExitTrouble;
        }
    }

    const std::unique_ptr<listing::ChangeWriter> writer = listing::makeChangeWriter(changeFormat, options.listing.size);
    Output out(*writer, file ? &*file : nullptr, now->root().folder.name);
    writer->begin(old->root().folder.name, now->root().folder.name, out.text());
    listing::CompareTotals totals;
    // Changes are flushed while the comparison runs, so standard output may already have some of
    // them when reading a listing fails.
    try {
        totals = listing::compareListings(*old, *now, out, &stopRequested);
    } catch (const listing::ListingReadError& e) {
        file.reset(); // the file keeps its old content
        reportError(e.what());
        return kExitTrouble;
    } catch (const std::system_error& e) {
        file.reset();
        reportError(platform::errorText(e.code().value()));
        return kExitTrouble;
    }
    if (stoppedFromOutside()) {
        file.reset(); // the file keeps its old content
        endByStop();
    }
    // Reached after a comparison that was neither stopped nor failed, so the totals are final.
    // This flush also sends what stayed below the 128 KiB limit.
    writer->end(totals, out.text());
    if (!out.flush()) {
        if (file) {
            reportError(saveFailureMessage(*file, *options.output));
            return kExitTrouble;
        }
        // The reader left early, as with a pipe into head. That is no error, and since the
        // comparison ran on regardless, the totals still give the right status.
        if (out.error() == EPIPE)
            return totals.differs() ? kExitDiffers : kExitSame;
        reportError("標準出力への書き込みエラー: " + platform::errorText(out.error()));
        return kExitTrouble;
    }
    if (file && file->commit().status != savefile::SaveStatus::Saved) {
        reportError(saveFailureMessage(*file, *options.output));
        return kExitTrouble;
    }
    // Outranks the differences found: with parts left uncompared, neither same nor different would
    // be a full answer.
    if (totals.notCompared)
        return kExitTrouble;
    return totals.differs() ? kExitDiffers : kExitSame;
}

} // namespace cli
