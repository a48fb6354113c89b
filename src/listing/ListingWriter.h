#pragma once
// What a listing's output looks like, one writer per format, the lines
// included: the job hands the root, each entry of the walk, each folder not
// entered and the walk's end to one writer, which appends its bytes (UTF-8)
// to the batch being filled. The batches go through the job's bounded
// channel, so a format written as the walk goes holds no more than what its
// shape needs between two entries.

#include "Batch.h"
#include "FolderWalk.h"
#include "ListingOptions.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace listing {

enum class ListingFormat : std::uint8_t {
    Lines,    // indent + name per line: the text and the saved format
    Markdown, // a nested bullet list
    Csv,      // one RFC 4180 row per entry
    Json,     // one nested object per folder
    Html,     // one self-contained page
};

// How the walk ended, with the job's counts (what was written).
struct WalkEnd {
    enum class How : std::uint8_t { Completed, Stopped, Failed };
    How how = How::Completed;
    std::uint64_t folders = 0;
    std::uint64_t files = 0;
    std::uint64_t skipped = 0;
    // The listed files' sizes that could be read (with a size or date column).
    ByteTotal fileBytes;
    // With folders only: the files the entered folders hold, which are not
    // listed (files counts the listed ones).
    std::uint64_t unlistedFiles = 0;
    // Folder totals (ListingOptions::folderTotals): the root's, and whether
    // it is whole (a lower bound otherwise).
    bool totalled = false;
    ByteTotal rootTotal;
    bool rootTotalComplete = false;
    // How::Failed: why, in the words the user reads (for an unreadable root
    // the reason its report gave). Valid only during end().
    std::string_view failure;
    // --- A comparison's page ---
    // Not empty: the page's top line instead of the summary line (a
    // comparison's totals). Valid only during end().
    std::string_view totalsText;
    // --- end of a comparison's page ---
};

class ListingWriter {
public:
    virtual ~ListingWriter() = default;
    // The root as the listing shows it at its top (native bytes).
    virtual void begin(std::string_view root, Batch& out) = 0;
    virtual void entry(const WalkEntry& entry, Batch& out) = 0;
    // Right after the folder's entry (or begin(), for the root).
    virtual void skipped(const SkippedFolder& folder, Batch& out) = 0;
    // In place of the contents of the folder whose entry came last (or of
    // the root), which holds more entries than the file limit
    // (LineSink::omitted).
    virtual void omitted(std::size_t depth, std::uint64_t entries, Batch& out) = 0;
    // Last, however the walk ended (a root that could not be opened is a
    // failed walk, with its report before): the output is whole (valid)
    // after it.
    virtual void end(const WalkEnd& end, Batch& out) = 0;
    // --- Catalogue ---
    // Before begin(), for a saved listing read back: when it was made, ISO
    // 8601 with the local offset (its own "listed_at"; empty where it does
    // not say). The formats that record it (JSON, the page) take it, the
    // others need not; without the call they record the present moment.
    virtual void setListedAt(std::string_view) {}
    // --- end of catalogue ---
};

// --- Catalogue ---
// How the page shows its root beyond the listing (ramulet-print ROOT...,
// --file-links). Without one the page is a page of one root, without links.
struct PageRoot {
    // One of several roots in one page: each is listed by a job of its own
    // into the same page; the first writes the page's head, the last its
    // end. The root's top-level entry shows its label.
    bool catalogue = false;
    std::string label;
    bool first = true;
    bool last = true;
    // Not empty: the names are links, this (the root's URL, percent-encoded,
    // ending in "/") followed by their path (FileUrl.h).
    std::string fileLinks;
};
// --- end of catalogue ---

// The writer of any format but the lines, whose writer the job holds as
// itself (LinesWriter.h); null for ListingFormat::Lines.
std::unique_ptr<ListingWriter> makeListingWriter(ListingFormat format, const ListingOptions& options);

// The line that stands for a crowded folder's contents: "…（N 件、省略）",
// N grouped by thousands.
std::string omittedText(std::uint64_t entries);

// A stable word for the reason, for formats read by programs.
std::string_view skipReasonWord(SkipReason reason) noexcept;

// The fields a JSON object of the walk's end adds to "complete" where the
// walk did not come to its end: ,"stopped":true after a stop, ,"failure":
// with the reason after a failure (forHtml: escaped to sit in a page's
// script element).
void appendHowItEnded(std::string& out, const WalkEnd& end, bool forHtml = false);

} // namespace listing
