#include "ExcludePatterns.h"

#include "CaseFold.h"

#include <cstdint>
#include <utility>

namespace listing {

namespace {

// Decodes the character at text[pos] and moves pos past it. A byte that does
// not start a well-formed UTF-8 sequence is one character of its own, given
// a value above every code point so that it equals only the same byte.
char32_t nextChar(std::string_view text, std::size_t& pos)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char b0 = byte(pos);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    std::size_t length = 0;
    char32_t value = 0;
    char32_t lowest = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        value = b0 & 0x1F;
        lowest = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        value = b0 & 0x0F;
        lowest = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        value = b0 & 0x07;
        lowest = 0x10000;
    }
    if (length != 0 && pos + length <= text.size()) {
        bool ok = true;
        for (std::size_t i = 1; i < length && ok; ++i) {
            const unsigned char b = byte(pos + i);
            ok = (b & 0xC0) == 0x80;
            value = (value << 6) | (b & 0x3F);
        }
        if (ok && value >= lowest && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF)) {
            pos += length;
            return value;
        }
    }
    ++pos;
    return 0x110000 + b0;
}

bool inAsciiClass(std::string_view name, char32_t c, bool ignoreCase)
{
    if (c > 0x7F)
        return false;
    const bool upper = c >= 'A' && c <= 'Z';
    const bool lower = c >= 'a' && c <= 'z';
    // Without regard to case, [:upper:] and [:lower:] both take any letter.
    if (ignoreCase && (name == "upper" || name == "lower"))
        return upper || lower;
    const bool digit = c >= '0' && c <= '9';
    if (name == "alpha")
        return upper || lower;
    if (name == "digit")
        return digit;
    if (name == "alnum")
        return upper || lower || digit;
    if (name == "upper")
        return upper;
    if (name == "lower")
        return lower;
    if (name == "space")
        return c == ' ' || (c >= '\t' && c <= '\r');
    if (name == "xdigit")
        return digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (name == "punct")
        return c > ' ' && c < 0x7F && !upper && !lower && !digit;
    return false;
}

// Matches the bracket expression that starts at pattern[pos] ("[") against
// c. Returns false when the expression has no closing "]" (it then stands for
// a literal "["); otherwise sets matched and moves pos past the "]".
bool matchBracket(std::string_view pattern, std::size_t& pos, char32_t c, bool& matched, bool ignoreCase)
{
    std::size_t p = pos + 1;
    bool negate = false;
    if (p < pattern.size() && (pattern[p] == '!' || pattern[p] == '^')) {
        negate = true;
        ++p;
    }
    bool found = false;
    bool first = true;
    while (p < pattern.size()) {
        if (pattern[p] == ']' && !first) {
            matched = found != negate;
            pos = p + 1;
            return true;
        }
        first = false;
        if (pattern.compare(p, 2, "[:") == 0) {
            const std::size_t end = pattern.find(":]", p + 2);
            if (end != std::string_view::npos) {
                found = found || inAsciiClass(pattern.substr(p + 2, end - p - 2), c, ignoreCase);
                p = end + 2;
                continue;
            }
        }
        if (pattern[p] == '\\' && p + 1 < pattern.size())
            ++p;
        const char32_t low = nextChar(pattern, p);
        char32_t high = low;
        if (p + 1 < pattern.size() && pattern[p] == '-' && pattern[p + 1] != ']') {
            ++p;
            if (pattern[p] == '\\' && p + 1 < pattern.size())
                ++p;
            high = nextChar(pattern, p);
        }
        if (c >= low && c <= high)
            found = true;
        else if (ignoreCase && foldCase(c) >= foldCase(low) && foldCase(c) <= foldCase(high))
            found = true;
    }
    return false;
}

bool hasSpecial(std::string_view pattern)
{
    return pattern.find_first_of("*?[\\") != std::string_view::npos;
}

} // namespace

bool matchesGlob(std::string_view pattern, std::string_view name, bool ignoreCase)
{
    // One pass with a single backtrack point, the last "*": every other
    // element takes exactly one character, so on a mismatch the last star
    // takes one more character and matching resumes after it. Linear for
    // one star, at worst pattern x name, never exponential.
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t starP = std::string_view::npos;
    std::size_t starN = 0;
    while (n < name.size()) {
        if (p < pattern.size()) {
            const char pc = pattern[p];
            if (pc == '*') {
                while (p < pattern.size() && pattern[p] == '*')
                    ++p;
                if (p == pattern.size())
                    return true;
                starP = p;
                starN = n;
                continue;
            }
            std::size_t nextN = n;
            const char32_t c = nextChar(name, nextN);
            bool ok = false;
            std::size_t nextP = p;
            if (pc == '?') {
                ok = true;
                ++nextP;
            } else if (pc == '[' && matchBracket(pattern, nextP, c, ok, ignoreCase)) {
                // nextP is past the bracket expression
            } else {
                nextP = p;
                if (pc == '\\' && p + 1 < pattern.size())
                    ++nextP;
                const char32_t wanted = nextChar(pattern, nextP);
                ok = wanted == c || (ignoreCase && foldCase(wanted) == foldCase(c));
            }
            if (ok) {
                p = nextP;
                n = nextN;
                continue;
            }
        }
        if (starP == std::string_view::npos)
            return false;
        // Let the last star take one more character of the name.
        nextChar(name, starN);
        n = starN;
        p = starP;
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

ExcludePatterns::ExcludePatterns(std::vector<std::string> patterns, bool ignoreCase) : ignoreCase_(ignoreCase)
{
    for (std::string& pattern : patterns) {
        if (pattern.empty())
            continue;
        // Without regard to case a literal is compared character by
        // character, as a glob is.
        if (ignoreCase || hasSpecial(pattern))
            globs_.push_back(pattern);
        else
            literals_.push_back(pattern);
        patterns_.push_back(std::move(pattern));
    }
}

bool ExcludePatterns::matches(std::string_view name) const
{
    for (const std::string& literal : literals_)
        if (name == literal)
            return true;
    for (const std::string& glob : globs_)
        if (matchesGlob(glob, name, ignoreCase_))
            return true;
    return false;
}

std::string escapedForGlob(std::string_view name)
{
    std::string pattern;
    for (const char c : name) {
        if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\')
            pattern.push_back('\\');
        pattern.push_back(c);
    }
    return pattern;
}

} // namespace listing
