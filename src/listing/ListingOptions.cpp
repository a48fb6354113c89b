/*
 * Gives the indent text of one level and converts exclusion patterns between a list and the single
 * line a user edits. Splitting cuts the line at semicolons and passes each piece through local
 * trimming, which measures white space in whole UTF-8 characters. The functions share no state.
 */
#include "ListingOptions.h"


namespace listing {

namespace {

// The length of the white space character that text starts (or, with
// fromEnd, ends) with, 0 if none: ASCII white space and the Unicode spaces
// an input method or a paste brings in (no-break, ideographic, ...).
std::size_t whiteSpaceAt(std::string_view text, bool fromEnd)
{
    if (text.empty())
        return 0;
    const unsigned char edge = static_cast<unsigned char>(fromEnd ? text.back() : text.front());
    if (edge == ' ' || (edge >= '\t' && edge <= '\r'))
        return 1;
    static constexpr std::string_view kSpaces[] = {
        "\u0085", "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004",
        "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200A", "\u2028", "\u2029",
        "\u202F", "\u205F", "\u3000"};
    for (const std::string_view space : kSpaces) {
        if (fromEnd ? text.ends_with(space) : text.starts_with(space))
            return space.size();
    }
    return 0;
}

std::string_view trimmed(std::string_view text)
{
    // Each pass drops one whole character, because the Unicode spaces take two or three bytes.
    // Blank text shrinks to empty, for which whiteSpaceAt gives 0, ending both loops.
    while (const std::size_t n = whiteSpaceAt(text, false))
        text.remove_prefix(n);
    while (const std::size_t n = whiteSpaceAt(text, true))
        text.remove_suffix(n);
    return text;
}

} // namespace

std::string indentUnit(const ListingOptions& options)
{
    if (options.indent == IndentStyle::Tab)
        return std::string(1, '\t');
    if (options.spaces < 0)
        return std::string();
    // Negative values have returned above, so the cast cannot wrap; 0 gives one blank and 4 gives
    // five.
    return std::string(static_cast<std::size_t>(options.spaces) + 1, ' ');
}

std::vector<std::string> splitExcludes(std::string_view line)
{
    std::vector<std::string> patterns;
    // For "a;b" start goes 0, 2, 4 and the loop ends; start never passes line.size() inside it,
    // which substr requires.
    for (std::size_t start = 0; start <= line.size();) {
        std::size_t end = line.find(';', start);
        if (end == std::string_view::npos)
            end = line.size();
        if (const std::string_view piece = trimmed(line.substr(start, end - start)); !piece.empty())
            patterns.emplace_back(piece);
        start = end + 1;
    }
    return patterns;
}

std::string joinExcludes(const std::vector<std::string>& patterns)
{
    std::string line;
    for (const std::string& pattern : patterns) {
        if (!line.empty())
            line += ';';
        line += pattern;
    }
    return line;
}

} // namespace listing
