/*
 * Splits a listing line into its indent and the entry's own name, as views into the caller's
 * bytes. The offset that lineIndent gives is where the text for entryName begins.
 */
#include "LineIndent.h"

namespace {

// UTF-8 of "├── ", "└── ", "│   " and "    ".
constexpr std::string_view kBranch = "\xE2\x94\x9C\xE2\x94\x80\xE2\x94\x80 ";
constexpr std::string_view kLastBranch = "\xE2\x94\x94\xE2\x94\x80\xE2\x94\x80 ";
constexpr std::string_view kRail = "\xE2\x94\x82   ";
constexpr std::string_view kGap = "    ";

} // namespace

LineIndent lineIndent(std::string_view line, std::string_view unit)
{
    // A tree indent: rails and gaps, then one branch.
    std::size_t at = 0;
    unsigned units = 0;
    for (;;) {
        const std::string_view rest = line.substr(at);
        // Both branches are 10 bytes long, so one size serves for either. "│   ├── a" gives level
        // 2 and textStart 16: 6 bytes of rail, then 10 of branch.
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

    // No branch ended the run, so the units counted above are dropped and the line is read afresh.
    LineIndent indent;
    // Every text starts with an empty unit, so the loop below would never end.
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
    static constexpr std::string_view kFiles = " (ファイル ";
    static constexpr std::string_view kFolders = "、フォルダー ";
    // Searching from the back leaves the same words alone where they are part of the name itself.
    const std::size_t open = text.rfind(kFiles);
    if (open == std::string_view::npos || !text.ends_with(')'))
        return text;
    const std::string_view counts = text.substr(open + kFiles.size(), text.size() - open - kFiles.size() - 1);
    const std::size_t middle = counts.find(kFolders);
    if (middle == std::string_view::npos)
        return text;
    const auto digits = [](std::string_view number) {
        return !number.empty() && number.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (digits(counts.substr(0, middle)) && digits(counts.substr(middle + kFolders.size())))
        return text.substr(0, open);
    return text;
}
