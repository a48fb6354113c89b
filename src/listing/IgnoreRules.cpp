/*
 * Turns the text of an ignore file into patterns and decides from them whether an entry is left
 * out. parseIgnoreFile splits the text once and gives an unanchored pattern a cheaper form where
 * it can; matchList asks one list, last pattern first. isIgnored follows the chain of levels
 * through parent and stops at the first list with a verdict, be it Ignored or Kept. Nothing is
 * kept between calls but the caller's scratch string.
 */
#include "IgnoreRules.h"

#include "ExcludePatterns.h"

namespace listing {

namespace {

// Drops the trailing spaces of line that no backslash escapes.
std::string_view withoutTrailingSpaces(std::string_view line)
{
    std::size_t end = line.size();
    std::size_t spacesFrom = std::string_view::npos;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\') {
            ++i; // the escaped character, a space included, stays
            spacesFrom = std::string_view::npos;
        } else if (line[i] == ' ') {
            if (spacesFrom == std::string_view::npos)
                spacesFrom = i;
        } else {
            spacesFrom = std::string_view::npos;
        }
    }
    if (spacesFrom != std::string_view::npos)
        end = spacesFrom;
    return line.substr(0, end);
}

// The next "/"-separated piece of text, which loses it and its separator.
std::string_view nextPiece(std::string_view& text)
{
    const std::size_t slash = text.find('/');
    const std::string_view piece = text.substr(0, slash);
    text = slash == std::string_view::npos ? std::string_view() : text.substr(slash + 1);
    return piece;
}

// glob's pieces against path's (a path has no empty piece, so an empty
// path has none left), "**" taking any number of whole pieces (at the end,
// at least one).
bool matchPieces(std::string_view glob, std::string_view path, bool ignoreCase)
{
    while (!glob.empty()) {
        const std::string_view piece = nextPiece(glob);
        if (piece == "**") {
            while (glob == "**" || glob.starts_with("**/"))
                nextPiece(glob);
            if (glob.empty())
                return !path.empty();
            // Zero pieces of the path, then one more each time.
            for (;;) {
                if (matchPieces(glob, path, ignoreCase))
                    return true;
                if (path.empty())
                    return false;
                nextPiece(path);
            }
        }
        if (path.empty())
            return false;
        if (!matchesGlob(piece, nextPiece(path), ignoreCase))
            return false;
    }
    return path.empty();
}

// The quick form of a pattern not anchored (IgnorePattern::Form).
void classify(IgnorePattern& pattern)
{
    const std::string& glob = pattern.glob;
    // A byte outside ASCII or a glob sign other than "*" leaves the form at Glob, and so does a
    // second "*".
    for (const char c : glob)
        if (static_cast<unsigned char>(c) >= 0x80 || c == '?' || c == '[' || c == '\\')
            return;
    const std::size_t star = glob.find('*');
    if (star == std::string::npos) {
        pattern.form = IgnorePattern::Form::Literal;
        return;
    }
    if (glob.find('*', star + 1) != std::string::npos)
        return;
    pattern.form = IgnorePattern::Form::HeadAndTail;
    pattern.head = glob.substr(0, star);
    pattern.tail = glob.substr(star + 1);
}

} // namespace

bool IgnorePattern::matchesName(std::string_view name, bool ignoreCase) const
{
    // The quick forms compare bytes exactly, so they cannot serve when case is ignored.
    if (ignoreCase || form == Form::Glob)
        return matchesGlob(glob, name, ignoreCase);
    if (form == Form::Literal)
        return name == glob;
    // The length test keeps head and tail from sharing bytes: "ab*ba" must not match "aba".
    return name.size() >= head.size() + tail.size() && name.starts_with(head) && name.ends_with(tail);
}

bool matchesIgnorePath(std::string_view glob, std::string_view path, bool ignoreCase)
{
    return matchPieces(glob, path, ignoreCase);
}

IgnoreList parseIgnoreFile(std::string_view text)
{
    IgnoreList list;
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // The carriage return goes first, or it would hide the spaces before it from the trimming
        // below.
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        line = withoutTrailingSpaces(line);
        IgnorePattern pattern;
        if (line.starts_with('!')) {
            pattern.negated = true;
            line.remove_prefix(1);
        }
        // The order of these steps matters: the trailing "/" goes before the search for a slash,
        // so "build/" stays unanchored, and the leading one after it, so "/build" is anchored.
        if (line.ends_with('/')) {
            pattern.folderOnly = true;
            line.remove_suffix(1);
        }
        pattern.anchored = line.find('/') != std::string_view::npos;
        if (line.starts_with('/'))
            line.remove_prefix(1);
        // A line of spaces only, a lone "!" and a lone "/" end here.
        if (line.empty())
            continue;
        pattern.glob = std::string(line);
        if (!pattern.anchored)
            classify(pattern);
        list.anchored = list.anchored || pattern.anchored;
        list.patterns.push_back(std::move(pattern));
    }
    return list;
}

IgnoreVerdict matchList(const IgnoreList& list, std::string_view path, std::string_view name, bool folder,
                        bool ignoreCase)
{
    // Going backwards, the first hit is the last matching line: after "*.log" and "!keep.log",
    // keep.log is Kept.
    for (auto it = list.patterns.rbegin(); it != list.patterns.rend(); ++it) {
        if (it->folderOnly && !folder)
            continue;
        const bool matched = it->anchored ? matchesIgnorePath(it->glob, path, ignoreCase)
                                          : it->matchesName(name, ignoreCase);
        if (matched)
            return it->negated ? IgnoreVerdict::Kept : IgnoreVerdict::Ignored;
    }
    return IgnoreVerdict::None;
}

namespace {

// The entry's path from level's folder: the rest of its folder's path, then
// its name.
std::string_view pathFrom(const IgnoreLevel& level, std::string_view folderPath, std::string_view name,
                          std::string& scratch)
{
    // folderPath must be level's folder or lie below it. With pathLength 3, folderPath "src/lib"
    // and name "a.c", the "+ 1" passes the slash and the result is "lib/a.c". The view returned is
    // name itself or points into scratch, so it holds only until scratch changes.
    std::string_view rest;
    if (level.pathLength == 0)
        rest = folderPath;
    else if (level.pathLength < folderPath.size())
        rest = folderPath.substr(level.pathLength + 1);
    if (rest.empty())
        return name;
    scratch.assign(rest);
    scratch += '/';
    scratch += name;
    return scratch;
}

} // namespace

bool isIgnored(const IgnoreLevel& nearest, std::string_view folderPath, std::string_view name, bool folder,
               bool ignoreCase, std::string& scratch)
{
    const auto decided = [&](const IgnoreList& list, const IgnoreLevel& level, bool& ignored) {
        if (list.empty())
            return false;
        // Without an anchored pattern matchList does not look at path, so name fills the place and
        // no string is built.
        const std::string_view path = list.anchored ? pathFrom(level, folderPath, name, scratch) : name;
        const IgnoreVerdict verdict = matchList(list, path, name, folder, ignoreCase);
        ignored = verdict == IgnoreVerdict::Ignored;
        return verdict != IgnoreVerdict::None;
    };
    bool ignored = false;
    // The .ignore files are asked along the whole chain, past a repository's top too, before the
    // first .gitignore is.
    for (const IgnoreLevel* level = &nearest; level; level = level->parent.get())
        if (decided(level->ignoreFile, *level, ignored))
            return ignored;
    for (const IgnoreLevel* level = &nearest; level; level = level->parent.get()) {
        if (decided(level->gitignore, *level, ignored))
            return ignored;
        // The walk ends at the repository's top whatever its exclude list says. decided sets
        // ignored before the right side of && reads it.
        if (level->repositoryTop)
            return decided(level->infoExclude, *level, ignored) && ignored;
    }
    return false;
}

} // namespace listing
