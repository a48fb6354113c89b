/*
 * Takes a listing line apart by comparing prefixes, without copying any of its bytes. lineIndent()
 * looks for a tree indent first and counts plain units only when no branch turns up; the textStart
 * it returns is where the text for entryName() begins.
 */
#include "LineIndent.h"

#include "LinesWriter.h"

namespace {

// The lines writer's pieces of a tree indent.
constexpr std::string_view kBranch = listing::kTreeBranch;
constexpr std::string_view kLastBranch = listing::kTreeCorner;
constexpr std::string_view kRail = listing::kTreeBar;
constexpr std::string_view kGap = listing::kTreeBlank;
// lineIndent() skips kBranch's size for either piece.
static_assert(kBranch.size() == kLastBranch.size());

} // namespace

LineIndent lineIndent(std::string_view line, std::string_view unit)
{
    // A tree indent: rails and gaps, then one branch.
    std::size_t at = 0;
    unsigned units = 0;
    for (;;) {
        const std::string_view rest = line.substr(at);
        if (rest.starts_with(kBranch) || rest.starts_with(kLastBranch))
            return {units + 1, at + kBranch.size()};
        if (rest.starts_with(kRail))
            at += kRail.size();
        else if (rest.starts_with(kGap))
            at += kGap.size();
        else
            break;
        ++units;
    }

    // Gaps passed without reaching a branch do not count, and the line is read again from its
    // start: eight spaces with a unit of two make level 4.
    LineIndent indent;
    // Every string starts with an empty one, so the loop below would never end.
    if (unit.empty())
        return indent;
    while (line.substr(indent.textStart).starts_with(unit)) {
        indent.textStart += unit.size();
        ++indent.level;
    }
    return indent;
}

std::string_view entryName(std::string_view text)
{
    if (const std::size_t tab = text.find('\t'); tab != std::string_view::npos)
        text = text.substr(0, tab);
    // A folder's counts, in the lines writer's form, end the text: the last
    // opening bracket of the text is theirs.
    using listing::kCountsClose, listing::kCountsFiles, listing::kCountsFolders, listing::kCountsOpen;
    const std::size_t open = text.rfind(kCountsOpen);
    if (open == std::string_view::npos || !text.ends_with(kCountsClose))
        return text;
    std::string_view counts = text.substr(open + kCountsOpen.size());
    counts.remove_suffix(kCountsClose.size());
    if (!counts.starts_with(kCountsFiles))
        return text;
    counts.remove_prefix(kCountsFiles.size());
    const std::size_t middle = counts.find(kCountsFolders);
    if (middle == std::string_view::npos)
        return text;
    const auto digits = [](std::string_view number) {
        return !number.empty() && number.find_first_not_of("0123456789") == std::string_view::npos;
    };
    // Both numbers must be plain digits, else the bracket is taken as part of the name and stays.
    if (digits(counts.substr(0, middle)) && digits(counts.substr(middle + kCountsFolders.size())))
        return text.substr(0, open);
    return text;
}
