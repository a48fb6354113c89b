#pragma once
// The folder walk: reads a tree and hands each entry below the root, in the
// listing's order (the file system's enumeration order unless a name order
// is asked for), to a LineSink, with everything a line or a format could
// show of it. It writes no text: what a line looks like is the lines
// writer's (LinesWriter.h), as every other format is its own writer's.

#include "ByteTotal.h"
#include "ListingKinds.h"
#include "ListingOptions.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace listing {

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

// One entry, in the listing's order. Views are valid only during the call.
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
    // The shown name is not rawName's own bytes (or the start of them): it
    // was made safe for one line (DisplayName.h). Otherwise it is rawName,
    // or rawName without the extension the listing leaves out.
    bool madeSafe = false;
    EntryKind kind = EntryKind::File;
    // The last of its folder: files first, then sub-folders (the other way
    // round with ListingOptions::foldersFirst).
    bool last = false;
    // Looked up only with a size or date column; kUnknown where it could
    // not be read (or was not looked up).
    std::int64_t size = kUnknown;
    std::int64_t modified = kUnknown;
    // A folder whose entries follow (all of them unless a skipped report
    // with SkipReason::Incomplete comes right after it). Only where the
    // folder's entry waits for its read (WalkRuntime::foldersAfterRead, or
    // with counts).
    bool entered = false;
    // A folder read to its end, its entry having waited for that read: what
    // it holds directly, after exclusions.
    bool counted = false;
    std::uint64_t files = 0;
    std::uint64_t folders = 0;

    // A link (to a folder or not): its target as the system gives it, the
    // file system's bytes, whatever the listing does with links; empty for
    // an entry that is no link (or a target that could not be read).
    std::string_view linkTarget;
    // linkTarget as a line shows it, made safe for one line (DisplayName.h).
    std::string_view shownLinkTarget;
    // LinkMode::Once: a folder listed before, which is not entered again;
    // the path of its first line, as the listing shows paths (see
    // SkippedFolder::path). Empty otherwise.
    std::string_view firstPath;
    // Folder totals (ListingOptions::folderTotals). From the walk: a file
    // with several hard links names its device and inode (0 otherwise), so
    // that it counts once. From the stage that holds a folder's entry until
    // its subtree is done (SubtreeHold.h): a folder's total, everything
    // listed below it and its own size; totalComplete false where some of
    // it could not be read (the total is then a lower bound).
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    // A file read only for its folder's total with ListingOptions::foldersOnly:
    // the stage that adds totals takes it and lists nothing of it.
    bool unlisted = false;
    bool totalled = false;
    bool totalComplete = false;
    ByteTotal total;
};

// Receives the walk's entries in order. The name stays for the pool's side
// (ReadAheadPool), which tells the sink when the walk is about to wait.
class LineSink {
public:
    virtual ~LineSink() = default;
    virtual void entry(const WalkEntry& entry) = 0;
    // A folder whose entry has come (or the root, whose line the writer
    // begins with) and whose contents are not listed, or not all of them
    // (SkipReason::Incomplete: the entries read are listed after this
    // call). Comes after the folder's own entry and before the next one.
    virtual void skipped(const SkippedFolder& folder) { (void)folder; }
    // The folder whose entry came last (depth - 1 its depth; depth 1: the
    // root) holds `entries` entries, more than ListingOptions::fileLimit:
    // none of them is listed, and this stands in their place, on the level
    // they would have been on.
    virtual void omitted(std::size_t depth, std::uint64_t entries)
    {
        (void)depth;
        (void)entries;
    }
    // The walk is about to wait for a folder read that may take long (a slow
    // or hung share): a sink that holds output back should hand it on now.
    virtual void idle() {}
};

// Reader threads a listing walks with at most (WalkRuntime::readers),
// chosen by measurement on the benchmark trees (docs/benchmarks.md): on a
// cold disk and over a share, more readers keep more requests in flight up
// to about this many; from memory, reader threads only cost. A walk reads
// on its own thread until a read has to wait, then starts 2 readers and
// adds more only while reads are slow, so the figure costs nothing where
// reads come from memory.
inline constexpr unsigned kListingReaders = 32;

// Folders a walk keeps open at most for their sub-folders still to be
// opened (WalkRuntime::heldDescriptors).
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

// What a walk needs besides the listing's options: the caller's flags, its
// threads and bounds.
struct WalkRuntime {
    // Read before every file entry, so that a toggle during a walk takes
    // effect from the next file. Null: ListingOptions::stripExtensions
    // holds for the whole walk.
    const std::atomic<bool>* stripExtensions = nullptr;
    // Checked before every entry; once set, no further entry comes and the
    // walk returns promptly. Null means the walk is never stopped.
    const std::atomic<bool>* stop = nullptr;
    // A folder's entry comes once its own read is done (as it does with
    // counts), so that it says whether it was entered and what it holds.
    // Otherwise it comes before that read, and shows while a slow read is
    // under way.
    bool foldersAfterRead = false;

    // Threads that read folders. 1: the walk's own thread reads each folder
    // when its turn comes. N > 1: the same until a read has to wait; then up
    // to N reader threads read folders ahead of the walk (a few at first,
    // more while reads are slow), nearest-next first, and the walk's thread
    // only writes. The entries are the same.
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
    // The path the root is opened by, when the root as the listing shows it
    // cannot name it: a command line's relative name below a current folder
    // that has no path any more (it was deleted), taken against the current
    // folder. Empty: the root's own path.
    std::string rootOpenPath;
};

// What a walk comes back with, however it ended but by an exception.
struct WalkResult {
    WalkStats stats;
    // The sizes of the files listed whose size could be read (looked up
    // with a size or date column only).
    ByteTotal fileBytes;
    // With folders only: the files the entered folders hold, not listed,
    // counted as a folder's counts count them.
    std::uint64_t unlistedFiles = 0;
    // With folder totals: the root's own size (it counts in its total);
    // WalkEntry::kUnknown where the root was not read.
    std::int64_t rootSize = WalkEntry::kUnknown;
};

// Root paths are native (on Linux: the path's bytes, "/" as separator).
// Uses of the options: the folders-only choice, the order (and folders
// first, the file limit), the
// exclusions, the depth limit, whether extensions are left out (unless the
// runtime's flag says), and whether entries need their sizes and dates
// (a size or date column) or a folder's counts. Per folder: its files (none
// with ListingOptions::foldersOnly), then each sub-folder's entry followed
// at once by everything below it (with foldersFirst, the sub-folders first).
WalkResult walkFolder(const std::string& root, const ListingOptions& options, const WalkRuntime& runtime,
                      LineSink& sink);

} // namespace listing
