#pragma once
// Names to leave out of a listing, as shell-style glob patterns matched
// against an entry's name alone (never its path):
//   *        any run of characters, the empty run included
//   ?        exactly one character
//   [abc]    one of the listed characters; ranges such as [a-z] and the
//            classes [:alpha:] [:digit:] [:alnum:] [:upper:] [:lower:]
//            [:space:] [:punct:] [:xdigit:] (ASCII) may appear inside
//   [!abc]   (or [^abc]) one character not listed
//   \c       the character c itself
// A leading dot is matched like any other character, so "*" matches ".git"
// while ".git" matches only ".git". Matching is case-sensitive unless
// ignoreCase is given (then characters are compared folded, CaseFold.h, and
// ranges take a character whose folded form lies in the folded range), and counts
// characters of UTF-8 (a byte that is not valid UTF-8 counts as one), so "?"
// matches one Japanese character. A "[" without its closing "]" stands for
// itself. Patterns are compiled once; matches() allocates nothing.
//
// Immutable after construction, so one instance may be shared by threads.

#include <string>
#include <string_view>
#include <vector>

namespace listing {

class ExcludePatterns {
public:
    ExcludePatterns() = default;
    explicit ExcludePatterns(std::vector<std::string> patterns, bool ignoreCase = false);

    bool empty() const { return literals_.empty() && globs_.empty(); }
    // True when name matches at least one pattern.
    bool matches(std::string_view name) const;

    // The patterns as given (empty ones dropped), in their order.
    const std::vector<std::string>& patterns() const { return patterns_; }

private:
    std::vector<std::string> patterns_;
    // Patterns without any special character, compared whole.
    std::vector<std::string> literals_;
    std::vector<std::string> globs_;
    bool ignoreCase_ = false;
};

// True when name matches the one glob pattern (the rules above).
bool matchesGlob(std::string_view pattern, std::string_view name, bool ignoreCase = false);

// name as a pattern that matches name alone (its *, ?, [, ] and \ escaped):
// how a door leaves its own temporary file out of the listing it writes.
std::string escapedForGlob(std::string_view name);

} // namespace listing
