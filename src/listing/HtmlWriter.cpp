// HTML: one page that holds its data as compact JSON in column form, cut
// into chunks of at most kChunkEntries entries, each in its own
// <script type="application/json"> followed by a one-line script that hands
// it to the page (HtmlPage.cpp). A chunk is
//   {"n": the shown names joined by "\n" (a shown name never holds a line
//         break, see DisplayName.h),
//    "t": per entry, kind + 3 × (levels up from the entry before: the
//         previous depth + 1 − this depth); kind 0 a file, 1 a folder
//         entered, 2 one not entered,
//    "s": per entry, the size (−1 unknown; 0 for folders, or with folder
//         totals a folder's total; above 2^53, which a JavaScript number
//         cannot hold exactly, a string of its digits)        with a size column,
//    "lb": the entry numbers in the chunk of the folders whose total is a
//         lower bound                                          with folder totals,
//    "m": per entry, the minute the text's date column shows, as minutes
//         since 1970-01-01 00:00 of the local clock of the listing (see
//         DateText::localMinute), less the last known one before it (null
//         where the text shows "?")                           with a date column,
//         (with a time style other than the minute, seconds of that
//         clock instead, and with ISO also
//    "z": per entry, the local clock's offset from UTC in seconds),
//    "c": per folder entry, files and folders it holds
//         (−1, −1 not counted)                                 with counts,
//    "x": [[the entry number a skipped report follows (0 the root), reason]],
//    "e": per entry, 0, or where the line leaves the name's extension out,
//         1 + its place in "ex"                      with extensions left out,
//    "ex": the extensions left out in the chunk, each once (".pdf")
//                                                   with extensions left out,
//    "r": [[the entry's number in the chunk, its name as on disk]] for the
//         other entries whose shown name differs from it (a line break or
//         control shown as a symbol, invalid UTF-8),
//    "l": [[the entry's number in the chunk, a link's target as a line
//         shows it]]                               where the chunk has links,
//    "a": [[the entry's number in the chunk, the first line's path of a
//         folder listed before]]    where the chunk has some (LinkMode::Once),
//    "o": [[the number of the folder's entry (0 the root), the line
//         "…（N 件、省略）"]] for the folders holding more entries than
//         the file limit                                   with a file limit,
//    "u": [[the entry's number in the chunk, its name on disk percent-
//         encoded]] for the names not valid UTF-8, whose link must say their
//         bytes                                          with --file-links}
// A page of several roots (PageRoot, ramulet-print ROOT...) holds one
// meta, chunks and end per root, in the order given; each meta adds
// "catalogue": true, the root's "label" and "listed" (when its listing was
// made, ISO 8601; none for a saved listing that does not say), and with --file-links "href", the root's URL (FileUrl.h).
// A page of one root without links has none of these.
// and the end says how the walk ended: "complete" (came to its end),
// "stopped" (a stop cut it), "failure" (why it failed: for a root that
// could not be opened, its reason), which the page shows above the tree
// with the folders not read.
// (The extensions go by number because a million names of a listing that
// leaves them out would nearly double the page as name strings.)
// The page shows the shown names, as the text does, and a path made of the
// names on disk. The dates are the text's own, so the page shows what the
// text shows in any zone and for any time, without the browser's clock.
// Columns, one name string and small numbers keep the page a little over
// the size of its names, and let the browser parse it in big strings and
// flat arrays rather than one small array per entry, which is what makes a
// million entries open in a second or two.
//
// Only the chunk being filled is held: at most kChunkEntries entries or
// kChunkBytes of names.

#include "ColumnText.h"
#include "FileUrl.h"
#include "FolderReader.h"
#include "FormatText.h"
#include "FormatWriters.h"
#include "HtmlPage.h"
#include "LinesWriter.h"
#include "ListedAt.h"
#include "ReportText.h"

#include <optional>
#include <unordered_map>

namespace listing {

namespace {

constexpr std::size_t kChunkEntries = 4096;
constexpr std::size_t kChunkBytes = 128 << 10;

class HtmlWriter final : public ListingWriter {
public:
    explicit HtmlWriter(const ListingOptions& options, bool changes = false, const PageRoot* page = nullptr)
        : options_(options), changes_(changes), date_(options.timeStyle)
    {
        if (page)
            page_ = *page;
    }

    void setListedAt(std::string_view when) override { listedAt_ = std::string(when); }

    void begin(std::string_view root, Batch& batch) override
    {
        std::string& out = batch.text;
        if (!page_ || page_->first)
            out += kHtmlPageHead;
        out += "<script id=\"meta\" type=\"application/json\">{\"root\":";
        std::string shown;
        appendValidUtf8(shown, root);
        appendJsonString(out, shown, true);
        out += ",\"separator\":";
        out += kPathSeparator == '/' ? "\"/\"" : "\"\\\\\"";
        out += ",\"size\":";
        out += options_.size == SizeColumn::None ? "\"none\"" : options_.size == SizeColumn::Bytes ? "\"bytes\"" : "\"short\"";
        out += options_.date ? ",\"date\":true" : ",\"date\":false";
        if (options_.timeStyle != TimeStyle::Minute)
            out += options_.timeStyle == TimeStyle::Iso ? ",\"time\":\"iso\"" : ",\"time\":\"second\"";
        out += options_.stripExtensions ? ",\"strip\":true" : ",\"strip\":false";
        if (changes_)
            out += ",\"changes\":true";
        // --- Catalogue ---
        if (page_ && page_->catalogue) {
            out += ",\"catalogue\":true,\"label\":";
            appendValidUtf8(label_, page_->label);
            appendJsonString(out, label_, true);
            // A saved listing that does not say when it was made has no date.
            if (!listedAt_ || !listedAt_->empty()) {
                out += ",\"listed\":";
                appendJsonString(out, listedAt_ ? *listedAt_ : listedAtNow(), true);
            }
        }
        if (page_ && !page_->fileLinks.empty()) {
            out += ",\"href\":";
            appendJsonString(out, page_->fileLinks, true);
        }
        // --- end of catalogue ---
        out += options_.counts ? ",\"counts\":true" : ",\"counts\":false";
        if (options_.folderTotals != FolderTotals::None)
            out += ",\"totals\":true";
        out += '}';
        out += "</script><script>ramulet.begin()</script>\n";
    }

    void entry(const WalkEntry& e, Batch& batch) override
    {
        std::string& out = batch.text;
        ++entries_;
        if (inChunk_ > 0)
            names_ += '\n';
        names_ += e.shownName;

        const bool folder = e.kind == EntryKind::Folder;
        const int kind = folder ? (e.entered ? 1 : 2) : 0;
        appendNumber(kinds_, static_cast<std::int64_t>(kind + 3 * (previousDepth_ + 1 - e.depth)));
        previousDepth_ = e.depth;

        if (folder && e.totalled) {
            if (!e.total.fitsIn64() || e.total.low > std::uint64_t(kLargestExactNumber))
                appendRaw(sizes_, '"' + decimalText(e.total) + '"');
            else
                appendNumber(sizes_, std::int64_t(e.total.low));
            if (!e.totalComplete)
                appendNumber(lowerBounds_, static_cast<std::int64_t>(inChunk_));
        } else if (options_.size != SizeColumn::None) {
            const std::int64_t size = folder ? 0 : e.size == WalkEntry::kUnknown ? -1 : e.size;
            if (size > kLargestExactNumber)
                appendRaw(sizes_, '"' + std::to_string(size) + '"');
            else
                appendNumber(sizes_, size);
        }
        if (options_.date && options_.timeStyle != TimeStyle::Minute) {
            // Seconds of the local clock instead, and with ISO the offset.
            std::int64_t second = 0;
            std::int64_t offset = 0;
            if (!date_.localSecond(e.modified, second, offset)) {
                appendRaw(dates_, "null");
            } else {
                appendNumber(dates_, second - previousMinute_);
                previousMinute_ = second;
            }
            if (options_.timeStyle == TimeStyle::Iso)
                appendNumber(zones_, offset);
        } else if (options_.date) {
            // Minutes of years 0 to 9999: the differences stay far below 2^53.
            std::int64_t minute = 0;
            if (!date_.localMinute(e.modified, minute)) {
                appendRaw(dates_, "null");
            } else {
                appendNumber(dates_, minute - previousMinute_);
                previousMinute_ = minute;
            }
        }
        std::size_t extension = 0;
        if (e.shownName != e.rawName) {
            realName_.clear();
            appendValidUtf8(realName_, e.rawName);
            const std::string_view real = realName_;
            const std::string_view shown = e.shownName;
            if (options_.stripExtensions && real.size() > shown.size() && real.substr(0, shown.size()) == shown) {
                extension = extensionNumber(real.substr(shown.size()));
            } else if (real != shown) {
                if (!realNames_.empty())
                    realNames_ += ',';
                realNames_ += '[' + std::to_string(inChunk_) + ',';
                appendJsonString(realNames_, realName_, true);
                realNames_ += ']';
            }
            // --- Catalogue ---
            // A link to a name that is not UTF-8 says its bytes.
            if (page_ && !page_->fileLinks.empty() && realName_ != e.rawName)
                appendNumbered(urlNames_, percentEncoded(e.rawName));
            // --- end of catalogue ---
        }
        if (options_.stripExtensions)
            appendNumber(extensions_, static_cast<std::int64_t>(extension));
        if (!e.shownLinkTarget.empty())
            appendNumbered(links_, e.shownLinkTarget);
        if (!e.firstPath.empty())
            appendNumbered(listedBefore_, e.firstPath);
        if (options_.counts && folder) {
            const bool known = e.counted;
            appendNumber(counts_, known ? static_cast<std::int64_t>(e.files) : -1);
            appendNumber(counts_, known ? static_cast<std::int64_t>(e.folders) : -1);
        }

        ++inChunk_;
        if (inChunk_ >= kChunkEntries || names_.size() >= kChunkBytes)
            flush(out);
    }

    void skipped(const SkippedFolder& folder, Batch& batch) override
    {
        std::string& out = batch.text;
        if (entries_ == 0 && folder.reason != SkipReason::Incomplete)
            rootEntered_ = false;
        if (!skips_.empty())
            skips_ += ',';
        skips_ += '[';
        skips_ += std::to_string(entries_);
        skips_ += ',';
        appendJsonString(skips_, skipReasonText(folder.reason, folder.error), true);
        skips_ += ']';
        // A report with no entry after it yet would wait for the chunk to
        // fill; it is small, so it may as well wait.
        (void)out;
    }

    // Beside the crowded folder's row (the root: entry 0), the line the
    // text has in place of its contents.
    void omitted(std::size_t, std::uint64_t entries, Batch&) override
    {
        if (!omitted_.empty())
            omitted_ += ',';
        omitted_ += '[' + std::to_string(entries_) + ',';
        appendJsonString(omitted_, omittedText(entries), true);
        omitted_ += ']';
    }

    void end(const WalkEnd& end, Batch& batch) override
    {
        std::string& out = batch.text;
        flush(out);
        out += "<script id=\"end\" type=\"application/json\">{\"complete\":";
        out += end.how == WalkEnd::How::Completed ? "true" : "false";
        appendHowItEnded(out, end, true);
        out += ",\"rootEntered\":";
        out += rootEntered_ ? "true" : "false";
        out += ",\"folders\":" + std::to_string(end.folders) + ",\"files\":" + std::to_string(end.files);
        if (page_ && !page_->last)
            out += ",\"more\":true"; // another root's part follows
        // The totals as the listing's summary line says them, for the top
        // (a failed listing has none to show).
        if (end.how != WalkEnd::How::Failed) {
            out += ",\"totals\":";
            appendJsonString(out, end.totalsText.empty() ? summaryLine(end, options_) : std::string(end.totalsText),
                             true);
        }
        out += '}';
        out += "</script><script>ramulet.end()</script>\n";
        if (!page_ || page_->last)
            out += kHtmlPageTail;
    }

private:
    void flush(std::string& out)
    {
        if (inChunk_ == 0 && skips_.empty() && omitted_.empty())
            return;
        out += "<script type=\"application/json\">{\"n\":";
        appendJsonString(out, names_, true);
        out += ",\"t\":[";
        out += kinds_;
        out += ']';
        if (options_.size != SizeColumn::None) {
            out += ",\"s\":[";
            out += sizes_;
            out += ']';
        }
        if (options_.folderTotals != FolderTotals::None) {
            out += ",\"lb\":[";
            out += lowerBounds_;
            out += ']';
        }
        if (options_.date) {
            out += ",\"m\":[";
            out += dates_;
            out += ']';
        }
        if (options_.date && options_.timeStyle == TimeStyle::Iso) {
            out += ",\"z\":[";
            out += zones_;
            out += ']';
        }
        if (options_.counts) {
            out += ",\"c\":[";
            out += counts_;
            out += ']';
        }
        out += ",\"x\":[";
        out += skips_;
        if (options_.stripExtensions) {
            out += "],\"e\":[";
            out += extensions_;
            out += "],\"ex\":[";
            out += extensionList_;
        }
        out += "],\"r\":[";
        out += realNames_;
        out += ']';
        if (options_.fileLimit) {
            out += ",\"o\":[";
            out += omitted_;
            out += ']';
        }
        if (!links_.empty())
            out += ",\"l\":[" + links_ + ']';
        if (!listedBefore_.empty())
            out += ",\"a\":[" + listedBefore_ + ']';
        if (!urlNames_.empty())
            out += ",\"u\":[" + urlNames_ + ']';
        out += "}</script><script>ramulet.chunk()</script>\n";
        names_.clear();
        kinds_.clear();
        sizes_.clear();
        lowerBounds_.clear();
        dates_.clear();
        zones_.clear();
        counts_.clear();
        skips_.clear();
        omitted_.clear();
        realNames_.clear();
        links_.clear();
        listedBefore_.clear();
        urlNames_.clear();
        extensions_.clear();
        extensionList_.clear();
        extensionNumbers_.clear();
        inChunk_ = 0;
    }

    // 1 + the extension's place in the chunk's list, added where new.
    std::size_t extensionNumber(std::string_view extension)
    {
        const auto [at, added] = extensionNumbers_.try_emplace(std::string(extension), extensionNumbers_.size() + 1);
        if (added) {
            if (!extensionList_.empty())
                extensionList_ += ',';
            appendJsonString(extensionList_, extension, true);
        }
        return at->second;
    }

    // [the entry's number in the chunk, text] into list.
    void appendNumbered(std::string& list, std::string_view text) const
    {
        if (!list.empty())
            list += ',';
        list += '[' + std::to_string(inChunk_) + ',';
        appendJsonString(list, text, true);
        list += ']';
    }

    static void appendRaw(std::string& list, std::string_view text)
    {
        if (!list.empty())
            list += ',';
        list += text;
    }

    static void appendNumber(std::string& list, std::int64_t value)
    {
        if (!list.empty())
            list += ',';
        list += std::to_string(value);
    }

    const ListingOptions options_;
    // A comparison's page: the names carry the change's sign.
    const bool changes_;
    // 2^53: every whole number up to it is exact in a JavaScript number.
    static constexpr std::int64_t kLargestExactNumber = std::int64_t(1) << 53;

    std::string lowerBounds_;
    std::string names_, kinds_, sizes_, dates_, counts_, skips_, realNames_, extensions_, extensionList_;
    std::string links_, listedBefore_;
    // --- Catalogue ---
    std::optional<PageRoot> page_;
    std::optional<std::string> listedAt_; // not set: now
    std::string label_, urlNames_;
    // --- end of catalogue ---
    std::string omitted_, zones_;
    std::unordered_map<std::string, std::size_t> extensionNumbers_;
    std::string realName_;
    DateText date_;
    std::size_t inChunk_ = 0;
    std::uint64_t entries_ = 0;
    std::size_t previousDepth_ = 0;
    std::int64_t previousMinute_ = 0;
    bool rootEntered_ = true;
};

} // namespace

std::unique_ptr<ListingWriter> makeHtmlWriter(const ListingOptions& options)
{
    return std::make_unique<HtmlWriter>(options);
}

std::unique_ptr<ListingWriter> makeHtmlChangesWriter(const ListingOptions& options)
{
    return std::make_unique<HtmlWriter>(options, true);
}

std::unique_ptr<ListingWriter> makeHtmlCatalogueWriter(const ListingOptions& options, const PageRoot& root)
{
    return std::make_unique<HtmlWriter>(options, false, &root);
}

} // namespace listing
