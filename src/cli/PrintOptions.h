#pragma once
// The command line of the print command: what to list and how, mirroring the
// window's option row and its menu options.

#include "FolderWalk.h"

#include <optional>
#include <string>
#include <vector>

namespace cli {

struct PrintOptions {
    enum class Action { List, Help, Version };
    Action action = Action::List;

    std::string folder;                // as given
    std::optional<std::string> output; // -o FILE: the saved format instead of stdout
    bool tab = true;                   // --tab (default) or --spaces N
    int spaces = 4;                    // the spin box's value: N + 1 spaces, none when negative
    bool keepExtensions = false;       // the window strips them by default
    bool foldersOnly = false;
    listing::NameOrder order = listing::NameOrder::Enumeration;
    std::vector<std::string> excludes; // one glob each
    unsigned maxDepth = 0;             // 0: no limit
};

// Largest --spaces accepted: a line's indent is (N + 1) x depth characters.
inline constexpr int kMaxSpaces = 1024;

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
