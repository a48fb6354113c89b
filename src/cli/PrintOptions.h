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
    // The command line named an option that changes what is listed
    // (--folders-only, --sort, --exclude, --max-depth, --keep-extensions,
    // -x, --links, --ignore-case/--case-sensitive, --no-hidden, --gitignore,
    // --file-limit): a listing made now for a comparison is made with the
    // command line's options instead of the old listing's. --reverse,
    // --folders-first and --time-style change no entry a comparison sees.
    bool listingOptionsGiven = false;
    // --- end of read back and compare ---    // --- Catalogue ---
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
