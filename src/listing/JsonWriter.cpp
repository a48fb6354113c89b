// JSON: one object per entry, a folder's entries in its "children" array,
// written as the walk goes: the writer holds one small record per open
// folder, never the tree. The root object also says whether the walk came
// to its end with every folder read ("complete"), how it ended otherwise
// ("stopped", "failure": a root that could not be opened is a failure) and
// its counts, so that a partial file (a stopped walk) is still valid JSON
// and says so. The root's "options" records the options the listing was
// made with, so that it can be read back and compared later, and its
// "listed_at" when the listing was made (ISO 8601 with the local offset; a
// listing read back keeps its own).
//
// "name" is the entry's own name, as on disk, whatever the listing's lines
// show; where a line shows it otherwise (an extension left out, a line
// break or control shown as a symbol), "shown_name" says how.
// Names that are not valid UTF-8 cannot be JSON strings: "name" then holds
// the name with U+FFFD for each invalid sequence and "name_bytes" the file
// system's bytes in base64, so that nothing is lost.
//
// A link, in every link mode, has "link_target": its target as the system
// gives it (with "link_target_bytes" in base64 where that is not valid
// UTF-8, as "name_bytes"). With LinkMode::Once a folder listed before has
// "already_listed" ({"reason": "already-listed", "message", "path": its
// first line's path as the listing shows paths}) and no "children".
// A folder holding more entries than the file limit has "omitted" (how
// many it holds) instead of "children".

#include "FormatText.h"
#include "FormatWriters.h"
#include "ListedAt.h"
#include "OptionWords.h"
#include "ReportText.h"

#include <optional>
#include <vector>

namespace listing {

namespace {

class JsonWriter final : public ListingWriter {
public:
    explicit JsonWriter(const ListingOptions& options) : options_(options) {}

    void setListedAt(std::string_view when) override { listedAt_ = std::string(when); }

    void begin(std::string_view root, Batch& batch) override
    {
        std::string& out = batch.text;
        out += "{";
        appendName(out, root);
        out += ",\"kind\":\"folder\"";
        // --- Catalogue ---
        if (!listedAt_) {
            out += ",\"listed_at\":";
            appendJsonString(out, listedAtNow());
        } else if (!listedAt_->empty()) {
            out += ",\"listed_at\":";
            appendJsonString(out, *listedAt_);
        }
        // --- end of catalogue ---
        appendOptions(out);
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
        // An order by size or date records what it went by (a folder's
        // own size too), so that a read-back puts entries in the same order.
        if ((options_.size != SizeColumn::None && !folder) || options_.order == NameOrder::Size) {
            out += ",\"size\":";
            appendNumberOrNull(out, e.size);
        }
        if (options_.date || options_.order == NameOrder::Date) {
            out += ",\"modified\":";
            appendNumberOrNull(out, e.modified);
        }
        if (folder && options_.counts && e.counted) {
            out += ",\"files\":" + std::to_string(e.files) + ",\"folders\":" + std::to_string(e.folders);
        }
        if (!e.linkTarget.empty())
            appendLinkTarget(out, e.linkTarget);
        if (!e.firstPath.empty()) {
            out += ",\"already_listed\":{\"reason\":\"already-listed\",\"message\":";
            appendJsonString(out, alreadyListedText(e.firstPath));
            out += ",\"path\":";
            appendJsonString(out, e.firstPath);
            out += "}";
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
        // The system's error number, so that a read-back says the same words.
        if (folder.error != 0)
            out += ",\"error\":" + std::to_string(folder.error);
        out += "}";
    }

    // The crowded folder is the open one: it says how many entries it holds,
    // and has no "children".
    void omitted(std::size_t, std::uint64_t entries, Batch& batch) override
    {
        open_.back().entered = false;
        batch.text += ",\"omitted\":" + std::to_string(entries);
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
        // With folders only, what the summary counts besides the folders, so
        // that a read-back can say it too.
        if (options_.foldersOnly)
            out += ",\"unlisted_files\":" + std::to_string(end.unlistedFiles);
        out += "}\n";
        open_.clear();
    }

private:
    // --- The listing's options, for a later read-back or comparison ---
    // What decides which entries the listing holds and what it says of
    // them; how lines look (indent, marks, tree lines, summary) is the
    // reader's own choice and is not recorded.
    void appendOptions(std::string& out) const
    {
        const auto flag = [&](std::string_view key, bool on) {
            out += ",\"";
            out += key;
            out += on ? "\":true" : "\":false";
        };
        const auto patterns = [&](std::string_view key, const std::vector<std::string>& list) {
            out += ",\"";
            out += key;
            out += "\":[";
            for (std::size_t i = 0; i < list.size(); ++i) {
                std::string pattern;
                appendValidUtf8(pattern, list[i]);
                if (i)
                    out += ",";
                appendJsonString(out, pattern);
            }
            out += "]";
        };
        out += ",\"options\":{\"order\":\"";
        out += orderWord(options_.order);
        out += "\"";
        flag("strip_extensions", options_.stripExtensions);
        flag("folders_only", options_.foldersOnly);
        patterns("excludes", options_.excludes);
        out += ",\"max_depth\":" + std::to_string(options_.maxDepth);
        out += ",\"size\":\"";
        out += sizeColumnWord(options_.size);
        out += "\"";
        flag("date", options_.date);
        flag("counts", options_.counts);
        flag("one_file_system", options_.oneFileSystem);
        // What links, patterns, hidden and ignored entries, the order's
        // turns, crowded folders and the date's form did.
        out += ",\"links\":\"";
        out += linkModeWord(options_.links);
        out += "\"";
        flag("ignore_case", options_.ignoreCase);
        flag("no_hidden", options_.noHidden);
        flag("gitignore", options_.gitignore);
        flag("reverse", options_.reverse);
        flag("folders_first", options_.foldersFirst);
        out += ",\"file_limit\":" + std::to_string(options_.fileLimit);
        out += ",\"time_style\":\"";
        out += timeStyleWord(options_.timeStyle);
        out += "\"";
        // Folder totals and include patterns.
        out += ",\"folder_totals\":\"";
        out += folderTotalsWord(options_.folderTotals);
        out += "\"";
        patterns("includes", options_.includes);
        out += "}";
    }
    // --- end of the options ---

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

    // "key": the text, and where it is not valid UTF-8 the text with U+FFFD
    // and "key_bytes": its bytes in base64, so that nothing is lost. Gives
    // back the text as written (in repaired where it was repaired).
    static std::string_view appendExactText(std::string& out, std::string_view key, std::string_view raw,
                                            std::string& repaired)
    {
        out += '"';
        out += key;
        out += "\":";
        if (isValidUtf8(raw)) {
            appendJsonString(out, raw);
            return raw;
        }
        appendValidUtf8(repaired, raw);
        appendJsonString(out, repaired);
        out += ",\"";
        out += key;
        out += "_bytes\":\"";
        appendBase64(out, raw);
        out += "\"";
        return repaired;
    }

    static void appendName(std::string& out, std::string_view raw, const std::string_view* shown = nullptr)
    {
        std::string repaired;
        const std::string_view written = appendExactText(out, "name", raw, repaired);
        if (shown && *shown != written) {
            out += ",\"shown_name\":";
            appendJsonString(out, *shown);
        }
    }

    static void appendLinkTarget(std::string& out, std::string_view target)
    {
        out += ',';
        std::string repaired;
        appendExactText(out, "link_target", target, repaired);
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
    // Not set: now; empty: a listing read back that does not say.
    std::optional<std::string> listedAt_;
};

} // namespace

std::unique_ptr<ListingWriter> makeJsonWriter(const ListingOptions& options)
{
    return std::make_unique<JsonWriter>(options);
}

} // namespace listing
