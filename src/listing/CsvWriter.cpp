// CSV (RFC 4180): a header row, then one row per entry, the root first
// (depth 0). Fields are quoted where they hold a comma, a quote or a line
// break; names keep their line breaks (inside quotes), invalid UTF-8 shows
// as U+FFFD. A folder's row waits for the next entry, in case a report of
// the folder comes, so the writer holds one row at most.

#include "ColumnText.h"
#include "FormatText.h"
#include "FormatWriters.h"
#include "SkipReasonText.h"
#include "FolderReader.h"

#include <vector>

namespace listing {

namespace {

void appendField(std::string& out, std::string_view text)
{
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        out.append(text);
        return;
    }
    out.push_back('"');
    for (const char c : text) {
        if (c == '"')
            out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

class CsvWriter final : public ListingWriter {
public:
    explicit CsvWriter(const ListingOptions& options) : options_(options) {}

    void begin(std::string_view root, std::string& out) override
    {
        out += "path,name,kind,depth,size,modified,skipped\r\n";
        appendValidUtf8(path_, root);
        ends_.push_back(path_.size());
        startRow(path_, path_, "folder", 0);
        row_ += ",,";
        held_ = true;
    }

    void entry(const WalkEntry& e, std::string& out) override
    {
        release(out);
        path_.resize(ends_[e.depth - 1]);
        if (path_.empty() || path_.back() != kPathSeparator)
            path_.push_back(kPathSeparator);
        name_.clear();
        appendValidUtf8(name_, e.rawName);
        path_ += name_;
        const bool folder = e.kind == EntryKind::Folder;
        startRow(path_, name_, folder ? "folder" : "file", e.depth);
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
            row_ += ",\r\n";
            out += row_;
        }
    }

    void skipped(const SkippedFolder& folder, std::string& out) override
    {
        if (!held_)
            return;
        row_ += ',';
        appendField(row_, skipReasonText(folder.reason, folder.error));
        row_ += "\r\n";
        out += row_;
        held_ = false;
    }

    void end(const WalkEnd&, std::string& out) override { release(out); }

private:
    void startRow(std::string_view path, std::string_view name, std::string_view kind, std::size_t depth)
    {
        row_.clear();
        appendField(row_, path);
        row_ += ',';
        appendField(row_, name);
        row_ += ',';
        row_ += kind;
        row_ += ',';
        row_ += std::to_string(depth);
    }

    void release(std::string& out)
    {
        if (!held_)
            return;
        row_ += ",\r\n";
        out += row_;
        held_ = false;
    }

    const ListingOptions options_;
    std::string path_;
    std::vector<std::size_t> ends_; // where each open folder's path ends in path_
    std::string name_;
    std::string row_;
    bool held_ = false;
    DateText date_;
};

} // namespace

std::unique_ptr<ListingWriter> makeCsvWriter(const ListingOptions& options)
{
    return std::make_unique<CsvWriter>(options);
}

} // namespace listing
