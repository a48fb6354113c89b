// Markdown: the root as a paragraph, then a nested bullet list, two spaces
// deeper per level (CommonMark's content column of "- "). Names are escaped
// so that they show as typed: every ASCII character that can start or end
// markup gets a backslash, and blanks at either end, which a list item would
// drop, become "&#32;". Folders are bold with the separator after the name;
// counts, columns and reasons follow in code spans, whose text needs no
// escaping. A folder's item waits for the next entry, in case a report of
// it comes, so the writer holds one line at most. A link's target follows
// its name in every link mode ("-> 行き先"), and with LinkMode::Once a
// folder listed before says so ("既出: 最初の行のパス"), both in code spans
// too.

#include "ColumnText.h"
#include "DisplayName.h"
#include "FolderReader.h"
#include "FormatText.h"
#include "FormatWriters.h"
#include "LinesWriter.h"
#include "ReportText.h"


namespace listing {

namespace {

bool markupCharacter(char c)
{
    switch (c) {
    case '\\': case '`': case '*': case '_': case '[': case ']': case '<': case '>':
    case '#': case '!': case '&': case '|': case '~': case '+': case '-': case '=':
    case '.': case ')': case '(': case '{': case '}': case '"': case '\'': case ':':
        return true;
    default:
        return false;
    }
}

void appendEscaped(std::string& out, std::string_view text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && text[begin] == ' ') {
        out += "&#32;";
        ++begin;
    }
    std::size_t trailing = 0;
    while (end > begin && text[end - 1] == ' ') {
        --end;
        ++trailing;
    }
    for (std::size_t i = begin; i < end; ++i) {
        if (markupCharacter(text[i]))
            out.push_back('\\');
        out.push_back(text[i]);
    }
    for (; trailing > 0; --trailing)
        out += "&#32;";
}

void appendCodeSpan(std::string& out, std::string_view text)
{
    out += " `";
    out += text;
    out += "`";
}

// A code span of text that may hold backticks (a link's target, a path),
// after a blank.
void appendFencedCodeSpan(std::string& out, std::string_view text)
{
    out += ' ';
    appendMarkdownCode(out, text);
}

class MarkdownWriter final : public ListingWriter {
public:
    explicit MarkdownWriter(const ListingOptions& options) : options_(options), date_(options.timeStyle) {}

    void begin(std::string_view root, Batch& batch) override
    {
        std::string& out = batch.text;
        // Line breaks in the root would end its paragraph: shown as a
        // line shows them.
        std::string text;
        appendDisplayName(text, root);
        appendEscaped(out, text);
        out += "\n";
        rootHeld_ = true;
    }

    void entry(const WalkEntry& e, Batch& batch) override
    {
        std::string& out = batch.text;
        release(out);
        if (!listStarted_) {
            out += "\n";
            listStarted_ = true;
        }
        line_.assign(2 * (e.depth - 1), ' ');
        line_ += "- ";
        const bool folder = e.kind == EntryKind::Folder;
        if (folder)
            line_ += "**";
        appendEscaped(line_, e.shownName);
        if (folder) {
            line_ += kPathSeparator == '/' ? "/" : "\\\\";
            line_ += "**";
        }
        if (!e.shownLinkTarget.empty()) {
            cell_.assign("-> ");
            cell_ += e.shownLinkTarget;
            appendFencedCodeSpan(line_, cell_);
        }
        if (!e.firstPath.empty())
            appendFencedCodeSpan(line_, alreadyListedText(e.firstPath));
        if (folder && options_.counts && e.counted) {
            cell_.clear();
            appendCountsText(cell_, e.files, e.folders);
            appendCodeSpan(line_, cell_);
        }
        if (options_.size != SizeColumn::None && !folder) {
            cell_.clear();
            if (e.size == WalkEntry::kUnknown)
                cell_ = kUnknownCell;
            else
                appendSize(cell_, std::uint64_t(e.size), options_.size);
            appendCodeSpan(line_, cell_);
        }
        if (folder && e.totalled) {
            cell_.clear();
            appendTotal(cell_, e.total, e.totalComplete, options_.size);
            appendCodeSpan(line_, cell_);
        }
        if (options_.date) {
            cell_.clear();
            date_.append(cell_, e.modified);
            appendCodeSpan(line_, cell_);
        }
        if (folder) {
            held_ = true;
        } else {
            line_ += "\n";
            out += line_;
        }
    }

    void skipped(const SkippedFolder& folder, Batch& batch) override
    {
        std::string& out = batch.text;
        if (rootHeld_ && !listStarted_) {
            // The root's own report: a paragraph of its own.
            out += "\n`" + skipReasonText(folder.reason, folder.error) + "`\n";
            return;
        }
        if (!held_)
            return;
        appendCodeSpan(line_, skipReasonText(folder.reason, folder.error));
        release(out);
    }

    // An item of its own, as the lines have it.
    void omitted(std::size_t depth, std::uint64_t entries, Batch& batch) override
    {
        std::string& out = batch.text;
        release(out);
        if (!listStarted_) {
            out += "\n";
            listStarted_ = true;
        }
        out.append(2 * (depth - 1), ' ');
        out += "- ";
        out += omittedText(entries);
        out += "\n";
    }

    void end(const WalkEnd& end, Batch& batch) override
    {
        std::string& out = batch.text;
        release(out);
        if (options_.summary && end.how == WalkEnd::How::Completed) {
            out += "\n";
            appendEscaped(out, summaryLine(end, options_));
            out += "\n";
        }
    }

private:
    void release(std::string& out)
    {
        if (!held_)
            return;
        line_ += "\n";
        out += line_;
        held_ = false;
    }

    const ListingOptions options_;
    std::string line_;
    std::string cell_;
    bool held_ = false;
    bool rootHeld_ = false;
    bool listStarted_ = false;
    DateText date_;
};

} // namespace

std::unique_ptr<ListingWriter> makeMarkdownWriter(const ListingOptions& options)
{
    return std::make_unique<MarkdownWriter>(options);
}

} // namespace listing
