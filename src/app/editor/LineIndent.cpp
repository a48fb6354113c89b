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

    LineIndent indent;
    if (unit.empty())
        return indent;
    while (line.substr(indent.textStart).starts_with(unit)) {
        indent.textStart += unit.size();
        ++indent.level;
    }
    return indent;
}
