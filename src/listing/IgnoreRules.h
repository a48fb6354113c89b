#pragma once
// Ignore files (ListingOptions::gitignore): the patterns of `.gitignore`,
// `.ignore` and `.git/info/exclude`, read as git reads them, and the
// question whether an entry is left out.
//
// One file's lines, as git takes them: a blank line or one starting with
// "#" says nothing ("\#" starts a pattern with "#"); trailing spaces go
// unless escaped ("\ "); "!" turns a pattern into an exception that lists
// again what an earlier one left out ("\!" starts a pattern with "!"); a
// trailing "/" makes the pattern take folders only. A pattern with a "/" at
// its start or in its middle is anchored: it is matched against the path
// from the ignore file's folder ("/" separates; "*", "?" and "[...]" never
// take one; "**" as a whole piece takes any number of folders: "**/x", "a/**/b",
// and a trailing "/**" everything inside), any other against the name alone,
// at any depth below. Within one file the last pattern that matches decides.
//
// Which file decides (IgnoreLevel): the nearest folder's `.ignore` that has
// a matching pattern, then the nearest `.gitignore`, up to the top of the
// repository the folder is in (a folder holding `.git`; `.gitignore` files
// above it do not apply inside it), then that repository's
// `.git/info/exclude`. A folder left out is not entered, so nothing below it
// can be listed again, as in git.
//
// Immutable once made, so readers on several threads share the levels.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace listing {

struct IgnorePattern {
    std::string glob;    // without its "!", leading "/" and trailing "/"
    bool negated = false;
    bool folderOnly = false;
    bool anchored = false; // matched against the path, not the name
    // Most patterns are a name, "*.ext", "name*" or "a*b" in ASCII: those
    // are compared as bytes (head, then tail at the end) rather than
    // matched as globs, which a walk does for every entry.
    enum class Form : std::uint8_t { Glob, Literal, HeadAndTail };
    Form form = Form::Glob;
    std::string head;
    std::string tail;
    bool matchesName(std::string_view name, bool ignoreCase) const;
};

// One ignore file's patterns, in the file's order.
struct IgnoreList {
    std::vector<IgnorePattern> patterns;
    // Some pattern is matched against the path, which is then made.
    bool anchored = false;
    bool empty() const { return patterns.empty(); }
};

IgnoreList parseIgnoreFile(std::string_view text);

// What a list says of an entry: nothing (no pattern matches), or the last
// matching pattern's word.
enum class IgnoreVerdict { None, Ignored, Kept };

// path: the entry's path from the list's folder ("/" separated); name: its
// last piece.
IgnoreVerdict matchList(const IgnoreList& list, std::string_view path, std::string_view name, bool folder,
                        bool ignoreCase);

// True when the anchored glob matches path ("/" separated pieces).
bool matchesIgnorePath(std::string_view glob, std::string_view path, bool ignoreCase);

// The ignore files of one folder, and through parent those of the folders
// above it. A folder with none shares its parent's level.
struct IgnoreLevel {
    std::shared_ptr<const IgnoreLevel> parent;
    // The length of the folder's path from the chain's first folder
    // (FolderIgnore::path): the entries' paths from this folder are the
    // rest of their folder's path.
    std::size_t pathLength = 0;
    IgnoreList ignoreFile; // .ignore
    IgnoreList gitignore;  // .gitignore
    // The folder holds `.git`: the top of a repository.
    bool repositoryTop = false;
    IgnoreList infoExclude; // .git/info/exclude
};

// Whether the entry name (a folder or not) of the folder at folderPath (from
// the chain's first folder, "/" separated, empty for that folder) is left
// out by nearest's chain. scratch is reused for the paths built.
bool isIgnored(const IgnoreLevel& nearest, std::string_view folderPath, std::string_view name, bool folder,
               bool ignoreCase, std::string& scratch);

} // namespace listing
