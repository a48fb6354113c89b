#pragma once
// The command line of the print command: what to list and how, mirroring the
// window's option row and its menu options.

#include "ListingOptions.h"

#include <optional>
#include <string>
#include <vector>

namespace cli {

// What the listing is written as (--format).
enum class OutputFormat {
    Default,  // text to standard output, saved to a file (-o)
    Text,     // the lines, UTF-8, LF
    Saved,    // the lines as "保存" writes them (UTF-16LE, BOM, CR LF); files only
    Markdown,
    Csv,      // UTF-8, with a BOM in a file
    Json,
    Html,
};

struct PrintOptions {
    enum class Action { List, Help, Version };
    Action action = Action::List;

    std::string folder;                // as given
    std::optional<std::string> output; // -o FILE instead of stdout
    OutputFormat format = OutputFormat::Default;
    // --tab / --spaces N, --keep-extensions, --folders-only, --sort,
    // --exclude (one glob each), --max-depth, --mark-folders, --tree-lines,
    // --size[=short], --date, --counts, --summary, --ignore-case,
    // --no-hidden, --gitignore, --reverse, --folders-first, --file-limit,
    // --time-style; the window's defaults.
    listing::ListingOptions listing;

    // --- Read back and compare ---
    // --from LISTING: a saved JSON listing written in the chosen format
    // instead of a folder listed.
    std::optional<std::string> from;
    // --compare OLD [NEW]: each a saved JSON listing or a folder.
    bool compare = false;
    std::vector<std::string> compared;
    // The options given on the command line that change what is listed,
    // one bit each: a listing made now for a comparison takes the old
    // listing's recorded options with these laid over them
    // (givenOptionsOver). --reverse, --folders-first and --time-style change
    // no entry a comparison sees.
    enum class ListingOption : unsigned {
        KeepExtensions, // --keep-extensions
        FoldersOnly,    // --folders-only
        Sort,           // --sort
        Exclude,        // --exclude (all of them)
        Include,        // --include (all of them)
        MaxDepth,       // --max-depth
        OneFileSystem,  // -x, --one-file-system
        Links,          // --links
        IgnoreCase,     // --ignore-case, --case-sensitive
        NoHidden,       // --no-hidden
        Gitignore,      // --gitignore
        FileLimit,      // --file-limit
    };
    unsigned listingOptionsGiven = 0;
    bool given(ListingOption option) const { return (listingOptionsGiven >> unsigned(option)) & 1u; }
    // --- end of read back and compare ---
    // --- Catalogue ---
    // ROOT...: each a folder or a saved JSON listing, with the --label
    // given before it (empty: none). One root of a page unless there are
    // several or a label (folder is the first).
    struct Root {
        std::string given;
        std::optional<std::string> label;
    };
    std::vector<Root> roots;
    bool catalogue() const { return roots.size() > 1 || (roots.size() == 1 && roots[0].label); }
    // --file-links: the page's names link to the files.
    bool fileLinks = false;
    // --- end of catalogue ---
};

using listing::kMaxSpaces;

// recorded (an old listing's options) with the listing options the command
// line gave in their place, each whole: a given --exclude or --include
// replaces the recorded patterns, every option not given stays as
// recorded.
listing::ListingOptions givenOptionsOver(const PrintOptions& options, listing::ListingOptions recorded);

struct ParseResult {
    PrintOptions options;
    // Empty when the arguments are good; otherwise what is wrong, in
    // Japanese, without the program name.
    std::string error;
};

// args are the arguments after the program name. "--print" is accepted and
// ignored, so that the window program can hand its arguments on unchanged.
ParseResult parsePrintArguments(const std::vector<std::string>& args);

// The text of --help and --version, UTF-8, ending in a line break.
std::string helpText();
std::string versionText();

} // namespace cli
