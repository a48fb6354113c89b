#pragma once
// What a listing shows and how: the one description of a listing's options
// that every door reads and writes (the window's option row and menu, its
// settings file, the command line's arguments), and what the walk and the
// writers take, as it is. A new option is a field here, its door, and what
// the walk or a writer does with it.

#include "ListingKinds.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace listing {

enum class IndentStyle : std::uint8_t {
    Tab,    // one tab per level
    Spaces, // ListingOptions::spaces + 1 blanks per level, none when negative
};

// Whether names are matched without regard to case unless asked otherwise:
// as the system compares them, so on Windows yes, elsewhere no.
#ifdef _WIN32
inline constexpr bool kIgnoreCaseByDefault = true;
#else
inline constexpr bool kIgnoreCaseByDefault = false;
#endif

struct ListingOptions {
    IndentStyle indent = IndentStyle::Tab;
    // The spin box's value; used with IndentStyle::Spaces.
    int spaces = 4;
    // File names without their extension (the last "." and what follows).
    bool stripExtensions = true;
    bool foldersOnly = false;
    NameOrder order = NameOrder::Enumeration;
    // Glob patterns (*, ?, [...]) in the file system's encoding, none empty:
    // a matching file is not listed, a matching folder neither listed nor
    // entered.
    std::vector<std::string> excludes;
    // 0: no limit. N: N levels below the root are listed.
    unsigned maxDepth = 0;

    // What each line shows besides the name; all off by default, which is
    // the listing as it has always been.
    // A folder's name ends with the path separator, so that folders and
    // files without an extension look different.
    bool markFolders = false;
    // Lines drawn as tree(1) draws them ("├── ", "└── ", "│   ", "    ")
    // instead of the indent: the tab or spaces chosen stay chosen for when
    // this is off.
    bool treeLines = false;
    // A size column after the name (a tab, then the size); a folder's cell
    // stays empty.
    SizeColumn size = SizeColumn::None;
    // A last-modified column (a tab, then local "YYYY-MM-DD HH:MM").
    bool date = false;
    // After a folder's name, the files and folders it holds directly.
    bool counts = false;
    // A closing line with the totals, once the walk has come to its end.
    bool summary = false;

    // A folder on another file system than the root's (a mount point, a
    // link to another disk; on Windows a volume mounted in a folder) is
    // listed but not entered, as find -xdev and du -x do.
    bool oneFileSystem = false;

    // Links to folders: entered (the default), entered once per folder, or
    // shown with their target and never entered.
    LinkMode links = LinkMode::Follow;
    // What is left out besides the exclusions.
    // Patterns (excludes) match names without regard to case (CaseFold.h);
    // by default as the system compares names (kIgnoreCaseByDefault).
    bool ignoreCase = kIgnoreCaseByDefault;
    // Hidden entries are left out: names starting with "."; on Windows
    // those with the hidden or the system attribute.
    bool noHidden = false;
    // Ignore files are honoured: `.gitignore`, `.ignore`, `.git/info/exclude`
    // with git's rules (IgnoreRules.h); `.git` is left out.
    bool gitignore = false;
    // The order's turns and limits, and the date's form.
    // The order (above) turned round as a whole.
    bool reverse = false;
    // Within each folder its sub-folders (each with what is below it)
    // before its files; files come first otherwise.
    bool foldersFirst = false;
    // 0: no limit. N: a folder (the root too) holding more than N entries,
    // after exclusions, is listed with one line saying how many it holds in
    // place of its contents, as tree --filelimit does.
    unsigned fileLimit = 0;
    // How the date column (lines, Markdown, CSV, the page) writes a time.
    TimeStyle timeStyle = TimeStyle::Minute;

    // A folder's size cell holds the total of everything listed below it
    // (after exclusions and the depth limit) and its own size, as du
    // counts it; each file with several hard links counts once, in the
    // first folder of the listing's order that reaches it. It needs the
    // size column (the doors turn it on; a listing without one shows
    // bytes). With Disk every size shown is the space allocated.
    FolderTotals folderTotals = FolderTotals::None;

    // Glob patterns as excludes takes them: when there are any, only files
    // whose names match one are listed, and a folder only when something
    // below it is listed (or it could not be read, so might hold some);
    // folders with nothing listed below them are left out, as tree -P
    // --prune does. Matched as exclusions are (ExcludePatterns).
    std::vector<std::string> includes;

    bool operator==(const ListingOptions&) const = default;
};

// The largest spin box value either door takes: a line's indent is
// (N + 1) x depth characters, and a larger unit only makes lines nobody
// reads.
inline constexpr int kMaxSpaces = 1024;

// The indent for one level, UTF-8.
std::string indentUnit(const ListingOptions& options);

// The exclusions as the user types them on one line: patterns separated by
// ";", each trimmed of white space (the ideographic space included), empty
// pieces dropped. joinExcludes gives the line back.
std::vector<std::string> splitExcludes(std::string_view line);
std::string joinExcludes(const std::vector<std::string>& patterns);

} // namespace listing
