#pragma once
// The folder walk: writes the body of a listing (everything below the root
// line) as indented lines, in the file system's enumeration order.

#include <atomic>
#include <string>
#include <string_view>

namespace listing {

// Receives the walk's lines in order. A line is indent + name; neither part
// holds a line break. Both views are valid only during the call.
class LineSink {
public:
    virtual ~LineSink() = default;
    virtual void line(std::string_view indent, std::string_view name) = 0;
};

struct WalkSettings {
    // The indent unit (one tab, a run of spaces, or empty), UTF-8. Entries
    // directly inside the root get one unit, each level deeper one more.
    std::string indentUnit;
    // Read before every file line, so that a toggle during a walk takes
    // effect from the next file line. Null means names are written whole.
    const std::atomic<bool>* stripExtensions = nullptr;
    // Checked before every line; once set, no further line is written and
    // the walk returns promptly. Null means the walk is never stopped.
    const std::atomic<bool>* stop = nullptr;
};

// Root paths are native (on Linux: the path's bytes, "/" as separator).
// Per folder: its files, then each sub-folder's line followed at once by
// everything below it.
void ListFilesAndFolders(const std::string& root, const WalkSettings& settings, LineSink& sink);
// Sub-folders only, depth first, parents before children.
void ListFoldersOnly(const std::string& root, const WalkSettings& settings, LineSink& sink);

} // namespace listing
