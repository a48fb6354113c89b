// JSON: one object per entry, a folder's entries in its "children" array,
// written as the walk goes: the writer holds one small record per open
// folder, never the tree. The root object also says whether the walk came
// to its end with every folder read ("complete"), how it ended otherwise
// ("stopped", "failure": a root that could not be opened is a failure) and
// its counts, so that a partial file (a stopped walk) is still valid JSON
// and says so.
//
// "name" is the entry's own name, as on disk, whatever the listing's lines
// show; where a line shows it otherwise (an extension left out, a line
// break or control shown as a symbol), "shown_name" says how.
// Names that are not valid UTF-8 cannot be JSON strings: "name" then holds
// the name with U+FFFD for each invalid sequence and "name_bytes" the file
// system's bytes in base64, so that nothing is lost.

#include "FormatText.h"
#include "FormatWriters.h"
#include "ReportText.h"

#include <vector>

namespace listing {

namespace {

class JsonWriter final : public ListingWriter {
public:
    explicit JsonWriter(const ListingOptions& options) : options_(options) {}

    void begin(std::string_view root, Batch& batch) override
    {
        std::string& out = batch.text;
        out += "{";
        appendName(out, root);
        out += ",\"kind\":\"folder\"";
        open_.push_back(Open{true, false});
    }

    void entry(const WalkEntry& e, Batch& batch) override
    {
        std::string& out = batch.text;
        while (open_.size() > e.depth)
            close(out);
        Open& parent = open_.back();
        out += parent.childrenOpen ? ",{" : ",\"children\":[{";
        parent.childrenOpen = true;
        appendName(out, e.rawName, &e.shownName);
        const bool folder = e.kind == EntryKind::Folder;
        out += folder ? ",\"kind\":\"folder\"" : ",\"kind\":\"file\"";
        if (options_.size != SizeColumn::None && !folder) {
            out += ",\"size\":";
            appendNumberOrNull(out, e.size);
        }
        if (options_.date) {
            out += ",\"modified\":";
            appendNumberOrNull(out, e.modified);
        }
        if (folder && options_.counts && e.counted) {
            out += ",\"files\":" + std::to_string(e.files) + ",\"folders\":" + std::to_string(e.folders);
        }
        if (folder && e.totalled)
            appendTotal(out, e.total, e.totalComplete);
        if (folder)
            open_.push_back(Open{e.entered, false});
        else
            out += "}";
    }

    void skipped(const SkippedFolder& folder, Batch& batch) override
    {
        std::string& out = batch.text;
        Open& top = open_.back();
        if (folder.reason != SkipReason::Incomplete)
            top.entered = false;
        out += ",\"skipped\":{\"reason\":\"";
        out += skipReasonWord(folder.reason);
        out += "\",\"message\":";
        appendJsonString(out, skipReasonText(folder.reason, folder.error));
        out += "}";
    }

    void end(const WalkEnd& end, Batch& batch) override
    {
        std::string& out = batch.text;
        while (open_.size() > 1)
            close(out);
        closeChildren(out, open_.back());
        // Complete: every folder listed was read to its end. A script that
        // finds it false learns why from "stopped", "failure" or the
        // folders' own "skipped".
        out += ",\"complete\":";
        out += end.how == WalkEnd::How::Completed && end.skipped == 0 ? "true" : "false";
        appendHowItEnded(out, end);
        out += ",\"total_folders\":" + std::to_string(end.folders);
        out += ",\"total_files\":" + std::to_string(end.files);
        if (end.totalled)
            appendTotal(out, end.rootTotal, end.rootTotalComplete); // the root's folder total
        else if (options_.size != SizeColumn::None)
            out += ",\"total_size\":" + decimalText(end.fileBytes);
        out += "}\n";
        open_.clear();
    }

private:
    struct Open {
        bool entered;
        bool childrenOpen;
    };

    static void closeChildren(std::string& out, const Open& folder)
    {
        if (folder.childrenOpen)
            out += "]";
        else if (folder.entered)
            out += ",\"children\":[]";
    }

    void close(std::string& out)
    {
        closeChildren(out, open_.back());
        out += "}";
        open_.pop_back();
    }

    static void appendName(std::string& out, std::string_view raw, const std::string_view* shown = nullptr)
    {
        out += "\"name\":";
        if (isValidUtf8(raw)) {
            appendJsonString(out, raw);
            if (shown && *shown != raw) {
                out += ",\"shown_name\":";
                appendJsonString(out, *shown);
            }
            return;
        }
        std::string repaired;
        appendValidUtf8(repaired, raw);
        appendJsonString(out, repaired);
        out += ",\"name_bytes\":\"";
        appendBase64(out, raw);
        out += "\"";
        if (shown && *shown != repaired) {
            out += ",\"shown_name\":";
            appendJsonString(out, *shown);
        }
    }

    // A folder total: everything listed below and the folder's own size;
    // total_complete false where it is a lower bound.
    static void appendTotal(std::string& out, const ByteTotal& total, bool complete)
    {
        out += ",\"total_size\":" + decimalText(total);
        out += complete ? ",\"total_complete\":true" : ",\"total_complete\":false";
    }

    static void appendNumberOrNull(std::string& out, std::int64_t value)
    {
        if (value == WalkEntry::kUnknown)
            out += "null";
        else
            out += std::to_string(value);
    }

    const ListingOptions options_;
    std::vector<Open> open_;
};

} // namespace

std::unique_ptr<ListingWriter> makeJsonWriter(const ListingOptions& options)
{
    return std::make_unique<JsonWriter>(options);
}

} // namespace listing
