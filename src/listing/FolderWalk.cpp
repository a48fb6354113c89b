// The walk, which the pool calls its writer. Folders are read by a
// ReadAheadPool (ahead of the walk on reader threads, or by this thread at
// each folder's turn); the walk goes through them in the listing's order
// with a stack of its own instead of recursion, so a tree of any depth fits
// in a thread's stack, and hands on the entries: per folder its files, then
// each sub-folder's entry followed at once by everything below it.
//
// What is read and what is handed on are kept apart: the stop flag and
// "拡張子を除く" are read here, for every entry, never by a reader.

#include "FolderWalk.h"

#include "DisplayName.h"
#include "ReadAheadPool.h"

#include <cstring>
#include <memory>
#include <vector>

namespace listing {

namespace {

// The name a file is shown with when extensions are left out: the last "."
// and what follows go, but leading dots belong to the name (".profile" is a
// name, not an extension), so the result is never empty.
inline std::string_view withoutExtension(std::string_view name) noexcept
{
    std::size_t first = 0;
    while (first < name.size() && name[first] == '.')
        ++first;
    if (first == name.size())
        return name;
#ifdef __GLIBC__
    const void* dot = memrchr(name.data() + first, '.', name.size() - first);
    if (!dot)
        return name;
    return name.substr(0, std::size_t(static_cast<const char*>(dot) - name.data()));
#else
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos || dot < first ? name : name.substr(0, dot);
#endif
}

// The pool's settings, made once from the options and the runtime.
PoolSettings poolSettings(const std::string& root, const ListingOptions& options, const WalkRuntime& runtime)
{
    PoolSettings pool;
    pool.root = root;
    pool.rootOpenPath = runtime.rootOpenPath.empty() ? root : runtime.rootOpenPath;
    pool.withFiles = !options.foldersOnly;
    pool.withStats = options.size != SizeColumn::None || options.date;
    pool.readers = runtime.readers;
    pool.readersFromStart = runtime.readAheadFromStart;
    pool.order = options.order;
    pool.excludes = options.excludes;
    pool.maxDepth = options.maxDepth;
    pool.budgetBytes = runtime.readAheadBytes;
    pool.budgetFolders = runtime.readAheadFolders;
    pool.heldDescriptors = runtime.heldDescriptors;
    pool.oneFileSystem = options.oneFileSystem;
    // Include patterns decide folders by the files below them: with folders
    // only the files are read all the same.
    if (!options.includes.empty())
        pool.withFiles = true;
    if (options.folderTotals != FolderTotals::None) {
        // A total needs every entry's size, whatever the columns.
        pool.withStats = true;
        pool.withTotals = true;
        // With folders only the files are read all the same: they count.
        pool.withFiles = true;
        pool.statForm.allocated = options.folderTotals == FolderTotals::Disk;
        pool.statForm.linkIdentity = true;
    }
    return pool;
}

class Walker {
public:
    Walker(const ListingOptions& options, const WalkRuntime& runtime, LineSink& sink)
        : runtime_(runtime), sink_(sink), withFiles_(!options.foldersOnly),
          strip_(options.stripExtensions), entryAfterRead_(options.counts || runtime.foldersAfterRead),
          passUnlistedFiles_(options.foldersOnly && (options.folderTotals != FolderTotals::None || !options.includes.empty()))
    {
    }

    WalkResult run(const std::string& root, const ListingOptions& options)
    {
        ReadAheadPool pool(poolSettings(root, options, runtime_), runtime_.stop);
        walk(pool);
        WalkResult result{pool.stats(), fileBytes_, unlistedFileCount_};
        result.rootSize = rootSize_;
        return result;
    }

private:
    void walk(ReadAheadPool& pool)
    {
        if (stopRequested())
            return;
        // Before a read that may take long, the lines so far are parked.
        const ReadAheadPool::BeforeWait parkLines = [this] { sink_.idle(); };
        std::vector<std::shared_ptr<FolderNode>> stack;
        {
            std::shared_ptr<FolderNode> top = pool.takeRoot(parkLines);
            if (!top)
                return;
            if (top->entered || top->reason == SkipReason::Incomplete)
                rootSize_ = top->own.size < 0 ? WalkEntry::kUnknown : top->own.size;
            if (!top->entered || top->entries.readError) {
                reportSkipped(*top);
                if (!top->entered)
                    return;
            }
            if (!emitFiles(*top, 1))
                return;
            stack.push_back(std::move(top));
        }

        while (!stack.empty()) {
            FolderNode& top = *stack.back();
            const FolderEntries& entries = top.entries;
            if (top.written == entries.folders.size()) {
                pool.leave(top);
                stack.pop_back();
                continue;
            }
            const std::uint32_t i = top.written++;
            const std::size_t level = stack.size();
            const Entry entry{entries.name(entries.folders[i]), EntryKind::Folder,
                              i + 1 == entries.folders.size(),
                              entries.folderStats.empty() ? nullptr : &entries.folderStats[i]};
            if (i >= top.readable) {
                // On the depth limit: listed, not entered, so no counts.
                if (!emit(level, entry))
                    return;
                continue;
            }
            // Counts come from the folder's own read, so with them its entry
            // waits for that read; without, the entry goes out first and
            // shows while a slow read is under way.
            if (!entryAfterRead_ && !emit(level, entry))
                return;
            std::shared_ptr<FolderNode> child = pool.takeChild(top, parkLines);
            if (!child)
                return;
            const bool whole = child->entered && !child->entries.readError;
            if (entryAfterRead_ && !emit(level, entry, whole ? &child->entries : nullptr, child->entered))
                return;
            if (!whole) {
                reportSkipped(*child);
                if (!child->entered)
                    continue;
            }
            if (!emitFiles(*child, level + 1))
                return;
            stack.push_back(std::move(child));
        }
    }

    struct Entry {
        std::string_view rawName; // the file system's bytes
        EntryKind kind;
        bool last; // of its folder: files first, then sub-folders
        const EntryStat* stat;
        // What the line shows before it is made safe: rawName, or rawName
        // without its extension.
        std::string_view lineName = rawName;
        bool unlisted = false; // read for a folder's total only
    };

    bool stopRequested() const noexcept
    {
        return runtime_.stop && runtime_.stop->load(std::memory_order_relaxed);
    }

    // counted: the folder's entries when it was read to its end and its
    // entry waited for that; entered: its entries follow.
    bool emit(std::size_t level, const Entry& entry, const FolderEntries* counted = nullptr, bool entered = false)
    {
        if (stopRequested())
            return false;
        WalkEntry out;
        out.depth = level;
        out.rawName = entry.rawName;
        out.shownName = displayName(entry.lineName, scratch_);
        out.madeSafe = out.shownName.data() != entry.lineName.data() && out.shownName != entry.lineName;
        out.kind = entry.kind;
        out.last = entry.last;
        if (entry.stat) {
            out.size = entry.stat->size < 0 ? WalkEntry::kUnknown : entry.stat->size;
            out.modified = entry.stat->modified;
            out.device = entry.stat->device;
            out.inode = entry.stat->inode;
            if (entry.kind == EntryKind::File && entry.stat->size > 0 && !entry.unlisted)
                fileBytes_.add(std::uint64_t(entry.stat->size));
        }
        out.entered = entered;
        out.unlisted = entry.unlisted;
        if (counted) {
            out.counted = true;
            out.files = counted->fileCount;
            out.folders = counted->folders.size();
        }
        sink_.entry(out);
        return true;
    }

    bool emitFiles(const FolderNode& folder, std::size_t level)
    {
        if (!withFiles_) {
            unlistedFileCount_ += folder.entries.fileCount;
            if (!passUnlistedFiles_)
                return true;
        }
        const FolderEntries& entries = folder.entries;
        const std::size_t count = entries.files.size();
        const bool folders = !entries.folders.empty();
        for (std::size_t k = 0; k < count; ++k) {
            const std::string_view name = entries.name(entries.files[k]);
            const bool strip = runtime_.stripExtensions
                ? runtime_.stripExtensions->load(std::memory_order_relaxed)
                : strip_;
            Entry entry{name, EntryKind::File, !folders && k + 1 == count,
                        entries.fileStats.empty() ? nullptr : &entries.fileStats[k],
                        strip ? withoutExtension(name) : name};
            entry.unlisted = !withFiles_;
            if (!emit(level, entry))
                return false;
        }
        return true;
    }

    // The folder's path as the listing shows it, built only when a folder
    // is skipped: the root as given, then the names below it.
    void reportSkipped(const FolderNode& folder)
    {
        std::vector<std::string_view> names;
        for (const FolderNode* at = &folder; at; at = at->parent.get())
            names.push_back(at->name);
        std::string raw(names.back());
        for (auto it = names.rbegin() + 1; it != names.rend(); ++it) {
            if (raw.empty() || raw.back() != kPathSeparator)
                raw += kPathSeparator;
            raw.append(*it);
        }
        path_.clear();
        appendDisplayName(path_, raw);
        sink_.skipped(SkippedFolder{path_, folder.reason, folder.error});
    }

    const WalkRuntime& runtime_;
    LineSink& sink_;
    const bool withFiles_;
    // Whether extensions are left out, without the runtime's flag.
    const bool strip_;
    // A folder's entry waits for its read: it says what the read found.
    const bool entryAfterRead_;
    // Folder totals and include patterns: with folders only, the files go to
    // the sink unlisted (SubtreeHold counts them and lists nothing of them).
    const bool passUnlistedFiles_;
    std::string scratch_;
    ByteTotal fileBytes_;
    std::uint64_t unlistedFileCount_ = 0;
    std::int64_t rootSize_ = WalkEntry::kUnknown;
    std::string path_;
};

} // namespace

WalkResult walkFolder(const std::string& root, const ListingOptions& options, const WalkRuntime& runtime,
                      LineSink& sink)
{
    return Walker(options, runtime, sink).run(root, options);
}

} // namespace listing
