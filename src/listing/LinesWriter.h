#pragma once
// The lines: the listing as the text box, the saved format and a shell show
// it. The root as given on a line of its own, then a line per entry: its
// indent (the listing's unit once per level, or the tree's pieces), its
// name and what the options add (the folder mark, the counts, the size and
// date columns after tabs), and the closing summary of a walk that came to
// its end. By default a line is its indent and its name and nothing else.
//
// The job holds this writer as itself, not behind ListingWriter: a line
// costs no virtual call of its own, and by default no copy of the name.
// The window reads the lines back (LineIndent): the tree's pieces and the
// counts' form are defined here, once.

#include "ColumnText.h"
#include "ListingWriter.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace listing {

// A tree's indent, as tree(1) draws it: per ancestor level a bar while that
// ancestor has siblings below it, blanks once it was the last; then the
// entry's own branch, a corner for the last of its folder.
inline constexpr std::string_view kTreeBranch = "├── ";
inline constexpr std::string_view kTreeCorner = "└── ";
inline constexpr std::string_view kTreeBar = "│   ";
inline constexpr std::string_view kTreeBlank = "    ";

// A folder's counts after its name: " (ファイル N、フォルダー M)", what it
// holds directly.
inline constexpr std::string_view kCountsOpen = " (";
inline constexpr std::string_view kCountsFiles = "ファイル ";
inline constexpr std::string_view kCountsFolders = "、フォルダー ";
inline constexpr std::string_view kCountsClose = ")";
// After a name (and a folder's mark): with LinkMode::Show a link's target,
// "名前 -> 行き先" as tree(1) shows links; with LinkMode::Once a folder
// listed before, "名前 → 既出: 最初の行のパス".
inline constexpr std::string_view kLinkArrow = " -> ";
inline constexpr std::string_view kListedBefore = " → 既出: ";

// "ファイル N、フォルダー M", the counts without their brackets.
void appendCountsText(std::string& out, std::uint64_t files, std::uint64_t folders);

// The closing line of a listing with ListingOptions::summary, without its
// line break: "フォルダー F、ファイル G" and, with a size column, "、合計 S"
// (the listed files' sizes that could be read, in the column's form). The
// figures are grouped by thousands with "," as the window's status line
// writes them ("12,345"; a short size keeps its own form). With folders
// only, G counts the files of the entered folders as a folder's counts do,
// and no total is given: those files' sizes are not read.
std::string summaryLine(const WalkEnd& end, const ListingOptions& options);

class LinesWriter final : public ListingWriter {
public:
    // realNames: each batch also gets the records of the lines whose entry
    // is named otherwise on disk (RealNames.h), the root line's included.
    LinesWriter(const ListingOptions& options, bool realNames);

    // An entry's line without its line break, as its indent and the rest.
    // Views are valid until the next call.
    struct Line {
        std::string_view indent;
        std::string_view text;
    };
    Line line(const WalkEntry& entry)
    {
        const std::string_view indent = tree_ ? treeIndent(entry) : unitIndent(entry.depth);
        return {indent, decorated_ ? decorate(entry) : entry.shownName};
    }

    void begin(std::string_view root, Batch& out) override;
    void entry(const WalkEntry& entry, Batch& out) override
    {
        if (realNames_)
            recordRealName(entry, out);
        const Line parts = line(entry);
        out.text.append(parts.indent);
        out.text.append(parts.text);
        out.text.push_back('\n');
        ++out.lines;
    }
    // A report adds no line: the taker shows it beside the lines.
    void skipped(const SkippedFolder&, Batch&) override {}
    // A line "…（N 件、省略）" on the level of the contents it stands for.
    void omitted(std::size_t depth, std::uint64_t entries, Batch& out) override;
    void end(const WalkEnd& end, Batch& out) override;

private:
    std::string_view unitIndent(std::size_t depth)
    {
        const std::size_t want = unit_.size() * depth;
        while (indent_.size() < want)
            indent_ += unit_;
        return std::string_view(indent_.data(), want);
    }
    std::string_view treeIndent(const WalkEntry& entry);
    std::string_view decorate(const WalkEntry& entry);
    void recordRealName(const WalkEntry& entry, Batch& out);

    const ListingOptions options_;
    const std::string unit_;
    const bool tree_;
    // Anything besides the name: the line is put together in text_.
    const bool decorated_;
    const bool realNames_;
    // LinkMode::Show: a link's line shows its target.
    const bool showLinks_;
    std::string indent_;
    // The tree's pieces of the levels above the next entry, and where each
    // level's piece ends in it.
    std::string treePrefix_;
    std::vector<std::size_t> treeEnds_;
    std::string treeLine_;
    std::string text_;
    DateText date_;
    SuffixNumbers suffixes_;
};

} // namespace listing
