#include "LinesWriter.h"

#include "DisplayName.h"
#include "FolderReader.h"
#include "FormatText.h"

namespace listing {

void appendCountsText(std::string& out, std::uint64_t files, std::uint64_t folders)
{
    out += kCountsFiles;
    appendNumber(out, files);
    out += kCountsFolders;
    appendNumber(out, folders);
}

std::string omittedText(std::uint64_t entries)
{
    std::string text = "…（";
    appendGroupedDigits(text, std::to_string(entries));
    text += " 件、省略）";
    return text;
}

std::string summaryLine(const WalkEnd& end, const ListingOptions& options)
{
    std::string line = "フォルダー ";
    appendGroupedDigits(line, std::to_string(end.folders));
    line += "、ファイル ";
    appendGroupedDigits(line, std::to_string(end.files + end.unlistedFiles));
    if (end.totalled) {
        // The root's total, everything listed below it and its own size.
        line += "、合計 ";
        if (!end.rootTotalComplete)
            line += kLowerBoundMark;
        if (options.size == SizeColumn::Short)
            appendSize(line, end.rootTotal, options.size);
        else
            appendGroupedDigits(line, decimalText(end.rootTotal));
    } else if (options.size != SizeColumn::None && !options.foldersOnly) {
        line += "、合計 ";
        if (options.size == SizeColumn::Bytes)
            appendGroupedDigits(line, decimalText(end.fileBytes));
        else
            appendSize(line, end.fileBytes, options.size);
    }
    return line;
}

LinesWriter::LinesWriter(const ListingOptions& options, bool realNames)
    : options_(options), unit_(indentUnit(options)), tree_(options.treeLines),
      decorated_(options.size != SizeColumn::None || options.date || options.markFolders || options.counts
                 || options.links != LinkMode::Follow),
      realNames_(realNames), showLinks_(options.links == LinkMode::Show), date_(options.timeStyle)
{
}

void LinesWriter::begin(std::string_view root, Batch& out)
{
    // The root goes through the same sanitising as every name below it, so
    // that a folder name holding a line break cannot split the line.
    if (realNames_)
        out.realNames.addPooled(out.lines, root, true); // the root line names the root itself
    appendDisplayName(out.text, root);
    out.text.push_back('\n');
    ++out.lines;
}

void LinesWriter::end(const WalkEnd& end, Batch& out)
{
    // Totals only for a walk that came to its end: a stopped one would pass
    // its part off as the whole, an unreadable root its nothing as an empty
    // folder.
    if (!options_.summary || end.how != WalkEnd::How::Completed)
        return;
    if (realNames_)
        out.realNames.notEntries.push_back(std::uint32_t(out.lines));
    out.text += summaryLine(end, options_);
    out.text.push_back('\n');
    ++out.lines;
}

void LinesWriter::omitted(std::size_t depth, std::uint64_t entries, Batch& out)
{
    // A line of the folder's level below it, the only one there: the tree
    // draws it as the last.
    if (tree_) {
        WalkEntry stand;
        stand.depth = depth;
        stand.last = true;
        out.text.append(treeIndent(stand));
    } else {
        out.text.append(unitIndent(depth));
    }
    if (realNames_)
        out.realNames.notEntries.push_back(std::uint32_t(out.lines)); // it names no entry
    out.text += omittedText(entries);
    out.text.push_back('\n');
    ++out.lines;
}

std::string_view LinesWriter::treeIndent(const WalkEntry& entry)
{
    // The levels above this entry are its folder's and that folder's
    // ancestors': an entry comes right after its folder's entry or after an
    // entry of the same folder or below it, so the pieces of deeper levels
    // are dropped here.
    const std::size_t above = entry.depth - 1;
    if (treeEnds_.size() > above)
        treeEnds_.resize(above);
    treePrefix_.resize(treeEnds_.empty() ? 0 : treeEnds_.back());
    treeLine_.assign(treePrefix_);
    treeLine_ += entry.last ? kTreeCorner : kTreeBranch;
    if (entry.kind == EntryKind::Folder) {
        // Its entries' lines carry its piece.
        treePrefix_ += entry.last ? kTreeBlank : kTreeBar;
        treeEnds_.push_back(treePrefix_.size());
    }
    return treeLine_;
}

std::string_view LinesWriter::decorate(const WalkEntry& entry)
{
    const bool folder = entry.kind == EntryKind::Folder;
    text_.assign(entry.shownName);
    if (folder && options_.markFolders)
        text_ += kPathSeparator;
    if (showLinks_ && !entry.shownLinkTarget.empty()) {
        text_ += kLinkArrow;
        text_ += entry.shownLinkTarget;
    }
    if (!entry.firstPath.empty()) {
        text_ += kListedBefore;
        text_ += entry.firstPath;
    }
    if (entry.counted && options_.counts) {
        text_ += kCountsOpen;
        appendCountsText(text_, entry.files, entry.folders);
        text_ += kCountsClose;
    }
    if (options_.size != SizeColumn::None) {
        text_ += '\t';
        // A folder's own size says nothing of what it holds: its cell is
        // empty, or its total.
        if (folder && entry.totalled)
            appendTotal(text_, entry.total, entry.totalComplete, options_.size);
        if (!folder) {
            if (entry.size == WalkEntry::kUnknown)
                text_ += kUnknownCell;
            else
                appendSize(text_, std::uint64_t(entry.size), options_.size);
        }
    }
    if (options_.date) {
        text_ += '\t';
        date_.append(text_, entry.modified);
    }
    return text_;
}

// Only where the line's name is not the entry's: the whole name where the
// line made it safe, otherwise the extension the line leaves out.
void LinesWriter::recordRealName(const WalkEntry& entry, Batch& out)
{
    RealNames& names = out.realNames;
    // A line that says more than the name (a link's target, a folder listed
    // before) names its entry whole, so that its path is the entry's.
    if (entry.madeSafe || (showLinks_ && !entry.shownLinkTarget.empty()) || !entry.firstPath.empty()) {
        names.addPooled(out.lines, entry.rawName, true);
        return;
    }
    if (entry.shownName.size() >= entry.rawName.size())
        return;
    const std::string_view suffix = entry.rawName.substr(entry.shownName.size());
    const std::uint32_t number = suffixes_.number(suffix, names);
    if (number != SuffixNumbers::kNone) {
        names.suffixed.push_back({static_cast<std::uint16_t>(out.lines), static_cast<std::uint16_t>(number)});
        return;
    }
    names.addPooled(out.lines, suffix, false);
}

} // namespace listing
