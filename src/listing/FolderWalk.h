#pragma once
// The folder walk: writes the body of a listing (everything below the root
// line) as indented lines, in the file system's enumeration order unless a
// name order is asked for.

#include "ByteTotal.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace listing {

enum class EntryKind : std::uint8_t { File, Folder };

// Why a folder that was listed was not entered.
enum class SkipReason : std::uint8_t {
    AccessDenied, // EACCES, EPERM
    NotFound,     // vanished since its parent was read, or a link whose target is gone
    NotAFolder,   // no longer a folder
    Loop,         // one of its own ancestors (device and inode), or a link loop
    Unreachable,  // a deep folder that cannot be reached again (moved meanwhile)
    Failed,       // any other error; SkippedFolder::error says which
    // Opened, but reading its entries failed partway (a share that went
    // away, an I/O error): what was read before is listed, the rest is
    // missing. SkippedFolder::error says why.
    Incomplete,
};

struct SkippedFolder {
    // The folder's path as the listing shows it: the root as given, then the
    // names below it joined with the native separator, made safe for one
    // line. Valid only during the call.
    std::string_view path;
    SkipReason reason;
    // The system's error number as an errno value (on Windows GetLastError
    // turned into one by platform::errnoFromWindowsError), 0 where the walk
    // itself decided (Loop found by identity, Unreachable).
    int error = 0;
};

// One entry as a structured format takes it (WalkSettings::entries), in the
// lines' order. Views are valid only during the call.
struct WalkEntry {
    static constexpr std::int64_t kUnknown = INT64_MIN;
    // 1: directly inside the root.
    std::size_t depth = 1;
    // The file system's bytes (on Windows UTF-8), whole: what the entry is
    // called on disk, whatever the line shows.
    std::string_view rawName;
    // As a line shows it: the extension left out where the listing leaves
    // it out, valid UTF-8, one line (see DisplayName.h).
    std::string_view shownName;
    EntryKind kind = EntryKind::File;
    // The last of its folder: files first, then sub-folders.
    bool last = false;
    // Looked up only with a size or date column; kUnknown where it could
    // not be read.
    std::int64_t size = kUnknown;
    std::int64_t modified = kUnknown;
    // A folder whose entries follow (all of them unless a skipped report
    // with SkipReason::Incomplete comes right after it).
    bool entered = false;
    // A folder read to its end: what it holds directly, after exclusions.
    bool counted = false;
    std::uint64_t files = 0;
    std::uint64_t folders = 0;
};

// Receives the walk's output in order. A line is indent + name; neither part
// holds a line break. Views are valid only during the call.
class LineSink {
public:
    virtual ~LineSink() = default;
    virtual void line(std::string_view indent, std::string_view name, EntryKind kind) = 0;
    // Instead of line() when WalkSettings::entries is set.
    virtual void entry(const WalkEntry& entry) { (void)entry; }
    // A folder whose line has been written (or the root, whose line the
    // caller writes) and whose contents are not listed, or not all of them
    // (SkipReason::Incomplete: the entries read are listed after this
    // call). Comes after the folder's own line and before the next line.
    virtual void skipped(const SkippedFolder& folder) { (void)folder; }
    // The walk is about to wait for a folder read that may take long (a slow
    // or hung share): a sink that holds lines back should hand them on now.
    virtual void idle() {}
    // With WalkSettings::realNames: comes right before the line() of an
    // entry whose name on disk is not the name the line shows. Suffix: bytes
    // are what the line leaves out at the end (the extension); Whole: bytes
    // are the whole name (the line shows it made safe for one line).
    enum class RealNamePart : std::uint8_t { Suffix, Whole };
    virtual void realName(std::string_view bytes, RealNamePart part) { (void)bytes, (void)part; }
};

// How a size column shows sizes, if there is one.
enum class SizeColumn : std::uint8_t {
    None,
    Bytes, // whole bytes, digits only, so that a spreadsheet takes them as numbers
    Short, // 1024-based, at most four significant characters: "999 B", "1.2 KB", "34 MB"
};

enum class NameOrder : std::uint8_t {
    Enumeration, // as the file system returns them (the default; costs nothing)
    Natural,     // case-insensitive, digits by value, as a file manager shows names
};

// Reader threads a listing walks with at most (WalkSettings::readers),
// chosen by measurement on the benchmark trees (docs/benchmarks.md): on a
// cold disk and over a share, more readers keep more requests in flight up
// to about this many; from memory, reader threads only cost. A walk reads
// on its own thread until a read has to wait, then starts 2 readers and
// adds more only while reads are slow, so the figure costs nothing where
// reads come from memory.
inline constexpr unsigned kListingReaders = 32;

// Folders a walk keeps open at most for their sub-folders still to be
// opened (WalkSettings::heldDescriptors).
inline constexpr unsigned kHeldFolderDescriptors = 64;

// What a walk used at its peak.
struct WalkStats {
    std::size_t peakReadAheadBytes = 0;
    std::size_t peakReadAheadFolders = 0;
    // Descriptors kept by folders (readers hold up to three more each).
    std::size_t peakHeldDescriptors = 0;
    // Reader threads the walk had (0: its own thread read).
    unsigned readers = 0;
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
    // Per folder: files in this order, then sub-folders in this order.
    NameOrder order = NameOrder::Enumeration;
    // Glob patterns (*, ?, [...]) matched against entry names: a matching
    // file is not listed, a matching folder neither listed nor entered.
    std::vector<std::string> excludes;
    // 0: no limit. N: N levels below the root are listed; folders on level N
    // are listed but not entered.
    unsigned maxDepth = 0;

    // What a line shows besides its name (see ListingOptions). With a size
    // or date column the readers look each entry up (one stat per entry),
    // and only then.
    bool markFolders = false;
    bool treeLines = false;
    SizeColumn size = SizeColumn::None;
    bool date = false;
    bool counts = false;
    // Entries go to LineSink::entry, with everything a line could show,
    // instead of lines to LineSink::line. A folder's entry comes once its
    // own read is done (as with counts), so that it says whether it was
    // entered and what it holds.
    bool entries = false;
    // When set, receives the sum of the sizes of the files listed whose size
    // could be read (with a size or date column only).
    ByteTotal* fileBytes = nullptr;
    // Lines only: LineSink::realName before each line whose entry is named
    // otherwise on disk, so that the window can find the entry again.
    bool realNames = false;

    // Threads that read folders. 1: the walk's own thread reads each folder
    // when its turn comes. N > 1: the same until a read has to wait; then up
    // to N reader threads read folders ahead of the walk (a few at first,
    // more while reads are slow), nearest-next first, and the walk's thread
    // only writes. The lines are the same.
    unsigned readers = 1;
    // With readers > 1: start the reader threads with the walk. Otherwise
    // the walk's own thread reads until a read has to wait (a cold disk, a
    // share), and reader threads take over from there: from memory, reading
    // in place is quicker than handing folders to other threads.
    bool readAheadFromStart = false;
    // What the read-ahead may hold of folders read but not yet written: a
    // reader takes up no further folder while either limit is reached (the
    // folder the walk needs next is read regardless).
    std::size_t readAheadBytes = 32u << 20;
    std::size_t readAheadFolders = 4096;
    // Folders kept open for their sub-folders still to be opened, at most
    // (never more than a share of the process's descriptor limit). A folder
    // not kept open is reached again one level at a time from an ancestor
    // that is; with 0, every folder is reached from the root's path.
    unsigned heldDescriptors = kHeldFolderDescriptors;
    // When set, receives what the walk used (for benchmarks and tests).
    WalkStats* stats = nullptr;
    // The path the root is opened by, when the root as the listing shows it
    // cannot name it: a command line's relative name below a current folder
    // that has no path any more (it was deleted), taken against the current
    // folder. Empty: the root's own path.
    std::string rootOpenPath;
};

// Root paths are native (on Linux: the path's bytes, "/" as separator).
// Per folder: its files, then each sub-folder's line followed at once by
// everything below it.
void ListFilesAndFolders(const std::string& root, const WalkSettings& settings, LineSink& sink);
// Sub-folders only, depth first, parents before children.
void ListFoldersOnly(const std::string& root, const WalkSettings& settings, LineSink& sink);

} // namespace listing
