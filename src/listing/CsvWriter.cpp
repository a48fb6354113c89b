// CSV (RFC 4180): a header row, then one row per entry, the root first
// (depth 0). Fields are quoted where they hold a comma, a quote or a line
// break; names keep their line breaks (inside quotes), invalid UTF-8 shows
// as U+FFFD, and then the name's bytes are in name_bytes (base64). "path"
// and "name" are the entry's own, as on disk; "shown_name" is what the
// listing's line shows where that differs (an extension left out, a line
// break or control shown as a symbol). A folder's row waits for the next
// entry, in case a report of the folder comes, so the writer holds one row
// at most. With a file limit, a last column "omitted" holds, for a folder
// holding more entries than the limit, how many it holds (their rows are
// left out).
//
// A text cell that starts with "=", "+", "-", "@", TAB or CR would run as a
// formula in a spreadsheet (a file named "=HYPERLINK(...)"): it gets a
// leading "'", as OWASP recommends for CSV injection. Number cells never
// start so.
//
// With a link mode other than LinkMode::Follow two cells end each row, so
// that the default rows stay as they were: "link_target" (a link's target,
// invalid UTF-8 as U+FFFD) and "already_listed" (LinkMode::Once: the first
// line's path of a folder listed before, which is not entered).

#include "ColumnText.h"
#include "DisplayName.h"
#include "FolderReader.h"
#include "FormatText.h"
#include "FormatWriters.h"
#include "ReportText.h"

#include <vector>

namespace listing {

namespace {

class CsvWriter final : public ListingWriter {
public:
    explicit CsvWriter(const ListingOptions& options)
        : options_(options), linkCells_(options.links != LinkMode::Follow), date_(options.timeStyle),
          totals_(options.folderTotals != FolderTotals::None)
    {
    }

    void begin(std::string_view root, Batch& batch) override
    {
        std::string& out = batch.text;
        out += "path,name,shown_name,name_bytes,kind,depth,size,modified,skipped";
        if (linkCells_)
            out += ",link_target,already_listed";
        // Only with a file limit, so that the columns stay as they were.
        if (options_.fileLimit)
            out += ",omitted";
        // Folder totals: two columns at the row's end, so that the columns
        // before stay where they are.
        out += totals_ ? ",total_size,total_complete\r\n" : "\r\n";
        tail_ = totals_ ? ",," : "";
        appendValidUtf8(path_, root);
        ends_.push_back(path_.size());
        startRow(path_, root, path_, displayName(root, shown_), "folder", 0);
        row_ += ",,";
        held_ = true;
    }

    void entry(const WalkEntry& e, Batch& batch) override
    {
        std::string& out = batch.text;
        release(out);
        path_.resize(ends_[e.depth - 1]);
        if (path_.empty() || path_.back() != kPathSeparator)
            path_.push_back(kPathSeparator);
        name_.clear();
        appendValidUtf8(name_, e.rawName);
        path_ += name_;
        const bool folder = e.kind == EntryKind::Folder;
        startRow(path_, e.rawName, name_, e.shownName, folder ? "folder" : "file", e.depth);
        if (linkCells_) {
            linkTarget_.clear();
            appendValidUtf8(linkTarget_, e.linkTarget);
            firstPath_.assign(e.firstPath);
        }
        if (totals_) {
            // The root's total is known only at the end, after its row.
            tail_.assign(",");
            if (folder && e.totalled) {
                tail_ += decimalText(e.total);
                tail_ += e.totalComplete ? ",true" : ",false";
            } else {
                tail_ += ',';
            }
        }
        row_ += ',';
        if (options_.size != SizeColumn::None && !folder) {
            if (e.size == WalkEntry::kUnknown)
                row_ += kUnknownCell;
            else
                appendSize(row_, std::uint64_t(e.size), options_.size);
        }
        row_ += ',';
        if (options_.date)
            date_.append(row_, e.modified);
        if (folder) {
            ends_.resize(e.depth + 1);
            ends_[e.depth] = path_.size();
            held_ = true;
        } else {
            row_ += ',';
            endRow(out);
        }
    }

    void skipped(const SkippedFolder& folder, Batch& batch) override
    {
        std::string& out = batch.text;
        if (!held_)
            return;
        row_ += ',';
        appendCsvField(row_, skipReasonText(folder.reason, folder.error));
        reported_ = true;
        // The file limit's count may still come for this row.
        if (!options_.fileLimit) {
            endRow(out);
            held_ = false;
        }
    }

    // The held row is the crowded folder's: its omitted cell says how many
    // entries it holds; no rows of them follow.
    void omitted(std::size_t, std::uint64_t entries, Batch& batch) override
    {
        if (!held_)
            return;
        if (!reported_)
            row_ += ',';
        endRow(batch.text, std::to_string(entries));
        held_ = false;
        reported_ = false;
    }

    void end(const WalkEnd&, Batch& batch) override { release(batch.text); }

private:
    // name: the name made valid UTF-8; raw: its bytes.
    void startRow(std::string_view path, std::string_view raw, std::string_view name, std::string_view shown,
                  std::string_view kind, std::size_t depth)
    {
        row_.clear();
        appendCsvField(row_, path);
        row_ += ',';
        appendCsvField(row_, name);
        row_ += ',';
        if (shown != name)
            appendCsvField(row_, shown);
        row_ += ',';
        if (name != raw) { // only where the name is not valid UTF-8
            bytes_.clear();
            appendBase64(bytes_, raw);
            appendCsvField(row_, bytes_);
        }
        row_ += ',';
        row_ += kind;
        row_ += ',';
        row_ += std::to_string(depth);
    }

    // The row's last cells after "skipped" (a link's, and the omitted count
    // where there is that column), and its end.
    void endRow(std::string& out, std::string_view omittedCell = {})
    {
        if (linkCells_) {
            row_ += ',';
            appendCsvField(row_, linkTarget_);
            row_ += ',';
            appendCsvField(row_, firstPath_);
        }
        if (options_.fileLimit) {
            row_ += ',';
            row_ += omittedCell;
        }
        row_ += tail_;
        row_ += "\r\n";
        out += row_;
        reported_ = false;
    }

    void release(std::string& out)
    {
        if (!held_)
            return;
        if (!reported_)
            row_ += ',';
        endRow(out);
        held_ = false;
    }

    const ListingOptions options_;
    const bool linkCells_;
    std::string linkTarget_; // the row's, with linkCells_
    std::string firstPath_;
    std::string path_;
    std::vector<std::size_t> ends_; // where each open folder's path ends in path_
    std::string name_;
    std::string shown_;
    std::string bytes_;
    std::string row_;
    bool held_ = false;
    // The held row has its skipped cell.
    bool reported_ = false;
    DateText date_;
    const bool totals_;
    std::string tail_; // the row's total cells, with their leading commas
};

} // namespace

std::unique_ptr<ListingWriter> makeCsvWriter(const ListingOptions& options)
{
    return std::make_unique<CsvWriter>(options);
}

} // namespace listing
