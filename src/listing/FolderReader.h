#pragma once
// The operating system's side of reading one folder: opening it (relative to
// its parent, so depth is never limited by PATH_MAX), its identity, and its
// entries with their kinds. Linux: openat, fstat, getdents64
// (FolderReader.cpp); Windows: FindFirstFileExW on extended-length paths
// (FolderReaderWindows.cpp). Everything above this file knows folders only
// through it.

#include "FolderWalk.h"
#include "UniqueFd.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace listing {

class ExcludePatterns;

// A folder's identity on its machine: what a link loop is recognised by.
struct FolderId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FolderId&) const = default;
};

// One name inside FolderEntries::names. A ref also says whether the entry
// is a link (a symbolic link; on Windows a junction or a directory link),
// to a folder or not: the walk needs that to decide whether to enter it,
// and a name is never near 2^31 bytes, so the mark takes the length's top
// bit instead of a field that would grow every entry. A link's name is
// followed in FolderEntries::names by its target, NUL-terminated too
// (empty where it could not be read), so that entries that are no links
// cost nothing for it.
struct NameRef {
    static constexpr std::uint32_t kLinkBit = 1u << 31;
    std::uint32_t offset;
    std::uint32_t lengthAndLink;
    std::uint32_t length() const noexcept { return lengthAndLink & ~kLinkBit; }
    bool link() const noexcept { return lengthAndLink & kLinkBit; }
};

// What a size or date column shows of one entry, looked up by the reader.
struct EntryStat {
    static constexpr std::int64_t kUnknown = INT64_MIN;
    std::int64_t size = kUnknown;     // bytes
    std::int64_t modified = kUnknown; // seconds since 1970-01-01 UTC
    // With StatForm::linkIdentity, a file with several hard links: its
    // device and inode, so that folder totals count it once. 0 otherwise.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

// How a reader fills the stats it looks up, for folder totals
// (ListingOptions::folderTotals).
struct StatForm {
    // size is the space allocated (st_blocks x 512; on Windows the
    // allocation size), not the size the file says it has.
    bool allocated = false;
    // device and inode of files with several hard links.
    bool linkIdentity = false;
};

// A folder's entries as read: raw names (the file system's bytes; on Windows
// the UTF-16 names as UTF-8), each kept with a terminating NUL so it can go
// straight back to openat.
struct FolderEntries {
    std::string names;
    std::vector<NameRef> files;   // in the order asked for
    std::vector<NameRef> folders; // links to folders included
    // With stats asked for, one per entry of files and folders, in the same
    // order; empty otherwise.
    std::vector<EntryStat> fileStats;
    std::vector<EntryStat> folderStats;
    // The files it holds, listed or not (counted also when file names are
    // not kept): what a folder's counts say.
    std::uint32_t fileCount = 0;
    // The error (an errno value) that ended the read before the folder's
    // end; 0 when every entry was read.
    int readError = 0;
    // Ignore files (ignoreFileBit) kept although hidden, only for their
    // rules (HiddenEntries::LeftOutButIgnoreFiles): not to be listed.
    std::uint8_t hiddenIgnoreFiles = 0;

    std::string_view name(NameRef ref) const { return {names.data() + ref.offset, ref.length()}; }
    // A link's target as the system gives it (readlink; on Windows the
    // reparse point's), empty for an entry that is no link.
    std::string_view linkTarget(NameRef ref) const
    {
        if (!ref.link())
            return {};
        return std::string_view(names.data() + ref.offset + ref.length() + 1);
    }
    void clear()
    {
        names.clear();
        files.clear();
        folders.clear();
        fileStats.clear();
        folderStats.clear();
        fileCount = 0;
        readError = 0;
        hiddenIgnoreFiles = 0;
    }
    // Memory held, for the read-ahead budget.
    std::size_t bytes() const
    {
        return names.capacity() + (files.capacity() + folders.capacity()) * sizeof(NameRef)
            + (fileStats.capacity() + folderStats.capacity()) * sizeof(EntryStat);
    }
};

// Whether hidden entries are read (ListingOptions::noHidden): listed, left
// out as excluded ones are, or left out but for the ignore files, which are
// read for their rules (FolderEntries::hiddenIgnoreFiles says which).
enum class HiddenEntries : std::uint8_t { Listed, LeftOut, LeftOutButIgnoreFiles };

// The names an ignore file's folder is known by (FolderIgnore.h), each a bit
// of FolderEntries::hiddenIgnoreFiles; 0 for any other name.
inline std::uint8_t ignoreFileBit(std::string_view name) noexcept
{
    return name == ".gitignore" ? 1 : name == ".ignore" ? 2 : name == ".git" ? 4 : 0;
}

// The separator between a folder and a name in paths the listing shows.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// Why a folder could not be opened, from the error the system gave (an
// errno value; on Windows the system's code turned into one).
SkipReason skipReasonFor(int error) noexcept;

// Tells whether a folder read had to wait (for a disk, a share, a held
// request) rather than being served from the system's caches: a walk reads
// on its own thread while reads come from memory, where handing folders to
// other threads costs more than it gains, and reads ahead in parallel once
// they wait. On Linux a read waited when its thread went to sleep during it
// (a voluntary context switch), which being preempted or reading a very
// large cached folder never counts as; Windows keeps no such count, so
// there a read over a millisecond is taken to have waited.
//
// One probe serves one thread's reads one after another. Asking the system
// for the count costs a system call, as much as a third of a small folder's
// read from memory, so the count taken after one read stands for the start
// of the next as long as it has not moved. When it has moved, the thread
// may have slept between the reads (handing lines over) as well as in the
// read: that read is not counted as waiting, and the next read takes a
// count of its own first. A disk or share that makes reads wait is thus
// noticed one read later at most.
class ReadWaitProbe {
public:
    // Right before the read.
    void start() noexcept;
    // Right after it.
    bool waited() noexcept;

private:
    std::chrono::steady_clock::time_point started_{};
#ifndef _WIN32
    long sleeps_ = 0;
    // sleeps_ was taken before an earlier read, not right before this one.
    bool carried_ = false;
    // sleeps_ is a count this thread had at some point before this read.
    bool known_ = false;
#endif
};

class FolderReader {
public:
    FolderReader();
    ~FolderReader();
    FolderReader(const FolderReader&) = delete;
    FolderReader& operator=(const FolderReader&) = delete;

    // Open a folder for reading; on failure the result is empty and error
    // holds errno.
    static UniqueFd openPath(const std::string& path, int& error);
    static UniqueFd openChild(FolderRef parent, const char* name, int& error);
    // How many folders a walk may keep open for their sub-folders still to
    // be opened: a sixteenth of the process's descriptor limit, so that the
    // program, its readers and the system's libraries keep the rest.
    static unsigned descriptorsToKeep() noexcept;
    static bool identify(FolderRef folder, FolderId& id, int& error);
    // The same, with the folder's own stat in the form asked for (its own
    // size counts in its total).
    static bool identify(FolderRef folder, FolderId& id, int& error, EntryStat& own, StatForm form);
    // Whether the open folder is on a pseudo file system (proc, sysfs,
    // devtmpfs, cgroup and their kin, as updatedb prunes them): their links
    // form webs far larger than any tree (sysfs) or lead back everywhere
    // (proc), so the walk neither enters them through a link nor follows
    // the links inside them. Costs a system call: asked only of the root and
    // of a folder whose device differs from its parent's.
    static bool onPseudoFileSystem(FolderRef folder) noexcept;

    // The whole of the regular file name in the open folder (an ignore
    // file), at most kSmallFileLimit bytes, into out; false when it is not
    // there, not a regular file, too large or cannot be read.
    static constexpr std::size_t kSmallFileLimit = 16u << 20;
    static bool readSmallFile(FolderRef folder, const char* name, std::string& out);

    // Reads every entry of the open folder into out (cleared first).
    // Names matching excludes (null or not empty) are left out, file names are kept only when
    // withFiles; withStats looks up each kept entry's size and time (a link's
    // target's, as a link is listed as what it leads to). Stops early, returning false, once abandon is set. A read
    // error ends the folder with what was read so far and is kept in
    // out.readError.
    // followLinks false: a link is listed as a file and never looked
    // through (inside a pseudo file system). Every link kept, followed or
    // not, carries its target (FolderEntries::linkTarget).
    // hidden: whether hidden entries are read (HiddenEntries): names
    // starting with "."; on Windows those with the hidden or the system
    // attribute.
    // form: how the stats are filled (folder totals).
    bool read(FolderRef folder, bool withFiles, bool withStats, const ExcludePatterns* excludes,
              const std::atomic<bool>& abandon, FolderEntries& out, bool followLinks = true,
              HiddenEntries hidden = HiddenEntries::Listed, StatForm form = {});

private:
    std::unique_ptr<char[]> buffer_;
};

} // namespace listing
