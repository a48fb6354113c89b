/*
 * Writes the differences between two listings as text, Markdown, CSV, JSON or HTML. A caller picks
 * a writer through the factory at the end, then calls begin once, change for each difference and
 * end once; each call appends to the caller's string. The text, Markdown and HTML writers share
 * one helper for the details of a change, while CSV and JSON write plain numbers. HTML differs
 * most: it rebuilds a folder tree from the flat paths and feeds it to the listing's page writer
 * through a batch, so changes below one folder must arrive together.
 */
#include "ChangeWriters.h"

#include "ColumnText.h"
#include "DisplayName.h"
#include "FolderReader.h"
#include "FormatText.h"
#include "FormatWriters.h"
#include "LinesWriter.h"

#include <vector>

namespace listing {

namespace {

constexpr std::string_view kArrow = " → ";

// Sign and space together are two characters, so paths line up in the text form; Markdown keeps
// only the first.
std::string_view sign(Change::What what)
{
    switch (what) {
    case Change::What::Added:
        return "+ ";
    case Change::What::Removed:
        return "- ";
    case Change::What::Changed:
        break;
    }
    return "~ ";
}

// These words go unchanged into CSV and JSON, so programs reading those outputs depend on their
// spelling.
std::string_view word(Change::What what)
{
    switch (what) {
    case Change::What::Added:
        return "added";
    case Change::What::Removed:
        return "removed";
    case Change::What::Changed:
        break;
    }
    return "changed";
}

// What a line shows of a change after its path: a folder's contents, a
// changed file's size and date before → after, a changed link's target
// before → after ("-> 前 → 後"; "（なし）" for no link).
class ChangeText {
public:
    explicit ChangeText(SizeColumn form) : form_(form) {}

    // The text and Markdown forms have no field for the kind, so the trailing separator marks a
    // folder.
    void appendPath(std::string& out, const Change& c)
    {
        appendDisplayName(out, c.path);
        if (c.kind == EntryKind::Folder)
            out += kPathSeparator;
    }

    // The open and close strings wrap only a folder's counts, while the separator goes before each
    // field of a changed entry. With a tab, a changed file gives tab, sizes, tab, dates. An added
    // or removed file appends nothing, which callers can test for.
    void appendDetail(std::string& out, const Change& c, std::string_view open, std::string_view close,
                      std::string_view separator)
    {
        if (c.kind == EntryKind::Folder && c.what != Change::What::Changed) {
            out += open;
            appendCountsText(out, c.files, c.folders);
            out += close;
            return;
        }
        if (c.what != Change::What::Changed)
            return;
        if (c.kind == EntryKind::File) {
            out += separator;
            appendSizeCell(out, c.sizeBefore);
            out += kArrow;
            appendSizeCell(out, c.sizeAfter);
            out += separator;
            date_.append(out, c.modifiedBefore);
            out += kArrow;
            date_.append(out, c.modifiedAfter);
        }
        // Not an alternative to the file branch: a changed file whose link also changed shows
        // sizes, dates and then targets.
        if (c.linkChanged) {
            out += separator;
            out += "-> ";
            appendTarget(out, c.linkTargetBefore);
            out += kArrow;
            appendTarget(out, c.linkTargetAfter);
        }
    }

private:
    static void appendTarget(std::string& out, std::string_view target)
    {
        // An empty target means there was no link on that side, so a new link to x reads "-> （なし）
        // → x".
        if (target.empty())
            out += "（なし）";
        else
            appendDisplayName(out, target);
    }

    void appendSizeCell(std::string& out, std::int64_t size)
    {
        // Negative means unknown and must be caught before the cast, which would turn -1 into
        // 18446744073709551615.
        if (size < 0)
            out += kUnknownCell;
        else
            appendSize(out, std::uint64_t(size), form_);
    }

    SizeColumn form_;
    DateText date_;
};

// One line per change, then the totals. The roots are not written, so the first line is already a
// change, or the totals when nothing differs.
class TextChanges final : public ChangeWriter {
public:
    explicit TextChanges(SizeColumn form) : text_(form) {}
    void begin(std::string_view, std::string_view, std::string&) override {}
    void change(const Change& c, std::string& out) override
    {
        out += sign(c.what);
        text_.appendPath(out, c);
        text_.appendDetail(out, c, kCountsOpen, kCountsClose, "\t");
        out += '\n';
    }
    void end(const CompareTotals& totals, std::string& out) override
    {
        out += changeTotalsLine(totals);
        out += '\n';
    }

private:
    ChangeText text_;
};

// Markdown: the roots, a bullet per change with its sign in a code span,
// the totals in a paragraph.
class MarkdownChanges final : public ChangeWriter {
public:
    explicit MarkdownChanges(SizeColumn form) : text_(form) {}
    void begin(std::string_view oldRoot, std::string_view newRoot, std::string& out) override
    {
        out += "# ";
        appendCode(out, oldRoot);
        out += kArrow;
        appendCode(out, newRoot);
        out += "\n\n";
    }
    void change(const Change& c, std::string& out) override
    {
        // Path and detail are built apart from the output because the fence of a code span depends
        // on the whole text inside it.
        std::string path;
        text_.appendPath(path, c);
        std::string detail;
        text_.appendDetail(detail, c, "", "", " ");
        out += "- `";
        // Drops the sign's space, which would otherwise stand inside the code span.
        out += sign(c.what).substr(0, 1);
        out += "` ";
        appendCode(out, path);
        if (!detail.empty()) {
            out += ' ';
            // A changed entry's detail starts with the separator; that space is already written
            // outside the span, so it is cut here. Folder counts have an empty opening and
            // normally lose nothing.
            appendCode(out, std::string_view(detail).substr(detail.front() == ' ' ? 1 : 0));
        }
        out += '\n';
    }
    void end(const CompareTotals& totals, std::string& out) override
    {
        // The blank line ends the bullet list; without it the totals would be read as part of the
        // last bullet.
        out += "\n";
        out += changeTotalsLine(totals);
        out += "\n";
    }

private:
    // A code span that holds the text as it is: fenced with one more
    // backtick than the longest run inside, padded where it starts or ends
    // with one.
    static void appendCode(std::string& out, std::string_view raw)
    {
        std::string text;
        // Converted first, so that the fence is measured against the text as shown, not the raw
        // name.
        appendDisplayName(text, raw);
        appendMarkdownCode(out, text);
    }

    ChangeText text_;
};

// An unknown value leaves the cell empty, which keeps it distinct from a real 0.
void appendNumberCell(std::string& out, std::int64_t value)
{
    if (value != WalkEntry::kUnknown)
        out += std::to_string(value);
}

// CSV: change,path,path_bytes,kind,size_before,size_after,modified_before,
// modified_after,files,folders,link_target_before,link_target_after; the
// path as on disk (U+FFFD where it is not UTF-8, its bytes in path_bytes
// then); the targets only for a changed link.
class CsvChanges final : public ChangeWriter {
public:
    void begin(std::string_view, std::string_view, std::string& out) override
    {
        out += "change,path,path_bytes,kind,size_before,size_after,modified_before,modified_after,files,folders,"
               "link_target_before,link_target_after\r\n";
    }
    // Every row must carry eleven commas for its twelve columns, whichever values are absent; each
    // branch below therefore writes the same number of separators as its counterpart.
    void change(const Change& c, std::string& out) override
    {
        out += word(c.what);
        out += ',';
        std::string path;
        appendValidUtf8(path, c.path);
        appendCsvField(out, path);
        out += ',';
        // Base64 contains no comma, quote or line break, so this cell needs no quoting.
        if (!isValidUtf8(c.path))
            appendBase64(out, c.path);
        out += c.kind == EntryKind::Folder ? ",folder," : ",file,";
        appendNumberCell(out, c.sizeBefore);
        out += ',';
        appendNumberCell(out, c.sizeAfter);
        out += ',';
        appendNumberCell(out, c.modifiedBefore);
        out += ',';
        appendNumberCell(out, c.modifiedAfter);
        out += ',';
        if (c.kind == EntryKind::Folder && c.what != Change::What::Changed)
            out += std::to_string(c.files) + "," + std::to_string(c.folders);
        else
            out += ',';
        out += ',';
        if (c.linkChanged) {
            std::string target;
            appendValidUtf8(target, c.linkTargetBefore);
            appendCsvField(out, target);
            out += ',';
            target.clear();
            appendValidUtf8(target, c.linkTargetAfter);
            appendCsvField(out, target);
        } else {
            out += ',';
        }
        out += "\r\n";
    }
    // No totals row, so that each line after the header is a change.
    void end(const CompareTotals&, std::string&) override {}
};

// JSON: {"old", "new", "changes": [{"change", "path", "kind", ...}],
// "added", "removed", "changed", "complete"}.
class JsonChanges final : public ChangeWriter {
public:
    // Opens an object and an array that only end() closes; the output is not valid JSON until
    // then.
    void begin(std::string_view oldRoot, std::string_view newRoot, std::string& out) override
    {
        out += "{\"old\":";
        appendText(out, oldRoot);
        out += ",\"new\":";
        appendText(out, newRoot);
        out += ",\"changes\":[";
    }
    void change(const Change& c, std::string& out) override
    {
        // The comma goes before every change but the first, as it is not known here whether
        // another follows. The flag is not reset, so a writer serves one comparison.
        out += first_ ? "{\"change\":\"" : ",{\"change\":\"";
        first_ = false;
        out += word(c.what);
        out += "\",\"path\":";
        appendText(out, c.path);
        if (!isValidUtf8(c.path)) {
            out += ",\"path_bytes\":\"";
            appendBase64(out, c.path);
            out += '"';
        }
        out += c.kind == EntryKind::Folder ? ",\"kind\":\"folder\"" : ",\"kind\":\"file\"";
        const auto number = [&](std::string_view key, std::int64_t value) {
            // An unknown number leaves out its key altogether, rather than writing null or a
            // misleading value.
            if (value == WalkEntry::kUnknown)
                return;
            out += ",\"";
            out += key;
            out += "\":" + std::to_string(value);
        };
        number("size_before", c.sizeBefore);
        number("size_after", c.sizeAfter);
        number("modified_before", c.modifiedBefore);
        number("modified_after", c.modifiedAfter);
        if (c.kind == EntryKind::Folder && c.what != Change::What::Changed)
            out += ",\"files\":" + std::to_string(c.files) + ",\"folders\":" + std::to_string(c.folders);
        if (c.linkChanged) {
            out += ",\"link_target_before\":";
            appendText(out, c.linkTargetBefore);
            out += ",\"link_target_after\":";
            appendText(out, c.linkTargetAfter);
        }
        out += '}';
    }
    void end(const CompareTotals& totals, std::string& out) override
    {
        out += "],\"added\":" + std::to_string(totals.added);
        out += ",\"removed\":" + std::to_string(totals.removed);
        out += ",\"changed\":" + std::to_string(totals.changed);
        out += ",\"complete\":";
        // Complete only when the comparison was neither stopped nor left anything uncompared;
        // either one alone gives false.
        out += totals.stopped || totals.notCompared ? "false" : "true";
        out += "}\n";
    }

private:
    static void appendText(std::string& out, std::string_view raw)
    {
        // JSON text must be Unicode, so invalid bytes are replaced before quoting. For a change's
        // path the original bytes are kept in path_bytes.
        std::string text;
        appendValidUtf8(text, raw);
        appendJsonString(out, text);
    }
    bool first_ = true;
};

// HTML: the listing's page (HtmlWriter.cpp) over the tree of changes: the
// folders above a change as they come (unchanged, opened and closed as any
// folder), then the change, named after its sign with its details after the
// name; a folder added or removed whole with what it holds as its counts.
class HtmlChanges final : public ChangeWriter {
public:
    explicit HtmlChanges(SizeColumn form) : text_(form)
    {
        // Extensions stay, since names differing only there must be told apart, and counts are on
        // for folders added or removed whole.
        ListingOptions options;
        options.stripExtensions = false;
        options.counts = true;
        page_ = makeHtmlChangesWriter(options);
    }
    void begin(std::string_view, std::string_view newRoot, std::string& out) override
    {
        page_->begin(newRoot, batch_);
        take(out);
    }
    void change(const Change& c, std::string& out) override
    {
        // The path's folders: those already open stay, the others are
        // opened.
        std::vector<std::string_view> names;
        // Splits the path at its separators: "a/b/c.txt" gives a, b and c.txt, and a path without
        // one gives a single name.
        for (std::size_t from = 0;;) {
            const std::size_t to = c.path.find(kPathSeparator, from);
            names.push_back(c.path.substr(from, to == std::string_view::npos ? std::string_view::npos : to - from));
            if (to == std::string_view::npos)
                break;
            from = to + 1;
        }
        std::size_t same = 0;
        // The last name is the change itself and never counts as a shared folder. With a and b
        // open, the path a/c/d shares only a: b is dropped from the stack and c is opened below.
        while (same < open_.size() && same + 1 < names.size() && open_[same] == names[same])
            ++same;
        open_.resize(same);
        WalkEntry e;
        std::string shown;
        for (; open_.size() + 1 < names.size();) {
            const std::string_view folder = names[open_.size()];
            shown.clear();
            appendDisplayName(shown, folder);
            e = WalkEntry();
            // Depth starts at 1 for entries directly under the root. No closing call is made for
            // folders left behind; the writer is given only the next entry's depth.
            e.depth = open_.size() + 1;
            e.rawName = folder;
            e.shownName = shown;
            e.kind = EntryKind::Folder;
            e.entered = true;
            page_->entry(e, batch_);
            open_.emplace_back(folder);
        }
        shown.assign(sign(c.what));
        appendDisplayName(shown, names.back());
        // The details become part of the shown name only; the raw name stays the real one.
        if (c.what == Change::What::Changed)
            text_.appendDetail(shown, c, "", "", "  ");
        // Starts afresh, so that nothing set for a parent folder above carries over to the change.
        e = WalkEntry();
        e.depth = names.size();
        e.rawName = names.back();
        e.shownName = shown;
        e.kind = c.kind;
        if (c.kind == EntryKind::Folder && c.what != Change::What::Changed) {
            e.counted = true;
            e.files = c.files;
            e.folders = c.folders;
        }
        // A folder whose link changed: the changes below it come inside it.
        e.entered = c.kind == EntryKind::Folder && c.what == Change::What::Changed;
        page_->entry(e, batch_);
        // Kept on the stack so that a later change below this folder finds it open and does not
        // write it a second time.
        if (e.entered)
            open_.emplace_back(names.back());
        // Counts changes alone; the unchanged folders opened above them are left out of the figure
        // given at the end.
        ++entries_;
        take(out);
    }
    void end(const CompareTotals& totals, std::string& out) override
    {
        const std::string line = changeTotalsLine(totals);
        WalkEnd end;
        end.how = totals.stopped ? WalkEnd::How::Stopped : WalkEnd::How::Completed;
        end.files = entries_;
        end.totalsText = line;
        page_->end(end, batch_);
        take(out);
    }

private:
    // The page writer fills a batch, not a string. Clearing it after each hand-over keeps earlier
    // text from being written again.
    void take(std::string& out)
    {
        out += batch_.text;
        batch_.clear();
    }

    ChangeText text_;
    std::unique_ptr<ListingWriter> page_;
    Batch batch_;
    std::vector<std::string> open_; // the folders above the last change
    std::uint64_t entries_ = 0;
};

} // namespace

// Has no line end, so callers add their own or embed it in a page. Zeros are written too: "追加 3、削除
// 0、変更 12".
std::string changeTotalsLine(const CompareTotals& totals)
{
    std::string line = "追加 ";
    appendGroupedDigits(line, std::to_string(totals.added));
    line += "、削除 ";
    appendGroupedDigits(line, std::to_string(totals.removed));
    line += "、変更 ";
    appendGroupedDigits(line, std::to_string(totals.changed));
    return line;
}

std::unique_ptr<ChangeWriter> makeChangeWriter(ChangeFormat format, SizeColumn sizeForm)
{
    // Any form other than Short becomes Bytes, so a changed file shows its sizes whichever column
    // the listing was asked for.
    const SizeColumn form = sizeForm == SizeColumn::Short ? SizeColumn::Short : SizeColumn::Bytes;
    switch (format) {
    // Text leaves the switch for the final return, which also covers a value outside the
    // enumeration.
    case ChangeFormat::Text:
        break;
    case ChangeFormat::Markdown:
        return std::make_unique<MarkdownChanges>(form);
    case ChangeFormat::Csv:
        return std::make_unique<CsvChanges>();
    case ChangeFormat::Json:
        return std::make_unique<JsonChanges>();
    case ChangeFormat::Html:
        return std::make_unique<HtmlChanges>(form);
    }
    return std::make_unique<TextChanges>(form);
}

} // namespace listing
