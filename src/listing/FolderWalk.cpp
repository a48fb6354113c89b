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
#include "ListedFolders.h"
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

// Reader threads an order by size or date starts with: on the 1M-entry
// tree, hot, 6 made it 1.0-1.25 times the default walk, 2 or 3 twice that,
// 8 slower than 6 (the writer then waits on the pool's lock more than on
// reads).
constexpr unsigned kStatOrderReaders = 6;

// The pool's settings, made once from the options and the runtime.
PoolSettings poolSettings(const std::string& root, const ListingOptions& options, const WalkRuntime& runtime)
{
    PoolSettings pool;
    pool.root = root;
    pool.rootOpenPath = runtime.rootOpenPath.empty() ? root : runtime.rootOpenPath;
    pool.withFiles = !options.foldersOnly;
    // Sizes and dates are read for their columns, and for an order by them.
    pool.withStats = options.size != SizeColumn::None || options.date || options.order == NameOrder::Size
        || options.order == NameOrder::Date;
    pool.readers = runtime.readers;
    pool.readersFromStart = runtime.readAheadFromStart;
    pool.order = options.order;
    pool.excludes = options.excludes;
    pool.maxDepth = options.maxDepth;
    pool.budgetBytes = runtime.readAheadBytes;
    pool.budgetFolders = runtime.readAheadFolders;
    pool.heldDescriptors = runtime.heldDescriptors;
    pool.oneFileSystem = options.oneFileSystem;
    pool.enterLinks = options.links != LinkMode::Show;
    pool.ignoreCase = options.ignoreCase;
    pool.noHidden = options.noHidden;
    pool.gitignore = options.gitignore;
    pool.reverse = options.reverse;
    pool.fileLimit = options.fileLimit;
    if (options.order == NameOrder::Size || options.order == NameOrder::Date) {
        // Each entry's stat, which the order needs, costs two to three times
        // the rest of a hot walk on one thread: reader threads from the start
        // share it out (docs/benchmarks.md).
        pool.readersFromStart = true;
        pool.firstReaders = kStatOrderReaders;
    }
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
          strip_(options.stripExtensions),
          // With LinkMode::Once a folder's line says whether it was listed
          // before, which its read tells (its identity).
          entryAfterRead_(options.counts || runtime.foldersAfterRead || options.links == LinkMode::Once),
          once_(options.links == LinkMode::Once), showLinks_(options.links == LinkMode::Show),
          foldersFirst_(options.foldersFirst),
          passUnlistedFiles_(options.foldersOnly
                             && (options.folderTotals != FolderTotals::None || !options.includes.empty()))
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
            if (once_)
                top->listedAs = listed_.addRoot(top->id, top->name);
            if (top->crowded) {
                sink_.omitted(1, heldEntries(*top));
                pool.leave(*top);
                return;
            }
            if (!foldersFirst_ && !emitFiles(*top, 1))
                return;
            stack.push_back(std::move(top));
        }

        while (!stack.empty()) {
            FolderNode& top = *stack.back();
            const FolderEntries& entries = top.entries;
            if (top.written == entries.folders.size()) {
                if (foldersFirst_ && !emitFiles(top, stack.size()))
                    return;
                pool.leave(top);
                stack.pop_back();
                continue;
            }
            const std::uint32_t i = top.written++;
            const std::size_t level = stack.size();
            const NameRef ref = entries.folders[i];
            const bool filesAfter = foldersFirst_ && withFiles_ && !entries.files.empty();
            Entry entry{entries.name(ref), EntryKind::Folder, i + 1 == entries.folders.size() && !filesAfter,
                        entries.folderStats.empty() ? nullptr : &entries.folderStats[i]};
            entry.linkTarget = entries.linkTarget(ref);
            if (i >= top.readable) {
                // On the depth limit: listed, not entered, so no counts.
                if (!emit(level, entry))
                    return;
                continue;
            }
            if (showLinks_ && ref.link()) {
                // LinkMode::Show: listed with its target, never entered.
                // Its read opens nothing; it is taken for the pool's order.
                if (!emit(level, entry) || !pool.takeChild(top, parkLines))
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
            if (once_ && (child->entered || child->reason == SkipReason::Loop)) {
                // Decided here, in the listing's order: a folder listed
                // before (a loop's is always an ancestor) is one line.
                if (const std::uint32_t first = listed_.find(child->id); first != ListedFolders::kNone) {
                    if (child->entered)
                        pool.prune(*child);
                    firstPath_.clear();
                    listed_.appendPath(firstPath_, first);
                    entry.firstPath = firstPath_;
                    if (!emit(level, entry))
                        return;
                    continue;
                }
                if (child->entered)
                    child->listedAs = listed_.add(child->id, top.listedAs, child->name);
            }
            const bool whole = child->entered && !child->entries.readError;
            if (entryAfterRead_
                && !emit(level, entry, whole ? child.get() : nullptr, child->entered && !child->crowded))
                return;
            if (!whole) {
                reportSkipped(*child);
                if (!child->entered)
                    continue;
            }
            if (child->crowded) {
                // Listed, read, and in place of its contents one line.
                sink_.omitted(level + 1, heldEntries(*child));
                pool.leave(*child);
                continue;
            }
            if (!foldersFirst_ && !emitFiles(*child, level + 1))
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
        std::string_view linkTarget = {};
        // LinkMode::Once: the first line's path of a folder listed before.
        std::string_view firstPath = {};
        bool unlisted = false; // read for a folder's total only
    };

    bool stopRequested() const noexcept
    {
        return runtime_.stop && runtime_.stop->load(std::memory_order_relaxed);
    }

    // What a folder held, for the file limit's line.
    static std::uint64_t heldEntries(const FolderNode& folder)
    {
        return std::uint64_t(folder.entries.fileCount) + folder.crowdedFolders;
    }

    // counted: the folder when it was read to its end and its entry waited
    // for that; entered: its entries follow.
    bool emit(std::size_t level, const Entry& entry, const FolderNode* counted = nullptr, bool entered = false)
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
        if (!entry.linkTarget.empty()) {
            out.linkTarget = entry.linkTarget;
            out.shownLinkTarget = displayName(entry.linkTarget, targetScratch_);
        }
        out.firstPath = entry.firstPath;
        out.unlisted = entry.unlisted;
        if (counted) {
            out.counted = true;
            out.files = counted->entries.fileCount;
            out.folders = counted->crowded ? counted->crowdedFolders : counted->entries.folders.size();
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
        // Sub-folders after the files, unless they came first.
        const bool folders = !foldersFirst_ && !entries.folders.empty();
        for (std::size_t k = 0; k < count; ++k) {
            const std::string_view name = entries.name(entries.files[k]);
            const bool strip = runtime_.stripExtensions
                ? runtime_.stripExtensions->load(std::memory_order_relaxed)
                : strip_;
            Entry entry{name, EntryKind::File, !folders && k + 1 == count,
                        entries.fileStats.empty() ? nullptr : &entries.fileStats[k],
                        strip ? withoutExtension(name) : name, entries.linkTarget(entries.files[k])};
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
    // LinkMode::Once and LinkMode::Show.
    const bool once_;
    const bool showLinks_;
    ListedFolders listed_;
    std::string firstPath_;
    std::string targetScratch_;
    // A folder's sub-folders before its files.
    const bool foldersFirst_;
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
