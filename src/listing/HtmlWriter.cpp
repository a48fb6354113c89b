// HTML: one page that holds its data as compact JSON, one array per entry in
// the walk's order ([depth, name, kind, size, modified, files, folders]; the
// last four only where a column or the counts ask for them; kind 0 a file,
// 1 a folder entered, 2 one not entered) and [-1, reason] after a folder
// that was not read, written as the walk goes. The page's script builds the
// tree from it when it opens (HtmlPage.cpp).

#include "FolderReader.h"
#include "FormatText.h"
#include "FormatWriters.h"
#include "HtmlPage.h"
#include "SkipReasonText.h"

namespace listing {

namespace {

class HtmlWriter final : public ListingWriter {
public:
    explicit HtmlWriter(const ListingOptions& options)
        : options_(options),
          extra_(options.size != SizeColumn::None || options.date || options.counts)
    {
    }

    void begin(std::string_view root, std::string& out) override
    {
        out += kHtmlPageHead;
        out += "{\"root\":";
        std::string shown;
        appendValidUtf8(shown, root);
        appendJsonString(out, shown, true);
        out += ",\"separator\":";
        out += kPathSeparator == '/' ? "\"/\"" : "\"\\\\\"";
        out += ",\"size\":";
        out += options_.size == SizeColumn::None ? "\"none\"" : options_.size == SizeColumn::Bytes ? "\"bytes\"" : "\"short\"";
        out += options_.date ? ",\"date\":true" : ",\"date\":false";
        out += options_.counts ? ",\"counts\":true}" : ",\"counts\":false}";
        out += "</script>\n<script id=\"data\" type=\"application/json\">[";
    }

    void entry(const WalkEntry& e, std::string& out) override
    {
        sawEntry_ = true;
        separate(out);
        out += '[';
        out += std::to_string(e.depth);
        out += ',';
        appendJsonString(out, e.shownName, true);
        const bool folder = e.kind == EntryKind::Folder;
        out += folder ? (e.entered ? ",1" : ",2") : ",0";
        if (extra_) {
            out += ',';
            appendNumberOrNull(out, folder || options_.size == SizeColumn::None ? WalkEntry::kUnknown : e.size);
            out += ',';
            appendNumberOrNull(out, options_.date ? e.modified : WalkEntry::kUnknown);
            if (folder && options_.counts && e.counted)
                out += ',' + std::to_string(e.files) + ',' + std::to_string(e.folders);
        }
        out += ']';
    }

    void skipped(const SkippedFolder& folder, std::string& out) override
    {
        if (!sawEntry_ && folder.reason != SkipReason::Incomplete)
            rootEntered_ = false;
        separate(out);
        out += "[-1,";
        appendJsonString(out, skipReasonText(folder.reason, folder.error), true);
        out += ']';
    }

    void end(const WalkEnd& end, std::string& out) override
    {
        out += "]</script>\n<script id=\"end\" type=\"application/json\">{\"complete\":";
        out += end.how == WalkEnd::How::Completed ? "true" : "false";
        out += ",\"rootEntered\":";
        out += rootEntered_ ? "true" : "false";
        out += ",\"folders\":" + std::to_string(end.folders) + ",\"files\":" + std::to_string(end.files) + "}";
        out += "</script>\n";
        out += kHtmlPageScript;
    }

private:
    void separate(std::string& out)
    {
        if (!first_)
            out += ",\n";
        first_ = false;
    }

    static void appendNumberOrNull(std::string& out, std::int64_t value)
    {
        if (value == WalkEntry::kUnknown)
            out += "null";
        else
            out += std::to_string(value);
    }

    const ListingOptions options_;
    const bool extra_;
    bool first_ = true;
    bool sawEntry_ = false;
    bool rootEntered_ = true;
};

} // namespace

std::unique_ptr<ListingWriter> makeHtmlWriter(const ListingOptions& options)
{
    return std::make_unique<HtmlWriter>(options);
}

} // namespace listing
